#pragma once
// The inactivity report program's menu flow: the threshold menu, the
// printer-ready prompt, the report printed, the menu again; Esc in the menu
// goes back to the menu program.
#include "app/program.h"

namespace shop::inactrpt {

// The main loop; ends the program (ExitToMenu) on Esc in the menu.
[[noreturn]] void RunInactivityReports(Program& p);

// Opens the customer and ticket files, prints the report for the threshold
// to the open print job, closes and releases both files. A file that cannot
// be opened or an index error in the walk is shown once and nothing is printed.
void PrintInactivityReport(Program& p, int16_t inactive_days);

}  // namespace shop::inactrpt
