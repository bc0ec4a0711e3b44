#pragma once
// Keyboard entry of counted tickets: line after line of location, ticket and
// department, each completed line written through to the physical file
// before the next is asked for, until Esc.
#include "app/program.h"
#include "programs/physcnt/physcnt_state.h"

namespace shop::physcnt {

// The row of the first line of an entry that starts at record n: records
// fall 15 to a page on rows 4 to 18.
int16_t EntryStartRow(int32_t n);

// Takes the physical file for the whole entry; returns at once when another
// station holds it. PhysicalMethod and (method 2) FixedLocation are set.
void KeyboardEntry(Program& p, PhyscntState& s);

}  // namespace shop::physcnt
