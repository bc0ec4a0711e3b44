#pragma once
// One run of the location/ticket report on an open print job: the location
// sort (one state of the ticket file), the ticket order of the same tickets,
// the report printed, the files closed and the sort's output deleted.
#include "app/program.h"

namespace shop::locrpt {

// The station's sort output: drive + "Tm1LR1." + station.
std::string LocationOrderFile(Program& p);

// A sort error, a file that cannot be opened or a ticket that cannot be
// read ends the run with one message and no totals.
void RunLocationReport(Program& p);

}  // namespace shop::locrpt
