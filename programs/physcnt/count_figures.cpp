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
  std::vector<std::pair<Filed*, int16_t>> entries;  // each entry's key and record number
  if (!walkTickets(p, entries)) return false;
  PhysicalRecord line;
  for (int32_t n = 1; n < records; ++n) {
    if (!file.read(n, line)) return Unread(p);
    add(line);
  }
  // Only the value of a ticket missing at the start is ever needed: lines
  // are only added, so a counted ticket stays counted.
  return valueMissing(p, entries);
}

// One walk of the ticket index, in batches under its lock, noting each
// entry; no ticket is read while the index is held.
bool LiveFigures::walkTickets(Program& p, std::vector<std::pair<Filed*, int16_t>>& entries) {
  const CountedKeys none;
  TicketWalk walk(p, none, false);
  WalkedTicket item;
  for (Feed f = walk.next(item); f != Feed::End; f = walk.next(item)) {
    if (f == Feed::Stop) return false;
    Filed& filed = filed_[item.key];
    ++filed.entries;
    ++figures_.on_file;
    ++figures_.missing;
    entries.emplace_back(&filed, item.record);
  }
  return true;
}

// The value of each entry whose key no line counts, the index let go, so
// that no failure is shown while other stations wait for it.
bool LiveFigures::valueMissing(Program& p, const std::vector<std::pair<Filed*, int16_t>>& entries) {
  size_t wanted = 0;
  for (const auto& [filed, record] : entries) wanted += filed->lines == 0 ? 1 : 0;
  const std::vector<values::Decimal> values = TicketValues(p, wanted);
  const frame::TicketRecordVars& t = p.records.TicketRecord;
  for (const auto& [filed, record] : entries) {
    if (filed->lines != 0) continue;
    const size_t at = static_cast<size_t>(record) - 1;
    values::Decimal value;
    if (at < values.size()) {
      value = values[at];
    } else if (app::ReadTicketOrShow(p, record)) {
      value = t.amount_1 + t.amount_4;
    } else {
      return false;
    }
    filed->value += value;
    figures_.missing_value += value;
  }
  return true;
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
