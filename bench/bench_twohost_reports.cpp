// The six slow reports of a shop shared by two hosts, each beside the same
// report on a local copy in the same run: agingrpt "All", locrpt, inactrpt
// over 30 days, and physcnt's discrepancy report and missing-tickets report
// in both formats. The shop (32,766 tickets, 10,000 customers, a physical
// file of 30,000 counted tickets) is made on local disk (BENCH_DIR, default
// /tmp) and copied through host 1's mount; the reports run on host 2's.
// The mounts are named in SHOP_TWOHOST_MOUNTS ("mnt1:mnt2");
// bench/bench_twohost.sh sets them up.
//
// Each report is a process on a pseudo-terminal of 80 x 25 with its keys
// typed when its screen asks for them; local and shared runs alternate,
// BENCH_REPEAT times (default 3), and the medians are shown with their ratio.
// BENCH_RATIO_GOAL (default 3) is the goal for the ratio, and no shared
// report may take over BENCH_SECONDS_GOAL seconds (default 10; "inf": no
// bound).
// BENCH_ONLY (a part of a report's name) runs only the reports it names.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frame/record_codec.h"
#include "programs/physcnt/physical_file.h"
#include "tests/support/program_alone.h"
#include "tests/support/two_host_names.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTickets = 32766;
constexpr int kCustomers = 10000;
constexpr size_t kCounted = 30000;
constexpr const char* kClock = "2026-03-15 10:00";
constexpr int kSilence = 30 * 60 * 1000;  // ms a report may print nothing to its screen

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench_twohost_reports: %s\n", what.c_str());
  std::exit(1);
}

double Setting(const char* variable, double fallback) {
  const char* text = std::getenv(variable);
  const double value = text ? std::atof(text) : fallback;
  return value > 0 ? value : fallback;
}

std::string BinDir() { return fs::canonical("/proc/self/exe").parent_path().string(); }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) Fail("cannot run " + command);
  char buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  if (::pclose(pipe) != 0) Fail(command + " failed");
  return out;
}

// The cells of a line of shopdata's CSV (no quote inside a cell).
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) cells.emplace_back();
    else cells.back() += c;
  }
  return cells;
}

// The counted tickets in rack order, from the shop's tickets: every 10th
// at another location, every 50th under another department.
void WritePhysicalFile(const std::string& shop) {
  std::istringstream dump(Output(Quoted(BinDir() + "/shopdata") + " dump " + Quoted(shop) + " tickets"));
  std::string line;
  std::getline(dump, line);
  const std::vector<std::string> header = Cells(line);
  const auto column = [&](const char* name) {
    const auto at = std::find(header.begin(), header.end(), name);
    if (at == header.end()) Fail(std::string("no column ") + name + " in the dump");
    return static_cast<size_t>(at - header.begin());
  };
  const size_t ticket = column("ticket_number"), department = column("department"), location = column("location");
  std::vector<std::vector<std::string>> tickets;
  while (std::getline(dump, line)) tickets.push_back(Cells(line));
  if (tickets.size() < kCounted) Fail("the shop holds fewer tickets than are counted");
  std::mt19937 random(1996);
  std::shuffle(tickets.begin(), tickets.end(), random);
  std::ofstream out(shop + "/" + shop::physcnt::kPhysicalFileName, std::ios::binary);
  for (size_t i = 0; i < kCounted; ++i) {
    const std::vector<std::string>& t = tickets[i];
    const std::string rack = i % 10 == 0 ? "X" + std::to_string(i % 97) : t[location];
    const int dept = std::atoi(t[department].c_str());
    out << shop::physcnt::EncodePhysicalRecord(
        {rack, shop::frame::RightJustified(t[ticket], 6), std::to_string(i % 50 == 0 ? (dept + 1) % 10 : dept)});
  }
}

std::string MakeShop(const std::string& base) {
  std::string dir = base + "/bench_twohost_reports_XXXXXX";
  if (!::mkdtemp(dir.data())) Fail("cannot make a directory under " + base);
  const std::string shop = dir + "/shop";
  ::setenv("SHOP_CLOCK", kClock, 1);
  Output(Quoted(BinDir() + "/shopdata") + " demo " + Quoted(shop) + " --tickets " + std::to_string(kTickets) +
         " --customers " + std::to_string(kCustomers) + " --stations 1 > /dev/null");
  WritePhysicalFile(shop);
  return shop;
}

// A prompt seen on the screen, and the keys then typed.
using Script = std::vector<std::pair<std::string, std::string>>;

