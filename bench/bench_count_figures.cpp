// The figures of a count on a demo shop of 32,766 tickets: the time their
// start takes (the physical file read, one walk of the ticket index held
// for the station, then the value of each ticket not counted: the ticket
// file read in one pass when they are many), early in a count (few tickets
// counted) and late (most counted); and the time each stored line's update
// takes, over lines of tickets on file, counted again and not on file.
// Goals: 0.1 s for the start, 0.1 ms a line.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/physcnt_demo_station.h"
#include "frame/record_codec.h"
#include "programs/physcnt/count_figures.h"
#include "programs/physcnt/report_sources.h"
#include "values/decimal_text.h"

namespace {

using namespace shop;
using bench::Clock;
using bench::MillisSince;

constexpr int kTickets = 32766;
constexpr int kFileLines = 5000;  // in the file when the entry starts
constexpr int kLines = 20000;     // stored after the start
constexpr int kLateLines = 28000;  // tickets on file counted late in a count

// Tickets spread over the file and past it, every tenth line the one
// before it again.
physcnt::PhysicalRecord Line(int n) {
  if (n % 10 == 0) --n;
  return {"1", frame::RightJustified(std::to_string(1001 + (n * 7919) % (kTickets + 2000)), 6), std::to_string(n % 10)};
}

void PrintFigures(const char* when, const physcnt::CountFigures& f) {
  std::printf("%s: lines %d, on file %d, counted %d, missing %d ($%s), not on file %d, counted twice %d\n", when,
              f.lines, f.on_file, f.counted, f.missing, values::DecimalText(f.missing_value).c_str(), f.not_on_file,
              f.counted_twice);
}

}  // namespace

int main() {
  const bench::DemoShopDir shop_dir("bench_count_figures", kTickets);
  if (!shop_dir.made()) return 1;
  bench::PhyscntStation station(shop_dir.path());
  Program& p = station.p;
  physcnt::PhyscntState s;
  physcnt::PhysicalFile file(p, s);
  for (int n = 1; n <= kFileLines; ++n) {
    if (!file.append(Line(n))) return 1;
  }
  if (!physcnt::OpenTicketIndex(p)) return std::fprintf(stderr, "bench_count_figures: no ticket index\n"), 1;
  Clock::time_point start = Clock::now();
  physcnt::LiveFigures live;
  if (!live.start(p, file, s.NextRecordNumber)) return 1;
  const double started = MillisSince(start);
  PrintFigures("at the start, early", live.figures());
  std::vector<physcnt::PhysicalRecord> lines;
  for (int n = kFileLines + 1; n <= kFileLines + kLines; ++n) lines.push_back(Line(n));
  start = Clock::now();
  for (const physcnt::PhysicalRecord& line : lines) live.add(line);
  const double each = MillisSince(start) / kLines;
  PrintFigures("after the lines", live.figures());

  // Late in the count: lines of the tickets on file, in the walk's order.
  const physcnt::CountedKeys none{};
  physcnt::TicketWalk walk(p, none);
  physcnt::WalkedTicket item;
  for (int n = 0; n < kLateLines && walk.next(item) == physcnt::Feed::Item; ++n) {
    if (!file.append({"1", item.key.substr(1, 6), item.key.substr(7, 1)})) return 1;
  }
  start = Clock::now();
  physcnt::LiveFigures late;
  if (!late.start(p, file, s.NextRecordNumber)) return 1;
  const double started_late = MillisSince(start);
  PrintFigures("at the start, late", late.figures());
  physcnt::CloseTicketIndex(p);
  std::printf("ticket file of %d tickets\n", kTickets);
  std::printf("start of the figures, %d lines: %.1f ms (goal: 100 ms)\n", kFileLines, started);
  std::printf("start of the figures, %d lines: %.1f ms (goal: 100 ms)\n", s.NextRecordNumber - 1, started_late);
  std::printf("update at each line: %.5f ms a line over %d lines (goal: 0.1 ms)\n", each, kLines);
  return 0;
}
