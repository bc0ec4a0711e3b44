// The physical inventory's two reports on a shop of 32,766 tickets with a
// physical file of 30,000 counted tickets, each timed as a process: physcnt
// on a pseudo-terminal of 80 x 25 with its keys typed ahead, the wall time
// and peak memory taken from wait4. A run that only leaves the main menu is
// timed too and taken off, so a report's figure is the report alone.
//
// Beside each: the floor of the index commands the report sends, their
// count (taken from a run in this process) times the floor of one mode-2
// command as bench_index measures it. bench_index is run for that
// (BENCH_REPEAT=1) unless BENCH_FLOOR gives the floors in microseconds as
// "S,A,I" (search, walk step, insert). Without an insert floor, an insert
// is costed as a search, the least it must do.
//
// Goals: each report within 1.5 x its floor and under 10 MB.
// BENCH_REPEAT (default 3) repeats the process runs; medians are shown.
// BENCH_KEEP=1 keeps the shop directory (under BENCH_DIR, default /tmp);
// BENCH_ONLY (a part of a report's name) runs only the reports it names.
// BENCH_SHOP names a shop an earlier run kept (copied, say, onto a network
// mount) to measure in place of a new one.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/setup_files.h"
#include "app/startup.h"
#include "app/ticket_record.h"
#include "frame/record_codec.h"
#include "platform/chain.h"
#include "platform/text.h"
#include "programs/physcnt/physcnt.h"
#include "programs/physcnt/physical_file.h"
#include "storage/keyed_access.h"
#include "storage/kit_network.h"
#include "values/decimal.h"
#include "tests/support/host_station.h"
#include "tests/support/program_alone.h"

namespace {

using namespace shop;

constexpr int kTickets = 32766;
constexpr int kCounted = 30000;
constexpr long kMemoryGoalKb = 10 * 1024;
constexpr double kFloorGoal = 1.5;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench_physcnt: %s\n", what.c_str());
  std::exit(1);
}

std::string BinDir() { return std::filesystem::canonical("/proc/self/exe").parent_path().string(); }

