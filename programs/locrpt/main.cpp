// LOCRPT: the inventory location/ticket report.
#include "app/run_program.h"
#include "app/startup.h"
#include "programs/locrpt/locrpt.h"

// Start-up runs first, on the Program that the report screen then uses until it exits.
int main() {
  return shop::app::RunProgram({"locrpt", true}, [](shop::Program& p) {
    shop::app::RunStartUp(p, shop::app::kLocrptStartUp);
    shop::locrpt::RunLocrpt(p);
  });
}
