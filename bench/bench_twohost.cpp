// Stations on two hosts sharing one index in lock mode 2: commands a second
// and latency per command for 1, 2 and 20 stations, station s working
// through host s % 2. The hosts are the two mounts of a shared volume named
// in SHOP_TWOHOST_MOUNTS ("mnt1:mnt2"), each station in its host's network
// namespace when SHOP_TWOHOST_NETNS names them; bench/bench_twohost.sh sets
// them up with scripts/two_hosts.sh, strict and with the default settings.
//
// Each station repeats a fixed mix for BENCH_SECONDS (default 5): insert a
// ticket, search it back, a generic search on the customers, then replace
// the location of the one inserted before or delete it, in turn (8 commands
// in two rounds: 2 I, 2 S, 2 G, 1 R, 1 D). Each count is run BENCH_REPEAT
// times (default 3) on a fresh index; the table shows medians, and what the
// checker and a walk of the ticket key find at the end through both hosts.
// BENCH_STATIONS ("1,2,20") picks the counts.
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "storage/index_check.h"
#include "storage/index_kit.h"
#include "storage/kit_network.h"
#include "tests/support/two_host_names.h"

namespace {

using Clock = std::chrono::steady_clock;
using shop::storage::IndexKit;
using shop::storage::KitResult;

constexpr int kMaxStations = 20;
constexpr int kMaxCommands = 40000;  // a station's latencies kept
constexpr char kKinds[] = "ISGRD";
constexpr int kKindCount = 5;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench_twohost: %s\n", what.c_str());
  std::exit(1);
}

int Setting(const char* variable, int fallback) {
  const char* text = std::getenv(variable);
  const int n = text ? std::atoi(text) : fallback;
  return n > 0 ? n : fallback;
}

void EnterNamespace(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) Fail("cannot enter " + path);
  ::close(fd);
}

struct Station {
  Station(const std::string& dir, int connection)
      : env({{"SHOP_DRIVE_C", dir}, {"SHOP_CURRENT_DRIVE", "C"}}),
        files(env),
        locks(dir + "/SHOP.LCK", connection, ""),
        network((program.os.files = &files, program.os.locks = &locks, program)),
        kit(files, &network) {}
  shop::platform::MapEnvironment env;
  shop::platform::HostFileSystem files;
  shop::platform::FileLockService locks;
  shop::Program program;
  shop::storage::StationKitNetwork network;
  IndexKit kit;
};

// What the stations did, in memory shared with them.
struct Shared {
  int failed[kMaxStations + 1];
  int done[kMaxStations + 1];   // commands run
  int count[kMaxStations + 1];  // latencies kept
  int live[kMaxStations + 1];  // tickets inserted and not deleted
  char kind[kMaxStations + 1][kMaxCommands];
  float micros[kMaxStations + 1][kMaxCommands];
};

// Runs a command; false, and told on stderr, unless it was done.
bool Done(int station, IndexKit& kit, const std::string& command, KitResult* out = nullptr) {
  const KitResult& r = kit.command(command);
  if (out) *out = r;
  if (r.status == shop::storage::kDone) return true;
  std::fprintf(stderr, "station %d: %s: status %d\n", station, command.c_str(), r.status);
  return false;
}

// Runs the commands of the mix, noting each one's latency.
class Timed {
 public:
  Timed(IndexKit& kit, Shared& shared, int station) : kit_(kit), shared_(shared), station_(station) {}
  // Runs a command and notes its latency; false unless it was done.
  bool run(char kind, const std::string& command, KitResult* out = nullptr) {
    const Clock::time_point start = Clock::now();
    const bool done = Done(station_, kit_, command, out);
    const std::chrono::duration<float, std::micro> took = Clock::now() - start;
    ++shared_.done[station_];
    int& n = shared_.count[station_];
    if (n < kMaxCommands) {
      shared_.kind[station_][n] = kind;
      shared_.micros[station_][n] = took.count();
      ++n;
    }
    return done;
  }

 private:
  IndexKit& kit_;
  Shared& shared_;
  int station_;
};

std::string Ticket(int station, int j) {
  char text[16];
  std::snprintf(text, sizeof text, "T%02d%07d", station, j);
  return text;
}
std::string Location(int station, int j, int version) {
  char text[24];
  std::snprintf(text, sizeof text, "L%d-%02d-%07d", version, station, j);
  return text;
}
std::string Customer(int station) { return "CUSTOMER" + std::to_string(100 + station); }

