#include "programs/physcnt/count_figures.h"

#include <utility>
#include <vector>

#include "app/ticket_record.h"
#include "app/ticket_sort.h"
#include "programs/physcnt/physcnt_screen.h"
#include "programs/physcnt/report_sources.h"
#include "storage/keyed_access.h"
#include "values/bcd.h"

namespace shop::physcnt {
namespace {


// Past this many tickets to read, the ticket file is read whole in one pass
// rather than record by record.
constexpr size_t kOnePassTickets = 4096;

// The value (amount_1 + amount_4) of each record of the open ticket file, by
// record number, read in one pass when many are wanted; none otherwise, or
// when the pass fails (the records are then read one by one, and a failure
// is shown there).
std::vector<values::Decimal> TicketValues(Program& p, size_t wanted) {
  std::vector<values::Decimal> values;
  if (wanted < kOnePassTickets) return values;
  const auto value = [&](std::span<const uint8_t> bytes) {
    const app::TicketFields t(bytes);
    values.push_back(values::DecodeShortBcd(t.storedAmount(app::TicketAmount::Amount1)).value +
                     values::DecodeShortBcd(t.storedAmount(app::TicketAmount::Amount4)).value);
  };
  const bool read = app::ReadEveryTicket(p, value);
  if (!read) values.clear();
  return values;
}

bool Unread(Program& p) {
  ShowFailure(p, "", kUnreadMessage);
  return false;
}

}  // namespace

bool LiveFigures::start(Program& p, PhysicalFile& file, int32_t records) {
  filed_.clear();
  figures_ = {};
  // Only the value of a ticket missing at the start is ever needed: lines
  // are only added, so a counted ticket stays counted.
  CountedKeys counted;
  if (!counted.read(file, records)) return Unread(p);
  if (!walkTickets(p, counted)) return false;
  PhysicalRecord line;
  for (int32_t n = 1; n < records; ++n) {
    if (!file.read(n, line)) return Unread(p);
    add(line);
  }
  return true;
}

// One walk of the ticket index, in batches under its lock; the tickets not
// counted are read for their value once the index is let go, so that no
// failure is shown while other stations wait for it.
bool LiveFigures::walkTickets(Program& p, const CountedKeys& counted) {
  std::vector<std::pair<std::string, int16_t>> missing;  // key, record number
  {
    TicketWalk walk(p, counted, false);
    WalkedTicket item;
    for (Feed f = walk.next(item); f != Feed::End; f = walk.next(item)) {
      if (f == Feed::Stop) return false;
      if (item.counted) {
        countEntry(item.key, values::Decimal());  // never missing again: its value is not needed
      } else {
        missing.emplace_back(item.key, item.record);
      }
    }
  }
  const std::vector<values::Decimal> values = TicketValues(p, missing.size());
  const frame::TicketRecordVars& t = p.records.TicketRecord;
  for (const auto& [key, record] : missing) {
    const size_t at = static_cast<size_t>(record) - 1;
    if (at < values.size()) {
      countEntry(key, values[at]);
    } else if (app::ReadTicketOrShow(p, record)) {
      countEntry(key, t.amount_1 + t.amount_4);
    } else {
      return false;
    }
  }
  return true;
}

void LiveFigures::countEntry(const std::string& key, const values::Decimal& value) {
  Filed& filed = filed_[key];
  ++filed.entries;
  filed.value += value;
  ++figures_.on_file;
  ++figures_.missing;
  figures_.missing_value += value;
}

void LiveFigures::add(const PhysicalRecord& line) {
  if (line.voided) return;
  ++figures_.lines;
  if (!filed_.contains(CountedTicketKey(line))) ++figures_.not_on_file;
  const auto it = filed_.find(CountedWalkKey(line));
  if (it == filed_.end()) return;
  Filed& filed = it->second;
  if (++filed.lines == 2) ++figures_.counted_twice;
  if (filed.lines != 1) return;
  figures_.counted += filed.entries;
  figures_.missing -= filed.entries;
  figures_.missing_value -= filed.value;
}

bool ComputeCountFigures(Program& p, PhysicalFile& file, int32_t records, CountFigures& out) {
  LiveFigures live;
  if (!live.start(p, file, records)) return false;
  out = live.figures();
  return true;
}

}  // namespace shop::physcnt
