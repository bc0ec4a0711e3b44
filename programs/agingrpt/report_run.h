#pragma once
// One run of the aging report on an open print job: the sort, the report
// printed, the files closed and the sort's output deleted.
#include <string>

#include "app/program.h"
#include "programs/agingrpt/aging_report.h"

namespace shop::agingrpt {

// The station's sort output: drive + "Tm1LR1." + station.
std::string SortedFile(Program& p);

// A sort error ends the run with " Error Sorting File" and nothing printed; a
// file that cannot be opened ends it with one message.
void RunAgingReport(Program& p, AgingChoice choice);

}  // namespace shop::agingrpt
