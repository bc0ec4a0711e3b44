#include "programs/physcnt/count_figures.h"

#include "programs/physcnt/physcnt_screen.h"
#include "programs/physcnt/report_sources.h"

namespace shop::physcnt {

bool LiveFigures::start(Program& p, PhysicalFile& file, int32_t records) {
  filed_.clear();
  figures_ = {};
  const CountedKeys none{};  // every entry is read, counted or not, for its value
  TicketWalk walk(p, none);
  WalkedTicket item;
  for (Feed f = walk.next(item); f != Feed::End; f = walk.next(item)) {
    if (f == Feed::Stop) return false;
    countEntry(item.key, item.missing->amount_1 + item.missing->amount_4);
  }
  PhysicalRecord line;
  for (int32_t n = 1; n < records; ++n) {
    if (!file.read(n, line)) {
      ShowFailure(p, "", " * Physical File Cannot Be Read * ");
      return false;
    }
    add(line);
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

bool LiveFigures::counted(const std::string& key) const {
  const auto it = filed_.find(key);
  return it != filed_.end() && it->second.lines > 0;
}

bool ComputeCountFigures(Program& p, PhysicalFile& file, int32_t records, CountFigures& out) {
  LiveFigures live;
  if (!live.start(p, file, records)) return false;
  out = live.figures();
  return true;
}

}  // namespace shop::physcnt
