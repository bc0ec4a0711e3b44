#pragma once
// The location/ticket report's one screen: continue or leave, ready the
// printer, run the report, then back to the menu program.
#include "app/program.h"

namespace shop::locrpt {

// The main screen until the report has run or the operator leaves; never
// returns (it ends in ExitToMenu).
[[noreturn]] void RunLocrpt(Program& p);

}  // namespace shop::locrpt
