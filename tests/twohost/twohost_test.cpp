// Stations on two hosts sharing one shop directory (see two_host_fixture.h):
// station s works on host s % 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

#include "app/ticket_record.h"
#include "platform/text.h"
#include "storage/index_check.h"
#include "storage/index_format.h"
#include "storage/index_kit.h"
#include "storage/keyed_access.h"
#include "storage/kit_network.h"
#include "tests/network/station_fixture.h"
#include "tests/twohost/two_host_fixture.h"

namespace shop::storage {
namespace {

using Clock = std::chrono::steady_clock;
using shop::testing::TwoHostTest;

// One station on a host: the shop directory and its lock file through that
// host's mount.
using Station = shop::testing::HostStation;

template <class T>
T* Shared() {
  return new (::mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)) T();
}

constexpr int kStations = 20;
constexpr int kInserts = 12;

// What each station was told: the record of its insert j (0: deleted) and
// the location key it has now (replaced every fourth).
struct Told {
  uint32_t record[kStations + 1][kInserts];
  char location[kStations + 1][kInserts][24];
  int commands[kStations + 1];
};

std::string Ticket(int station, int j) {
  char text[16];
  std::snprintf(text, sizeof text, "T%02d%05d", station, j);
  return text;
}
std::string Location(int station, int j, int version) {
  char text[24];
  std::snprintf(text, sizeof text, "L%d-%02d-%05d", version, station, j);
  return text;
}
std::string Customer(int station) { return "CUSTOMER" + std::to_string(100 + station); }

// Runs a command; in lock mode 3 a refusal is tried again. Counts the
// commands done.
const KitResult& Run(IndexKit& kit, const std::string& command, int* commands) {
  for (;;) {
    const KitResult& r = kit.command(command);
    if (r.status != kLockRefused) {
      ++*commands;
      return r;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

// Inserts its tickets, searches each back, looks at the other stations'
// customers, replaces the location of every fourth and deletes every third.
int Work(const std::string& dir, int station, int mode, Told* told) {
  Station s(dir, station);
  StationKitNetwork network(s.p);
  IndexKit kit(s.files, &network);
  int* n = &told->commands[station];
  if (kit.command("Y\\" + std::to_string(mode)).status || Run(kit, "O\\C:TICKETS.IDX\\1", n).status) return 2;
  for (int j = 0; j < kInserts; ++j) {
    std::string location = Location(station, j, 0);
    const KitResult& inserted = Run(kit, "I\\1\\" + Ticket(station, j) + "\\" + location + "\\" + Customer(station), n);
    if (inserted.status) return 3;
    const uint32_t record = inserted.record;
    told->record[station][j] = record;
    std::snprintf(told->location[station][j], sizeof told->location[station][j], "%s", location.c_str());
    const KitResult& found = Run(kit, "S\\1\\1\\" + Ticket(station, j), n);
    if (found.status || found.record != record) return 4;
    if (Run(kit, "G\\3\\1\\CUSTOMER", n).status) return 5;
    if (j % 4 == 0) {
      const std::string moved = Location(station, j, 1);
      if (Run(kit, "R\\2\\" + std::to_string(record) + "\\1\\" + location + "\\" + moved, n).status) return 6;
      location = moved;
      std::snprintf(told->location[station][j], sizeof told->location[station][j], "%s", location.c_str());
    }
    if (j % 3 == 1) {
      const std::string keys = Ticket(station, j) + "\\" + location + "\\" + Customer(station);
      if (Run(kit, "D\\" + std::to_string(record) + "\\Y\\1\\" + keys, n).status) return 7;
      told->record[station][j] = 0;
    }
  }
  return kit.command("K\\1").status == kDone ? 0 : 8;
}

using Entry = testing::KitEntry;

class TwentyStationsTest : public TwoHostTest, public ::testing::WithParamInterface<int> {};

TEST_P(TwentyStationsTest, TheIndexIsWhatEveryStationWasTold) {
  const int mode = GetParam();
  {
    Station s(dir(0), 0);
    IndexKit kit(s.files, nullptr);
    ASSERT_EQ(kit.command("C\\C:TICKETS.IDX\\17\\3\\A\\1").status, kDone);
  }
  Told* told = Shared<Told>();
  const Clock::time_point start = Clock::now();
  const std::vector<pid_t> pids = testing::ForkStations(kStations, [&](int station) {
    enterHost(station % 2);
    return Work(dir(station % 2), station, mode, told);
  });
  EXPECT_EQ(testing::FailedChildren(pids), 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  int commands = 0;
  for (int station = 1; station <= kStations; ++station) commands += told->commands[station];
  std::printf("lock mode %d, %d stations on two hosts: %d commands in %.2f s, %.0f a second, %.1f ms a command\n", mode,
              kStations, commands, seconds, commands / seconds, 1000.0 * seconds * kStations / commands);

  std::set<Entry> expected[4];
  for (int station = 1; station <= kStations; ++station) {
    for (int j = 0; j < kInserts; ++j) {
      const uint32_t record = told->record[station][j];
      if (record == 0) continue;
      expected[1].emplace(Ticket(station, j), record);
      expected[2].emplace(told->location[station][j], record);
      expected[3].emplace(Customer(station), record);
    }
  }
  for (int host = 0; host < 2; ++host) {
    Station s(dir(host), 0);
    EXPECT_EQ(CheckIndex(s.files, "C:TICKETS.IDX"), std::vector<std::string>{}) << "through host " << host + 1;
    IndexKit kit(s.files, nullptr);
    ASSERT_EQ(kit.command("O\\C:TICKETS.IDX\\1").status, kDone);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(testing::WalkKeyNumber(kit, k), expected[k]) << "key number " << k << ", host " << host + 1;
    EXPECT_EQ(kit.command("T\\1").record - kit.command("U\\1").record, expected[1].size());
  }
  ::munmap(told, sizeof(Told));
}

INSTANTIATE_TEST_SUITE_P(LockModes, TwentyStationsTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& mode) { return "Mode" + std::to_string(mode.param); });

// Waits for a child until the deadline; false (and the child killed) past it.
bool ExitedBy(pid_t pid, Clock::time_point deadline, int* wstatus) {
  while (Clock::now() < deadline) {
    if (::waitpid(pid, wstatus, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, wstatus, 0);
  return false;
}

// When the lock is freed by the holder's death (the client lets it go as the
// file closes), the waiters go on at once; a lock kept until the server
// notices a lost client (its ping timeout, 42 s by default) would not be
// let go inside this bound.
TEST_F(TwoHostTest, AStationKilledHoldingTheLockHoldsUpNoOtherHost) {
  constexpr int kWaiters = 4;
  {
    Station s(dir(0), 0);
    IndexKit kit(s.files, nullptr);
    ASSERT_EQ(kit.command("C\\C:T.IDX\\10\\1\\A\\1").status, kDone);
  }
  format::IndexNames names;
  ASSERT_TRUE(format::ParseIndexNames("C:T.IDX", 'C', &names));
  int held[2];
  ASSERT_EQ(::pipe(held), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    enterHost(0);
    Station s(dir(0), 1);
    bool granted = false;
    if (!s.locks.lockSet({names.lockName()}, true, &granted).ok() || !granted) ::_exit(2);
    if (::write(held[1], "h", 1) != 1) ::_exit(3);
    for (;;) ::pause();
  }
  char c = 0;
  ASSERT_EQ(::read(held[0], &c, 1), 1);
  // Each waiter's time (ns since the kill) when its insert was done.
  auto* done = Shared<std::array<int64_t, kWaiters + 1>>();
  auto* killed_at = Shared<std::atomic<int64_t>>();
  const std::vector<pid_t> waiters = testing::ForkStations(kWaiters, [&](int station) {
    enterHost(1);
    testing::KitStation s(dir(1), station + 1);
    IndexKit& kit = s.kit;
    if (!s.open("C:T.IDX")) return 5;
    if (kit.command("I\\1\\W" + std::to_string(station)).status) return 4;
    (*done)[station] = Clock::now().time_since_epoch().count() - killed_at->load();
    return 0;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the waiters asleep on the lock
  for (int station = 1; station <= kWaiters; ++station) EXPECT_EQ((*done)[station], 0) << "went on before the kill";
  killed_at->store(Clock::now().time_since_epoch().count());
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  double slowest = 0;
  for (int station = 1; station <= kWaiters; ++station) {
    int wstatus = 0;
    EXPECT_TRUE(ExitedBy(waiters[station - 1], deadline, &wstatus)) << "station " << station << " still waits";
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << "station " << station;
    slowest = std::max(slowest, (*done)[station] / 1e9);
  }
  std::printf("the last of %d stations on the other host went on %.3f s after the kill\n", kWaiters, slowest);
  ::close(held[0]);
  ::close(held[1]);
}

constexpr int kTickets = 60;

// Writes tickets first, first + 2, ... through the ticket record module.
int WriteTickets(const std::string& dir, int station, int first) {
  Station s(dir, station);
  if (!OpenRandomFile(s.p, 2, "C:TICKETS.DAT", app::kTicketRecordSize)) return 2;
  s.p.records.TicketFileNumber = 2;
  for (int n = first; n <= kTickets; n += 2) {
    app::ClearTicket(s.p);
    s.p.records.TicketRecord.ticket_number = std::to_string(n);
    s.p.records.TicketRecord.customer_code = "HOST" + std::to_string(station);
    if (!app::WriteTicket(s.p, static_cast<int16_t>(n)).ok()) return 3;
  }
  CloseRandomFile(s.p, 2);
  return 0;
}

TEST_F(TwoHostTest, TwoHostsWritingTicketsAtOnceLoseNone) {
  {
    Station s(dir(0), 0);  // the shop's data file, there before the stations start
    ASSERT_TRUE(OpenRandomFile(s.p, 2, "C:TICKETS.DAT", app::kTicketRecordSize));
  }
  const std::vector<pid_t> pids = testing::ForkStations(2, [&](int station) {
    enterHost(station - 1);
    return WriteTickets(dir(station - 1), station, station);
  });
  EXPECT_EQ(testing::FailedChildren(pids), 0);
  for (int host = 0; host < 2; ++host) {
    Station s(dir(host), 0);
    ASSERT_TRUE(OpenRandomFile(s.p, 2, "C:TICKETS.DAT", app::kTicketRecordSize));
    s.p.records.TicketFileNumber = 2;
    for (int n = 1; n <= kTickets; ++n) {
      ASSERT_TRUE(app::ReadTicket(s.p, static_cast<int16_t>(n))) << "ticket " << n;
      const auto& ticket = s.p.records.TicketRecord;
      EXPECT_EQ(text::TrimBlanks(ticket.ticket_number), std::to_string(n)) << "host " << host + 1;
      EXPECT_EQ(text::TrimBlanks(ticket.customer_code), "HOST" + std::to_string(2 - n % 2)) << "ticket " << n;
    }
  }
}

}  // namespace
}  // namespace shop::storage