int Repetitions() {
  const char* text = std::getenv("BENCH_REPEAT");
  const int n = text ? std::atoi(text) : 3;
  return n > 0 ? n : 1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// --- the shop -----------------------------------------------------------------

// A program run on the shop's host files, without a terminal.
struct Station : shop::testing::HostStation {
  Station(const std::string& dir, bool with_locks) : HostStation(dir, 0) {
    if (!with_locks) p.os.locks = nullptr;
  }
};

struct ShopTicket {
  std::string ticket;
  int16_t department;
  std::string location;
};

std::vector<ShopTicket> MakeTickets(std::mt19937& random) {
  std::vector<ShopTicket> tickets;
  for (int i = 0; i < kTickets; ++i) {
    const bool racked = random() % 5 != 0;
    tickets.push_back({std::to_string(100001 + i), static_cast<int16_t>(random() % 10),
                       racked ? std::to_string(1 + random() % 800) : std::string()});
  }
  return tickets;
}

void FillTickets(const std::string& dir, const std::vector<ShopTicket>& tickets) {
  Station s(dir, false);
  Program& p = s.p;
  app::LoadFileDirectory(p);
  app::OpenTicketFile(p);
  if (p.index.IndexStatus != 0) Fail("cannot open the ticket index");
  for (const ShopTicket& t : tickets) {
    app::ClearTicket(p);
    frame::TicketRecordVars& r = p.records.TicketRecord;
    r.record_status = 1;
    r.customer_code = "5550100";
    r.ticket_number = t.ticket;
    r.customer_name = "SMITH  JOH";
    r.department = t.department;
    r.location = t.location;
    r.amount_1 = values::Decimal::FromParts(false, 1250, -2);
    r.items[0].item_pieces = 2;
    storage::IndexKeyCommand(p, "I", 2, app::TicketIndexKeys(p));
    if (p.index.IndexStatus != 0 || !app::WriteTicket(p, p.index.IndexRecordNumber).ok()) Fail("cannot file " + t.ticket);
  }
  storage::CloseIndexedFile(p, 2);
}

// The counted tickets in rack order: every 10th at another location, every
// 50th under another department.
void WritePhysicalFile(const std::string& dir, std::vector<ShopTicket> tickets, std::mt19937& random) {
  std::shuffle(tickets.begin(), tickets.end(), random);
  std::ofstream out(dir + "/" + physcnt::kPhysicalFileName, std::ios::binary);
  for (int i = 0; i < kCounted; ++i) {
    const ShopTicket& t = tickets[static_cast<size_t>(i)];
    const std::string location = i % 10 == 0 ? "X" + std::to_string(i % 97) : t.location;
    const int department = i % 50 == 0 ? (t.department + 1) % 10 : t.department;
    out << physcnt::EncodePhysicalRecord({location, frame::RightJustified(t.ticket, 6), std::to_string(department)});
  }
}

std::string MakeShop() {
  const char* base = std::getenv("BENCH_DIR");
  std::string dir = std::string(base ? base : "/tmp") + "/bench_physcnt_XXXXXX";
  if (!::mkdtemp(dir.data())) Fail("cannot make a directory under " + dir);
  const std::string command = BinDir() + "/shopdata new " + dir + "/shop --stations 1 > /dev/null";
  if (std::system(command.c_str()) != 0) Fail("shopdata new failed");
  dir += "/shop";
  std::ofstream(dir + "/Kr5.Mas");  // one station: no start-up warning about the lock file
  std::mt19937 random(1996);
  const std::vector<ShopTicket> tickets = MakeTickets(random);
  FillTickets(dir, tickets);
  WritePhysicalFile(dir, tickets, random);
  return dir;
}

// --- the index commands a report sends -----------------------------------------

struct CommandCount {
  std::map<char, long> by_letter;
  long total() const {
    long n = 0;
    for (const auto& [letter, count] : by_letter) n += count;
    return n;
  }
};

// Runs the report in this process on the shop's files, counting the kit's
// commands by their letter; the printed bytes in *printed.
CommandCount CountCommands(const std::string& dir, const std::string& keys, size_t* printed) {
  Station s(dir, true);
  Program& p = s.p;
  CommandCount count;
  p.index.kit_network = std::make_unique<storage::StationKitNetwork>(p);
  p.index.kit = std::make_unique<storage::IndexKit>(*p.os.files, p.index.kit_network.get());
  storage::IndexKit* kit = p.index.kit.get();
  p.index.kit_entry = [&count, kit](const std::string& text) {
    ++count.by_letter[text.empty() ? '?' : text[0]];
    return kit->command(text);
  };
  s.console.type(keys);
  try {
    app::RunStartUp(p, app::kPhyscntStartUp);
    physcnt::RunPhysicals(p);
  } catch (const ProgramExit&) {
  } catch (const platform::KeyboardGone&) {
    Fail("the report asked for more keys than " + keys);
  }
  *printed = s.printer.jobs.empty() ? 0 : s.printer.jobs.back().size();
  return count;
}

// --- a process on a pseudo-terminal ---------------------------------------------

struct ProcessRun {
  double seconds = 0;
  long peak_kb = 0;
};

ProcessRun RunPhyscnt(const std::string& dir, const std::string& report_keys) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) Fail("no pseudo-terminal");
  const std::string slave_name = ::ptsname(master);
  const std::string program = shop::testing::ProgramAlone(BinDir() + "/physcnt");  // leaving ends it
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int slave = ::open(slave_name.c_str(), O_RDWR);
    if (slave < 0) ::_exit(126);
    struct winsize size = {25, 80, 0, 0};
    ::ioctl(slave, TIOCSWINSZ, &size);
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    ::close(master);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("SHOP_CLOCK", "1996-01-15 14:05", 1);
    ::setenv("SHOP_PRINTER", (dir + "/report.prn").c_str(), 1);
    ::setenv("PATH", "/usr/bin:/bin", 1);  // no menu program: Esc ends the run
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Keys typed while a report runs are dropped: Esc waits for the menu's
  // note that the report was printed.
  if (::write(master, report_keys.data(), report_keys.size()) != static_cast<ssize_t>(report_keys.size()))
    Fail("cannot type the keys");
  const auto type_esc = [master] {
    if (::write(master, "\x1b", 1) != 1) Fail("cannot type Esc");
  };
  if (report_keys.empty()) type_esc();
  std::thread drain([master, &report_keys, type_esc] {
    const std::string note = "Printed ";
    std::string seen;
    bool left = report_keys.empty();
    char buffer[8192];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) {
      if (left) continue;
      seen.append(buffer, static_cast<size_t>(n));
      if (seen.find(note) != std::string::npos) {
        type_esc();
        left = true;
      }
      if (seen.size() > note.size()) seen.erase(0, seen.size() - note.size());
    }
  });
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) Fail("lost the physcnt process");
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  ::close(master);
  drain.join();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("physcnt ended with status " + std::to_string(status));
  std::filesystem::remove(dir + "/report.prn");
  return {elapsed.count(), usage.ru_maxrss};
}

// --- the floors --------------------------------------------------------------------

struct Floors {
  double search = 0, walk = 0, insert = 0;  // microseconds per mode-2 command
};

// The floor column of bench_index's row for the operation.
double FloorOf(const std::string& table, const std::string& operation) {
  const size_t at = table.find(operation);
  if (at == std::string::npos) Fail("bench_index printed no row " + operation);
  std::istringstream row(table.substr(at + operation.size(), table.find('\n', at) - at - operation.size()));
  std::vector<std::string> figures;
  for (std::string figure; row >> figure && figure != "|";) figures.push_back(figure);
  if (figures.size() < 5) Fail("bench_index's row " + operation + " has no floor");
  return figures[4] == "-" ? 0 : std::stod(figures[4]);
}