struct Report {
  const char* name;
  const char* program;
  Script script;
};

// The program on a pty of 80 x 25 in dir, its script typed; the wall time.
double RunReport(const std::string& dir, const Report& report) {
  const std::string program = shop::testing::ProgramAlone(BinDir() + "/" + report.program);  // leaving ends it
  winsize size{25, 80, 0, 0};
  int master = -1;
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) Fail("forkpty failed");
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("ESCDELAY", "0", 1);
    ::setenv("SHOP_CLOCK", kClock, 1);
    ::setenv("SHOP_PRINTER", (dir + "/REPORT.PRN").c_str(), 1);
    ::setenv("PATH", "/usr/bin:/bin", 1);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string seen;
  size_t step = 0;
  char buffer[65536];
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, kSilence) <= 0) Fail(std::string(report.name) + " stopped answering");
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    seen.append(buffer, static_cast<size_t>(got));
    if (step < report.script.size() && seen.find(report.script[step].first) != std::string::npos) {
      const std::string& keys = report.script[step].second;
      if (::write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) Fail("cannot type");
      seen.clear();
      ++step;
    }
    if (seen.size() > 4096) seen.erase(0, seen.size() - 256);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ::close(master);
  if (step != report.script.size() || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Fail(std::string(report.name) + " did not run its script in " + dir);
  fs::remove(dir + "/REPORT.PRN");
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  const auto mounts = shop::testing::Pair("SHOP_TWOHOST_MOUNTS");
  if (!mounts) Fail("SHOP_TWOHOST_MOUNTS is not set (bench/bench_twohost.sh sets up the two hosts)");
  const int repetitions = static_cast<int>(Setting("BENCH_REPEAT", 3));
  const double ratio_goal = Setting("BENCH_RATIO_GOAL", 3), seconds_goal = Setting("BENCH_SECONDS_GOAL", 10);
  const char* base = std::getenv("BENCH_DIR");
  const std::string local = MakeShop(base ? base : "/tmp");
  const std::string name = "bench_reports_" + std::to_string(::getpid());
  fs::copy(local, (*mounts)[0] + "/" + name, fs::copy_options::recursive);
  const std::string shared = (*mounts)[1] + "/" + name;

  const std::vector<Report> reports = {
      {"agingrpt All", "agingrpt", {{"Select Option", "4"}, {"Paper", "-"}, {"Select Option", "\x1b"}}},
      {"locrpt", "locrpt", {{"Continue", "+"}, {"Paper", "-"}, {"Any Key", " "}}},
      {"inactrpt over 30", "inactrpt", {{"Select Option", "1"}, {"Paper", "-"}, {"Select Option", "\x1b"}}},
      {"physcnt discrepancy", "physcnt", {{"Select Option", "3"}, {"Paper", "-"}, {"Select Option", "\x1b"}}},
      {"physcnt missing, format 1", "physcnt", {{"Select Option", "4"}, {"Format", "1"}, {"Select Option", "\x1b"}}},
      {"physcnt missing, format 2", "physcnt", {{"Select Option", "4"}, {"Format", "2"}, {"Select Option", "\x1b"}}},
  };
  std::printf("%d tickets, %d customers, %zu counted tickets; medians of %d runs, each alternating\n\n", kTickets,
              kCustomers, kCounted, repetitions);
  std::printf("%-26s %10s %10s %8s\n", "report", "local", "two hosts", "ratio");
  bool met = true;
  const char* only = std::getenv("BENCH_ONLY");
  for (const Report& report : reports) {
    if (only && std::string(report.name).find(only) == std::string::npos) continue;
    std::vector<double> on_local, on_shared;
    for (int i = 0; i < repetitions; ++i) {
      on_local.push_back(RunReport(local, report));
      on_shared.push_back(RunReport(shared, report));
    }
    const double l = Median(on_local), s = Median(on_shared);
    std::printf("%-26s %9.3fs %9.3fs %7.1fx\n", report.name, l, s, s / l);
    std::fflush(stdout);
    met = met && s <= ratio_goal * l && s <= seconds_goal;
  }
  const std::string bound = std::isinf(seconds_goal) ? "" : " and " + std::to_string(static_cast<int>(seconds_goal)) + " s";
  std::printf("\ngoals: within %.0f x the local report%s: %s\n", ratio_goal, bound.c_str(), met ? "met" : "NOT met");
  fs::remove_all(fs::path(local).parent_path());
  fs::remove_all((*mounts)[0] + "/" + name);
  return 0;
}
