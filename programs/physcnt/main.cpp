// PHYSCNT: the physical inventory of the racks.
#include "app/run_program.h"
#include "app/startup.h"
#include "programs/physcnt/physcnt.h"

namespace {

constexpr const char* kUsage =
    "Usage: physcnt [--help | --version]\n"
    "The physical inventory, full screen (80 x 25): the tickets counted on the racks,\n"
    "typed or scanned, then the discrepancy and missing-tickets reports. Printed to\n"
    "the station's printer (SHOP_PRINTER), their rows to SHOP_CSV when set. Run it\n"
    "in the shop's directory. See physcnt(1) and shop-settings(7).\n";

}  // namespace

// Help and version are answered before RunProgram, so they need no start-up and their result is
// the exit status. Inside RunProgram the start-up comes first, because RunPhysicals works on the
// Program it has prepared.
int main(int argc, char** argv) {
  if (const auto done = shop::app::AnswerInfoOptions(argc, argv, kUsage, "physcnt 1.0.0")) return *done;
  return shop::app::RunProgram({"physcnt", true}, [](shop::Program& p) {
    shop::app::RunStartUp(p, shop::app::kPhyscntStartUp);
    shop::physcnt::RunPhysicals(p);
  });
}
