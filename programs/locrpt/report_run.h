#pragma once
// One run of the location/ticket report on an open print job: the ticket
// file read once (one state of it), both orders of the same tickets made
// from that read, the report printed from memory.
#include "app/program.h"

namespace shop::locrpt {

// A ticket file that cannot be opened or read, or one with no ticket on
// hand, ends the run with one message and no totals.
void RunLocationReport(Program& p);

}  // namespace shop::locrpt
