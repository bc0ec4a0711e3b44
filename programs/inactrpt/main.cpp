// INACTRPT: the cash-customer inactivity report.
#include "app/run_program.h"
#include "app/startup.h"
#include "programs/inactrpt/inactrpt.h"

// Start-up must come first: the menu loop works on the same Program and does not return.
int main() {
  return shop::app::RunProgram({"inactrpt", true}, [](shop::Program& p) {
    shop::app::RunStartUp(p, shop::app::kInactrptStartUp);
    shop::inactrpt::RunInactivityReports(p);
  });
}
