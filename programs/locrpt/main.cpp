// LOCRPT: the inventory location/ticket report.
#include "app/run_program.h"
#include "app/startup.h"
#include "programs/locrpt/locrpt.h"

namespace {

// Shown by AnswerInfoOptions; it names the settings SHOP_PRINTER and SHOP_CSV for the operator.
constexpr const char* kUsage =
    "Usage: locrpt [--help | --version]\n"
    "The location/ticket report, full screen (80 x 25): every ticket on hand by its\n"
    "rack location. Printed to the station's printer (SHOP_PRINTER), its rows to\n"
    "SHOP_CSV when set. Run it in the shop's directory. See locrpt(1) and\n"
    "shop-settings(7).\n";

}  // namespace

int main(int argc, char** argv) {
  // A value here is the exit status of an answered option, returned before any screen work starts.
  if (const auto done = shop::app::AnswerInfoOptions(argc, argv, kUsage, "locrpt 1.0.0")) return *done;
  return shop::app::RunProgram({"locrpt", true}, [](shop::Program& p) {
    // Start-up must run first, with this program's own settings; RunLocrpt then ends the program
    // itself and never comes back here.
    shop::app::RunStartUp(p, shop::app::kLocrptStartUp);
    shop::locrpt::RunLocrpt(p);
  });
}
