#pragma once
// Option 5's keeping: before a new count starts, the physical file of the
// last one goes into the history of counts with its figures.
#include "app/program.h"
#include "programs/physcnt/physcnt_state.h"
#include "programs/physcnt/physical_file.h"

namespace shop::physcnt {

// Keeps the open, locked file's count: its figures against the ticket
// index, their row in counts/counts.csv, then the file moved into counts/.
// False when it cannot be kept (shown); the physical file is then where it
// was and a row written stands for nothing (see count_history.h).
bool KeepCount(Program& p, PhysicalFile& file, const PhyscntState& s);

}  // namespace shop::physcnt
