#pragma once
// The physical inventory program after the common start-up: its own set-up,
// then its main menu until Esc hands over to the menu program.
#include "app/program.h"
#include "programs/physcnt/display_option.h"
#include "programs/physcnt/physcnt_state.h"

namespace shop::physcnt {

// The department names from the parameter file (records 1 to 10).
void SetUpPhysicals(Program& p);

// The main menu and its options, again and again; Esc starts the menu
// program in this one's place.
[[noreturn]] void PhysicalsMenu(Program& p, PhyscntState& s);

// SetUpPhysicals, then PhysicalsMenu on a fresh state.
[[noreturn]] void RunPhysicals(Program& p);

// The options of the main menu.
void AddPhysicalTickets(Program& p, PhyscntState& s);
void PrintDiscrepancies(Program& p, PhyscntState& s);
void PrintMissingTicketsOption(Program& p, PhyscntState& s);
void InitializePhysicalFile(Program& p, PhyscntState& s);

}  // namespace shop::physcnt
