#pragma once
// Main-menu option 6: the counts option 5 kept, newest first with their
// figures, and for a chosen one the report of the tickets on file that are
// missing both in it and in the count now.
#include <string>
#include <unordered_set>

#include "app/program.h"
#include "programs/physcnt/physcnt_state.h"

namespace shop::physcnt {

// The counted keys of a kept count's lines (voided ones left out), as the
// ticket walk reads keys. False, with why naming the file and the cause,
// when the file cannot be read or ends in a short record.
bool ReadKeptKeys(Program& p, const std::string& name, std::unordered_set<std::string>& keys, std::string& why);

// The list and the report. The kept counts' table, the kept file and the
// physical file are read under the physical file's lock, which is let go
// before every key wait and before the ticket index is walked.
void EarlierCounts(Program& p, PhyscntState& s);

}  // namespace shop::physcnt
