#pragma once
// The figures of a count as the missing-tickets report (all inventory) and
// the discrepancy report would total them at this moment: tickets on file,
// how many of them are counted, the rest missing with their value, and the
// lines whose ticket is not on file. Voided lines are left out.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/program.h"
#include "programs/physcnt/physical_file.h"
#include "values/decimal.h"

namespace shop::physcnt {


struct CountFigures {
  int32_t lines = 0;  // lines in the physical file, voided ones left out
  int32_t on_file = 0;
  int32_t counted = 0;
  int32_t missing = 0;
  values::Decimal missing_value;
  int32_t not_on_file = 0;
  int32_t counted_twice = 0;  // tickets on file counted more than once
  friend bool operator==(const CountFigures&, const CountFigures&) = default;
};

// The figures of a count, started by one walk of the ticket index and then
// kept by each line stored: a line costs two hash look-ups.
class LiveFigures {
 public:
  // The figures of the file's records before records against the open
  // ticket index (slot 2); false on an index or read error (shown).
  bool start(Program& p, PhysicalFile& file, int32_t records);
  // A line stored after the start; a voided one changes nothing.
  void add(const PhysicalRecord& line);
  const CountFigures& figures() const { return figures_; }

 private:
  // The entries of the ticket index under one key.
  struct Filed {
    int32_t entries = 0;
    values::Decimal value;  // amount_1 + amount_4 of each entry missing at the start
    int32_t lines = 0;      // lines counting the key
  };
  bool walkTickets(Program& p, std::vector<std::pair<Filed*, int16_t>>& entries);
  bool valueMissing(Program& p, const std::vector<std::pair<Filed*, int16_t>>& entries);

  std::unordered_map<std::string, Filed> filed_;
  CountFigures figures_;
};

// The figures of the open physical file's first `records - 1` records
// against the open ticket index (slot 2, OpenTicketIndex); false on an index
// or read error (shown).
bool ComputeCountFigures(Program& p, PhysicalFile& file, int32_t records, CountFigures& out);

}  // namespace shop::physcnt
