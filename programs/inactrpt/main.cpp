// INACTRPT: the cash-customer inactivity report.
#include "app/run_program.h"
#include "app/startup.h"
#include "programs/inactrpt/inactrpt.h"

namespace {

// The text handed to AnswerInfoOptions; the thresholds it names repeat those of the menu and must
// change with them.
constexpr const char* kUsage =
    "Usage: inactrpt [--help | --version]\n"
    "The cash-customer inactivity report, full screen (80 x 25): the cash customers\n"
    "inactive for over 30, 60 or 90 days. Printed to the\n"
    "station's printer (SHOP_PRINTER), its rows to SHOP_CSV when set. Run it in the\n"
    "shop's directory. See inactrpt(1) and shop-settings(7).\n";

}  // namespace

int main(int argc, char** argv) {
  // Information options are answered first, so they end with their own exit status before
  // RunProgram is entered.
  if (const auto done = shop::app::AnswerInfoOptions(argc, argv, kUsage, "inactrpt 1.0.0")) return *done;
  return shop::app::RunProgram({"inactrpt", true}, [](shop::Program& p) {
    // Start-up has to come before the menu loop, which does not return: the program ends from
    // inside it.
    shop::app::RunStartUp(p, shop::app::kInactrptStartUp);
    shop::inactrpt::RunInactivityReports(p);
  });
}
