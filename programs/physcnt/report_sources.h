#pragma once
// The reports' sources: the counted tickets and the ticket index, read
// through the keyed access layer. An index error is shown once by that
// layer; the source then stops the report.
#include <cstdint>
#include <string>

#include "app/program.h"
#include "programs/physcnt/discrepancy_report.h"
#include "programs/physcnt/missing_report.h"
#include "programs/physcnt/physical_file.h"

namespace shop::physcnt {

// Key 1 of the ticket index for a counted ticket: "1", the ticket
// right-justified in 6, the department code.
std::string CountedTicketKey(const PhysicalRecord& record);

// The ticket file with its index (file and slot 2); false, with nothing left
// open, when either cannot be opened (the error has been shown).
bool OpenTicketIndex(Program& p);
// Closes slot 2 and the ticket file and releases it.
void CloseTicketIndex(Program& p);

// Whether the open ticket index holds the counted ticket's key 1, by one
// exact search; failed is set on an index error.
bool TicketOnFile(Program& p, const PhysicalRecord& counted, bool& failed);

// The department code ("0" to "9") under which the open ticket index holds
// the counted ticket's number, the lowest when several do, by one generic
// search of key number 1; empty when none does. failed is set on an index
// error.
std::string FiledDepartment(Program& p, const PhysicalRecord& counted, bool& failed);

// Each counted ticket of the open physical file, looked up in the ticket
// index under key number 1.
class CountedTicketSource {
 public:
  CountedTicketSource(Program& p, PhysicalFile& file, int32_t records) : p_(p), file_(file), records_(records) {}
  Feed next(CountedTicket& item);

 private:
  Program& p_;
  PhysicalFile& file_;
  int32_t records_;
  int32_t n_ = 1;
};

enum class WorkIndex { kNotCreated, kFailed, kBuilt };

// Creates the work index in slot 1 and inserts the first 8 characters of
// every counted ticket's key, duplicates included. A work index left behind
// by an earlier run is made anew.
WorkIndex BuildWorkIndex(Program& p, PhysicalFile& file, int32_t records);
// Deletes the work index's two files.
void RemoveWorkIndex(Program& p);

// The ticket index walked in order of key number 1 up to its first key of
// prefix "2", each entry searched in the work index.
class TicketWalk {
 public:
  explicit TicketWalk(Program& p) : p_(p) {}
  Feed next(WalkedTicket& item);

 private:
  Program& p_;
  bool started_ = false;
  std::string entry_;  // the current entry's first 17 characters
  int16_t record_ = 0;
};

}  // namespace shop::physcnt
