#pragma once
// The reports' sources: the counted tickets and the ticket index, read
// through the keyed access layer. An index error is shown once by that
// layer; the source then stops the report.
#include <cstdint>
#include <string>
#include <vector>

#include "app/program.h"
#include "programs/physcnt/discrepancy_report.h"
#include "programs/physcnt/missing_report.h"
#include "programs/physcnt/physical_file.h"
#include "storage/keyed_access.h"

namespace shop::physcnt {

// The ticket file's number and its index slot in the reports.
inline constexpr int16_t kTicketSlot = 2;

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
// index under key number 1, the index held in batches (see LockBatch: the
// caller closes the batch before a printer write).
class CountedTicketSource {
 public:
  CountedTicketSource(Program& p, PhysicalFile& file, int32_t records)
      : p_(p), file_(file), records_(records), batch_(p, {kTicketSlot}) {}
  Feed next(CountedTicket& item);

 private:
  Program& p_;
  PhysicalFile& file_;
  int32_t records_;
  int32_t n_ = 1;
  storage::LockBatch batch_;
};

// The first 8 characters of every counted ticket's key 1, as the ticket
// index gives its keys back, held by this station alone for one report:
// each packed into 8 bytes, sorted.
class CountedKeys {
 public:
  // Reads the keys of the file's records before records; false when a
  // record cannot be read.
  bool read(PhysicalFile& file, int32_t records);
  bool holds(const std::string& key) const;

 private:
  std::vector<uint64_t> keys_;
};

// Deletes the work index files that an earlier version of the report kept
// on the shop directory, where a station killed in the report left them.
void RemoveWorkIndex(Program& p);

// The ticket index walked in order of key number 1 up to its first key of
// prefix "2", each entry looked up among the counted keys; the index held in
// batches, as CountedTicketSource holds it.
class TicketWalk {
 public:
  TicketWalk(Program& p, const CountedKeys& counted) : p_(p), counted_(counted), batch_(p, {kTicketSlot}) {}
  Feed next(WalkedTicket& item);

 private:
  Program& p_;
  const CountedKeys& counted_;
  storage::LockBatch batch_;
  bool started_ = false;
  std::string entry_;  // the current entry's first 17 characters
  int16_t record_ = 0;
};

}  // namespace shop::physcnt
