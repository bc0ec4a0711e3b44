// PHYSCNT: the physical inventory of the racks.
#include "app/run_program.h"
#include "app/startup.h"
#include "programs/physcnt/physcnt.h"

int main() {
  return shop::app::RunProgram({"physcnt", true}, [](shop::Program& p) {
    shop::app::RunStartUp(p, shop::app::kPhyscntStartUp);
    shop::physcnt::RunPhysicals(p);
  });
}
