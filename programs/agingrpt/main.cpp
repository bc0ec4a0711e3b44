// AGINGRPT: the inventory aging report.
#include "app/run_program.h"
#include "app/startup.h"
#include "programs/agingrpt/agingrpt.h"

// Start-up must come before the menu, which never returns; the program leaves through ExitToMenu.
int main() {
  return shop::app::RunProgram({"agingrpt", true}, [](shop::Program& p) {
    shop::app::RunStartUp(p, shop::app::kAgingrptStartUp);
    shop::agingrpt::RunAgingrpt(p);
  });
}
