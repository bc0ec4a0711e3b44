#pragma once
// The aging report's menu: over 30, 60 or 90 days, or all tickets; each
// choice readies the printer and runs the report, then the menu comes back.
#include "app/program.h"

namespace shop::agingrpt {

// The menu until Esc, which ends in ExitToMenu; never returns.
[[noreturn]] void RunAgingrpt(Program& p);

}  // namespace shop::agingrpt
