// AGINGRPT: the inventory aging report.
#include "app/run_program.h"
#include "app/startup.h"
#include "programs/agingrpt/agingrpt.h"

namespace {

constexpr const char* kUsage =
    "Usage: agingrpt [--help | --version]\n"
    "The inventory aging report, full screen (80 x 25): the tickets on hand over 30,\n"
    "60 or 90 days, or all of them, by customer, with their value and age. Printed\n"
    "to the station's printer (SHOP_PRINTER), its rows to SHOP_CSV when set. Run it\n"
    "in the shop's directory. See agingrpt(1) and shop-settings(7).\n";

}  // namespace

int main(int argc, char** argv) {
  // Options that only ask for information are answered first and their exit status is returned, so
  // neither the program frame nor its start-up is run for them.
  if (const auto done = shop::app::AnswerInfoOptions(argc, argv, kUsage, "agingrpt 1.0.0")) return *done;
  return shop::app::RunProgram({"agingrpt", true}, [](shop::Program& p) {
    // Start-up has to come before the menu, which works on the same Program. RunAgingrpt does not
    // return, so nothing placed after it would run.
    shop::app::RunStartUp(p, shop::app::kAgingrptStartUp);
    shop::agingrpt::RunAgingrpt(p);
  });
}
