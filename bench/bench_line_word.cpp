// The word at each line of keyboard entry on a demo shop of 32,766
// tickets: the time to read the physical file's keys when the entry starts,
// and the time a line's word takes (one exact search of the ticket index in
// lock mode 2, one generic search more for a ticket not on file under its
// department, and the set of counted keys), over lines of tickets on file,
// on file under another department, and not on file. Goal: 0.1 ms a line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/startup.h"
#include "frame/record_codec.h"
#include "programs/physcnt/count_watch.h"
#include "programs/physcnt/physcnt.h"
#include "storage/kit_network.h"

namespace {

using namespace shop;
using Clock = std::chrono::steady_clock;

constexpr int kTickets = 32766;
constexpr int kLines = 5000;

std::string BinDir() { return std::filesystem::canonical("/proc/self/exe").parent_path().string(); }

double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
  const std::string dir = (std::filesystem::temp_directory_path() / "bench_line_word").string();
  std::filesystem::remove_all(dir);
  const std::string make = BinDir() + "/shopdata demo " + dir + " --tickets " + std::to_string(kTickets) +
                           " --stations 1 > /dev/null";
  if (std::system(make.c_str()) != 0) return std::fprintf(stderr, "bench_line_word: shopdata demo failed\n"), 1;

  platform::MapEnvironment env({{"SHOP_DRIVE_C", dir}, {"SHOP_CURRENT_DRIVE", "C"}});
  platform::HostFileSystem files(env);
  platform::FixedClock clock;
  platform::VirtualConsole console;
  platform::FileLockService locks(dir + "/SHOP.LCK", 0, "");
  platform::RecordingChain chain;
  platform::MemoryPrinter printer;
  Program p;
  p.os = {&env, &files, &clock, &console, &locks, &chain, &printer};
  app::RunStartUp(p, app::kPhyscntStartUp);
  physcnt::SetUpPhysicals(p);
  physcnt::PhyscntState s;
  physcnt::PhysicalFile file(p, s);
  for (int n = 1; n <= kLines; ++n) {  // a physical file of as many lines, to load
    if (!file.append({"1", frame::RightJustified(std::to_string(1000 + n), 6), "0"})) return 1;
  }
  Clock::time_point start = Clock::now();
  physcnt::CountWatch watch(p, file, s.NextRecordNumber);
  const double load = MillisSince(start);
  int words[4] = {};
  start = Clock::now();
  for (int n = 0; n < kLines; ++n) {
    const std::string ticket = frame::RightJustified(std::to_string(1001 + (n * 7919) % (kTickets + 2000)), 6);
    ++words[static_cast<int>(watch.note({"1", ticket, std::to_string(n % 10)}).word)];
  }
  const double each = MillisSince(start) / kLines;
  std::printf("ticket file of %d tickets; %d lines (%d not on file, %d on file under another department)\n", kTickets,
              kLines, words[static_cast<int>(physcnt::LineWord::kNotOnFile)],
              words[static_cast<int>(physcnt::LineWord::kOtherDepartment)]);
  std::printf("keys of a physical file of %d lines read at the start: %.1f ms\n", kLines, load);
  std::printf("word at each line: %.4f ms a line (goal: 0.1 ms)\n", each);
  std::filesystem::remove_all(dir);
  return 0;
}