// The fixed mix until the deadline; a nonzero result says what failed.
int Work(const std::string& dir, int station, Clock::time_point deadline, Shared& shared) {
  Station s(dir, station);
  Timed timed(s.kit, shared, station);
  if (!Done(station, s.kit, "Y\\2") || !Done(station, s.kit, "O\\C:TICKETS.IDX\\1")) return 2;
  uint32_t previous = 0;
  for (int j = 0; Clock::now() < deadline; ++j) {
    KitResult inserted;
    const std::string keys = Ticket(station, j) + "\\" + Location(station, j, 0) + "\\" + Customer(station);
    if (!timed.run('I', "I\\1\\" + keys, &inserted)) return 3;
    ++shared.live[station];
    KitResult found;
    if (!timed.run('S', "S\\1\\1\\" + Ticket(station, j), &found)) return 4;
    if (found.record != inserted.record) {
      std::fprintf(stderr, "station %d: %s found as record %u, inserted as %u\n", station, Ticket(station, j).c_str(),
                   found.record, inserted.record);
      return 4;
    }
    if (!timed.run('G', "G\\3\\1\\CUSTOMER")) return 5;
    const std::string before = std::to_string(previous);
    if (j % 2 == 1 &&
        !timed.run('R', "R\\2\\" + before + "\\1\\" + Location(station, j - 1, 0) + "\\" + Location(station, j - 1, 1)))
      return 6;
    if (j % 2 == 0 && j > 0) {
      const std::string old_keys = Ticket(station, j - 1) + "\\" + Location(station, j - 1, 0) + "\\" + Customer(station);
      if (!timed.run('D', "D\\" + before + "\\Y\\1\\" + old_keys)) return 7;
      --shared.live[station];
    }
    previous = inserted.record;
  }
  return Done(station, s.kit, "K\\1") ? 0 : 8;
}