Floors MeasureFloors() {
  if (const char* given = std::getenv("BENCH_FLOOR")) {
    Floors f;
    if (std::sscanf(given, "%lf,%lf,%lf", &f.search, &f.walk, &f.insert) != 3) Fail("BENCH_FLOOR is S,A,I");
    return f;
  }
  std::string table;
  FILE* pipe = ::popen(("BENCH_REPEAT=1 " + BinDir() + "/bench_index").c_str(), "r");
  if (pipe == nullptr) Fail("cannot run bench_index");
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) table.append(buffer, n);
  if (::pclose(pipe) != 0) Fail("bench_index failed");
  Floors f{FloorOf(table, "exact search (S)"), FloorOf(table, "walk step (A)"), FloorOf(table, "single insert (I)")};
  if (f.insert == 0) f.insert = f.search;  // no insert floor measured: at least what a search must do
  return f;
}

// Every command not a walk step or an insert is costed as a search.
double FloorMicros(const CommandCount& count, const Floors& f) {
  double micros = 0;
  for (const auto& [letter, n] : count.by_letter) {
    micros += static_cast<double>(n) * (letter == 'A' ? f.walk : letter == 'I' ? f.insert : f.search);
  }
  return micros;
}

struct Report {
  const char* name;
  std::string keys;  // after the main menu; Esc then leaves
};

}  // namespace

int main() {
  const Floors floors = MeasureFloors();
  const char* given = std::getenv("BENCH_SHOP");
  const std::string dir = given ? std::string(given) : MakeShop();
  const std::vector<Report> reports = {{"discrepancy report", "3-"}, {"missing tickets report", "41"}};
  const int repetitions = Repetitions();

  std::vector<double> baseline;
  std::vector<long> baseline_kb;
  for (int i = 0; i < repetitions; ++i) {
    const ProcessRun run = RunPhyscnt(dir, "");
    baseline.push_back(run.seconds);
    baseline_kb.push_back(run.peak_kb);
  }
  const double start_and_leave = Median(baseline);
  std::printf("shop of %d tickets, physical file of %d counted tickets; medians of %d runs\n", kTickets, kCounted,
              repetitions);
  std::printf("floor of one mode-2 command (bench_index): search %.2f us, walk step %.2f us, insert %.2f us\n",
              floors.search, floors.walk, floors.insert);
  std::printf("start-up and leaving alone: %.3f s, peak %ld KB\n\n", start_and_leave,
              *std::max_element(baseline_kb.begin(), baseline_kb.end()));
  std::printf("%-24s %9s %10s %9s %9s %8s %8s\n", "report", "process", "report", "commands", "floor", "x floor", "peak");
  bool goals_met = true;
  const char* only = std::getenv("BENCH_ONLY");
  for (const Report& report : reports) {
    if (only && std::string(report.name).find(only) == std::string::npos) continue;
    size_t printed = 0;
    const CommandCount count = CountCommands(dir, report.keys + "\x1b", &printed);
    std::vector<double> seconds;
    long peak_kb = 0;
    for (int i = 0; i < repetitions; ++i) {
      const ProcessRun run = RunPhyscnt(dir, report.keys);
      seconds.push_back(run.seconds);
      peak_kb = std::max(peak_kb, run.peak_kb);
    }
    const double process = Median(seconds);
    const double alone = std::max(0.0, process - start_and_leave);
    const double floor_seconds = FloorMicros(count, floors) / 1e6;
    const double ratio = floor_seconds > 0 ? alone / floor_seconds : 0;
    std::printf("%-24s %8.3fs %9.3fs %9ld %8.3fs %8.2f %6ldKB\n", report.name, process, alone, count.total(),
                floor_seconds, ratio, peak_kb);
    std::string letters;
    for (const auto& [letter, n] : count.by_letter) letters += " " + std::string(1, letter) + "=" + std::to_string(n);
    std::printf("%-24s commands:%s; %zu bytes printed\n", "", letters.c_str(), printed);
    goals_met = goals_met && ratio <= kFloorGoal && peak_kb < kMemoryGoalKb;
  }
  std::printf("\ngoals: report <= %.1f x floor, peak < %ld KB: %s\n", kFloorGoal, kMemoryGoalKb,
              goals_met ? "met" : "NOT met");
  if (given == nullptr && std::getenv("BENCH_KEEP") == nullptr)
    std::filesystem::remove_all(std::filesystem::path(dir).parent_path());
  else std::printf("shop kept in %s\n", dir.c_str());
  return 0;
}
