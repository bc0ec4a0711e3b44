#pragma once
// One run of the location/ticket report on an open print job: the two
// sorts, the report printed, the files closed and the work files deleted.
#include "app/program.h"

namespace shop::locrpt {

// The station's two sort outputs: drive + "Tm1LR1." / "Tm2LR1." + station.
std::string LocationOrderFile(Program& p);
std::string TicketOrderFile(Program& p);

// A sort error or a file that cannot be opened ends the run with one
// message and nothing printed; the work files are then left behind.
void RunLocationReport(Program& p);

}  // namespace shop::locrpt