// Forks the stations, starts them together and waits for them.
void RunStations(int count, const std::function<int(int)>& body, Shared& shared) {
  int gate[2];
  if (::pipe(gate) != 0) Fail("cannot make a pipe");
  std::vector<pid_t> pids;
  for (int station = 1; station <= count; ++station) {
    const pid_t pid = ::fork();
    if (pid < 0) Fail("cannot fork");
    if (pid == 0) {
      ::close(gate[1]);
      char c;
      while (::read(gate[0], &c, 1) > 0) {
      }
      ::_exit(body(station));
    }
    pids.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  for (int station = 1; station <= count; ++station) {
    int wstatus = 0;
    ::waitpid(pids[station - 1], &wstatus, 0);
    shared.failed[station] = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 100;
    if (shared.failed[station]) std::fprintf(stderr, "station %d: failed (%d)\n", station, shared.failed[station]);
  }
}

struct Figures {
  double per_second = 0;
  double mean_ms = 0;
  double median_ms[kKindCount] = {};
  double p95_ms[kKindCount] = {};
  int failed = 0;
  int problems = 0;  // checker messages and wrong entry counts, both hosts
};

double Quantile(std::vector<float>& values, double q) {
  if (values.empty()) return 0;
  const size_t i = std::min(values.size() - 1, static_cast<size_t>(q * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<long>(i), values.end());
  return values[i] / 1000.0;
}

// The checker's messages and a walk of the ticket key against the live count.
// Each is told on stderr.
int Problems(const std::string& dir, int live) {
  Station s(dir, 0);
  const std::vector<std::string> messages = shop::storage::CheckIndex(s.files, "C:TICKETS.IDX");
  for (const std::string& message : messages) std::fprintf(stderr, "%s: %s\n", dir.c_str(), message.c_str());
  if (s.kit.command("O\\C:TICKETS.IDX\\1").status) return static_cast<int>(messages.size()) + 1;
  int entries = 0;
  for (KitResult r = s.kit.command("F\\1\\1"); r.status == shop::storage::kDone; r = s.kit.command("N\\1")) ++entries;
  if (entries != live) std::fprintf(stderr, "%s: %d tickets in the index, %d told\n", dir.c_str(), entries, live);
  return static_cast<int>(messages.size()) + (entries != live);
}

// A run in a directory of its own: one made again under a name just removed
// may be seen on the other host as it was, for a while (its entry cache).
Figures RunOnce(const std::array<std::string, 2>& mounts, const std::optional<std::array<std::string, 2>>& netns,
                int stations, int seconds, Shared& shared) {
  static int runs = 0;
  const std::string name = "bench_" + std::to_string(::getpid()) + "_" + std::to_string(++runs);
  std::filesystem::create_directory(mounts[0] + "/" + name);
  {
    Station s(mounts[0] + "/" + name, 0);
    if (s.kit.command("C\\C:TICKETS.IDX\\17\\3\\A\\1").status) Fail("cannot create the index in " + mounts[0]);
  }
  std::fill_n(reinterpret_cast<char*>(&shared), offsetof(Shared, kind), 0);
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + std::chrono::seconds(seconds);
  RunStations(
      stations,
      [&](int station) {
        if (netns) EnterNamespace((*netns)[station % 2]);
        return Work(mounts[station % 2] + "/" + name, station, deadline, shared);
      },
      shared);
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  Figures f;
  std::vector<float> by_kind[kKindCount];
  double total_micros = 0;
  int commands = 0, kept = 0, live = 0;
  for (int station = 1; station <= stations; ++station) {
    f.failed += shared.failed[station] != 0;
    live += shared.live[station];
    for (int i = 0; i < shared.count[station]; ++i) {
      const char* kind = std::strchr(kKinds, shared.kind[station][i]);
      by_kind[kind - kKinds].push_back(shared.micros[station][i]);
      total_micros += shared.micros[station][i];
      ++kept;
    }
    commands += shared.done[station];
  }
  f.per_second = commands / elapsed;
  f.mean_ms = kept ? total_micros / kept / 1000.0 : 0;
  for (int k = 0; k < kKindCount; ++k) {
    f.median_ms[k] = Quantile(by_kind[k], 0.5);
    f.p95_ms[k] = Quantile(by_kind[k], 0.95);
  }
  for (const std::string& mount : mounts) f.problems += Problems(mount + "/" + name, live);
  std::filesystem::remove_all(mounts[0] + "/" + name);
  return f;
}

// BENCH_STATIONS ("1,2,20" unless set), each from 1 to 20.
std::vector<int> StationCounts() {
  const char* text = std::getenv("BENCH_STATIONS");
  std::vector<int> counts;
  for (const char* at = text ? text : "1,2,20"; *at;) {
    char* end = nullptr;
    const long n = std::strtol(at, &end, 10);
    if (end == at || n < 1 || n > kMaxStations || (*end && *end != ',')) Fail("BENCH_STATIONS: not a list of counts from 1 to 20");
    counts.push_back(static_cast<int>(n));
    at = *end ? end + 1 : end;
  }
  return counts;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The medians of the runs' figures; failures and problems summed.
Figures Medians(const std::vector<Figures>& runs) {
  Figures m;
  const auto median_of = [&](const std::function<double(const Figures&)>& field) {
    std::vector<double> values;
    for (const Figures& f : runs) values.push_back(field(f));
    return Median(values);
  };
  m.per_second = median_of([](const Figures& f) { return f.per_second; });
  m.mean_ms = median_of([](const Figures& f) { return f.mean_ms; });
  for (int k = 0; k < kKindCount; ++k) {
    m.median_ms[k] = median_of([k](const Figures& f) { return f.median_ms[k]; });
    m.p95_ms[k] = median_of([k](const Figures& f) { return f.p95_ms[k]; });
  }
  for (const Figures& f : runs) {
    m.failed += f.failed;
    m.problems += f.problems;
  }
  return m;
}

}  // namespace

int main() {
  const auto mounts = shop::testing::Pair("SHOP_TWOHOST_MOUNTS");
  if (!mounts) Fail("SHOP_TWOHOST_MOUNTS is not set (bench/bench_twohost.sh sets up the two hosts)");
  const auto netns = shop::testing::Pair("SHOP_TWOHOST_NETNS");
  const int seconds = Setting("BENCH_SECONDS", 5);
  const int repetitions = Setting("BENCH_REPEAT", 3);
  auto* shared = static_cast<Shared*>(
      ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (shared == MAP_FAILED) Fail("cannot map shared memory");

  std::printf("lock mode 2, %d s a run, medians of %d runs; latency in ms (median / 95th percentile)\n\n", seconds,
              repetitions);
  std::printf("%8s %9s %8s", "stations", "commands/s", "mean ms");
  for (const char kind : std::string(kKinds)) std::printf("   %c med/p95  ", kind);
  std::printf(" failed problems\n");
  int bad = 0;
  for (const int stations : StationCounts()) {
    std::vector<Figures> runs;
    for (int i = 0; i < repetitions; ++i) runs.push_back(RunOnce(*mounts, netns, stations, seconds, *shared));
    const Figures m = Medians(runs);
    std::printf("%8d %10.0f %8.2f", stations, m.per_second, m.mean_ms);
    for (int k = 0; k < kKindCount; ++k) std::printf(" %6.2f/%-7.2f", m.median_ms[k], m.p95_ms[k]);
    std::printf(" %6d %8d\n", m.failed, m.problems);
    std::fflush(stdout);
    bad += m.failed + m.problems;
  }
  ::munmap(shared, sizeof(Shared));
  return bad == 0 ? 0 : 1;
}
