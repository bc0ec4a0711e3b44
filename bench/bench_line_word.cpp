// The word at each line of keyboard entry on a demo shop of 32,766
// tickets: the time to read the physical file's keys when the entry starts,
// and the time a line's word takes (one exact search of the ticket index in
// lock mode 2, one generic search more for a ticket not on file under its
// department, and the set of counted keys), over lines of tickets on file,
// on file under another department, and not on file. Goal: 0.1 ms a line.
#include <cstdio>
#include <string>

#include "bench/physcnt_demo_station.h"
#include "frame/record_codec.h"
#include "programs/physcnt/count_watch.h"

namespace {

using namespace shop;

constexpr int kTickets = 32766;
constexpr int kLines = 5000;

}  // namespace

int main() {
  const bench::DemoShopDir shop_dir("bench_line_word", kTickets);
  if (!shop_dir.made()) return 1;
  bench::PhyscntStation station(shop_dir.path());
  Program& p = station.p;
  physcnt::PhyscntState s;
  physcnt::PhysicalFile file(p, s);
  for (int n = 1; n <= kLines; ++n) {  // a physical file of as many lines, to load
    if (!file.append({"1", frame::RightJustified(std::to_string(1000 + n), 6), "0"})) return 1;
  }
  bench::Clock::time_point start = bench::Clock::now();
  physcnt::CountWatch watch(p, file, s.NextRecordNumber);
  const double load = bench::MillisSince(start);
  int words[4] = {};
  start = bench::Clock::now();
  for (int n = 0; n < kLines; ++n) {
    const std::string ticket = frame::RightJustified(std::to_string(1001 + (n * 7919) % (kTickets + 2000)), 6);
    ++words[static_cast<int>(watch.note({"1", ticket, std::to_string(n % 10)}).word)];
  }
  const double each = bench::MillisSince(start) / kLines;
  std::printf("ticket file of %d tickets; %d lines (%d not on file, %d on file under another department)\n", kTickets,
              kLines, words[static_cast<int>(physcnt::LineWord::kNotOnFile)],
              words[static_cast<int>(physcnt::LineWord::kOtherDepartment)]);
  std::printf("keys of a physical file of %d lines read at the start: %.1f ms\n", kLines, load);
  std::printf("word at each line: %.4f ms a line (goal: 0.1 ms)\n", each);
  return 0;
}
