#pragma once
// Option 2: the physical file's lines a page at a time, and voiding a line
// from there.
#include <string>

#include "app/program.h"
#include "programs/physcnt/physcnt_state.h"

namespace shop::physcnt {

inline constexpr const char* kVoidedText = " * VOID *";

// The lines, 15 a page; Enter goes on, Esc back to the menu, V voids a
// line: "Void Line #" asks its number as shown, "Void Line N? (Y/N)"
// confirms. A voided line stays in the file, marked, shown as voided.
void DisplayPhysicalTickets(Program& p, PhyscntState& s);

}  // namespace shop::physcnt
