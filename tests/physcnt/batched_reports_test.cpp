// The reports' walks in batches under held index locks, with stations as
// processes on host files: 20 writers insert, replace and delete tickets
// while a station walks the ticket index as the missing-tickets report does,
// looks tickets up as the discrepancy report does (its own lookup
// functions), and walks a customer index with a ticket search a customer as
// the inactivity report does. The writers keep an invariant every walk must
// see: each of the stable tickets is on file, under one department or
// another, and the churn never touches them. Each writer times every lock
// request it makes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "frame/record_codec.h"
#include "platform/clock.h"
#include "programs/physcnt/report_sources.h"
#include "storage/index_check.h"
#include "storage/index_swap.h"
#include "storage/keyed_access.h"
#include "tests/network/station_fixture.h"

namespace shop::physcnt {
namespace {

using storage::IndexKit;
using storage::KitResult;
using storage::LockBatch;
using storage::testing::ForkStations;
using storage::testing::KitStation;
using storage::testing::ShopDirectory;

constexpr int kWriters = 20;
constexpr int kStable = 6000;      // tickets 1 to kStable, records 1 to kStable
constexpr int kCustomers = 3000;   // customer i has ticket i
constexpr int kChurnBase = 100000;  // the writers' own tickets lie above
constexpr size_t kWaitsKept = 256;  // each writer's longest waits
constexpr int16_t kCustomerSlot = 1;
// A sanitizer's build runs each command many times slower: the writers then
// wait mostly for each other, and the waits are shown, not bounded.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kWaitsBounded = false;
#else
constexpr bool kWaitsBounded = true;
#endif

std::string TicketKey(int ticket, int department) {
  return "1" + frame::RightJustified(std::to_string(ticket), 6) + std::to_string(department);
}

std::string CustomerKey(int customer) {
  char key[16];
  std::snprintf(key, sizeof key, "C%05d", customer);
  return key;
}

// What the writers report through shared memory.
struct Shared {
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> requests[kWriters + 1];
  int64_t longest_us[kWriters + 1][kWaitsKept];  // descending
};

// The station's network with each lock request timed.
class TimedNetwork : public storage::StationKitNetwork {
 public:
  explicit TimedNetwork(StorageContext& p) : StationKitNetwork(p) {}
  bool lockRecordSet(bool wait) override {
    const int64_t start = platform::SteadyMicros();
    const bool granted = StationKitNetwork::lockRecordSet(wait);
    waits.push_back(platform::SteadyMicros() - start);
    return granted;
  }
  std::vector<int64_t> waits;
};

struct TimedStation : shop::testing::HostStation {
  explicit TimedStation(const ShopDirectory& dir, int connection)
      : shop::testing::HostStation(dir.path(), connection), network(p), kit(files, &network) {}
  TimedNetwork network;
  IndexKit kit;
};

// Moves its own stable tickets from department to department (one R each)
// and inserts and deletes tickets of its own, until told to stop; a pause
// between commands, as a station at a counter makes.
int Write(const ShopDirectory& dir, int writer, Shared* shared) {
  TimedStation s(dir, writer);
  if (s.kit.command("Y\\2").status || s.kit.command("O\\C:TICKETS.IDX\\1").status) return 2;
  std::vector<int> department(kStable + 1, 0);
  std::deque<std::pair<uint32_t, std::string>> churn;
  for (int j = 0; !shared->stop; ++j) {
    const int ticket = 1 + (writer - 1 + kWriters * (j % (kStable / kWriters)));
    const std::string from = TicketKey(ticket, department[ticket]);
    department[ticket] = (department[ticket] + 1) % 10;
    const std::string to = TicketKey(ticket, department[ticket]);
    if (s.kit.command("R\\1\\" + std::to_string(ticket) + "\\1\\" + from + "\\" + to).status) return 3;
    const std::string mine = TicketKey(kChurnBase + writer * 1000 + j % 1000, 5);
    const KitResult& added = s.kit.command("I\\1\\" + mine);
    if (added.status) return 4;
    churn.emplace_back(added.record, mine);
    if (churn.size() > 40) {
      const auto& [record, key] = churn.front();
      if (s.kit.command("D\\" + std::to_string(record) + "\\Y\\1\\" + key).status) return 5;
      churn.pop_front();
    }
    platform::SleepMicros(2000);
  }
  std::vector<int64_t>& waits = s.network.waits;
  std::sort(waits.begin(), waits.end(), std::greater<>());
  shared->requests[writer] = waits.size();
  for (size_t i = 0; i < kWaitsKept; ++i) shared->longest_us[writer][i] = i < waits.size() ? waits[i] : 0;
  return 0;
}

// The ticket index with the stable tickets, and the customer index.
void MakeIndexes(const ShopDirectory& dir) {
  KitStation s(dir, 30);
  ASSERT_EQ(s.kit.command("C\\C:TICKETS.IDX\\17\\1\\A\\1").status, 0);
  for (int t = 1; t <= kStable; ++t) ASSERT_EQ(s.kit.command("B\\1\\" + TicketKey(t, 0)).record, static_cast<uint32_t>(t));
  ASSERT_EQ(s.kit.command("C\\C:CUSTS.IDX\\10\\1\\A\\2").status, 0);
  for (int c = 1; c <= kCustomers; ++c) ASSERT_EQ(s.kit.command("B\\2\\" + CustomerKey(c)).status, 0);
}

// A report station: its program with the ticket index in slot 2, the
// customer index in slot 1, both in lock mode 2.
struct ReportStation : shop::testing::HostStation {
  explicit ReportStation(const ShopDirectory& dir) : shop::testing::HostStation(dir.path(), 31) {
    for (const char* text : {"Y\\2", "O\\C:TICKETS.IDX\\2", "O\\C:CUSTS.IDX\\1"}) send(text);
  }
  void send(const std::string& text) {
    p.index.IndexCommandText = text;
    storage::ExecuteIndexCommand(p);
    EXPECT_EQ(p.index.IndexStatus, 0) << text;
  }
};

// The missing-tickets report's walk: key 1 from its first entry, each next
// from the last one's key and record. The stable tickets seen, in order: a
// ticket whose department a writer raised while the walk stood on it (the
// entry moves up past the walk) comes once more right after.
std::vector<int> WalkStable(Program& p) {
  LockBatch batch(p, {kTicketSlot});
  std::vector<int> seen;
  batch.step();
  storage::IndexKeyNumberCommand(p, "F", "1", std::to_string(kTicketSlot));
  while (p.index.IndexStatus == 0) {
    storage::GetIndexKey(p, 1, 8);
    const int ticket = std::stoi(p.index.IndexKeyValue.substr(1, 6));
    if (ticket <= kStable) seen.push_back(ticket);
    const std::string key = p.index.IndexKeyValue;
    batch.step();
    p.index.IndexKeyNumber = "1";
    storage::IndexEntryCommand(p, "A", kTicketSlot, key);
  }
  return seen;
}

// The discrepancy report's lookups, counted as in department 0: the
// tickets found neither there nor under another department.
int LookUpStable(Program& p) {
  LockBatch batch(p, {kTicketSlot});
  int unfiled = 0;
  for (int t = 1; t <= kStable; ++t) {
    batch.step();
    const PhysicalRecord counted{"A1", frame::RightJustified(std::to_string(t), 6), "0"};
    bool failed = false;
    if (!TicketOnFile(p, counted, failed) && !failed && FiledDepartment(p, counted, failed).empty()) ++unfiled;
    if (failed) return -1;
  }
  return unfiled;
}

// The inactivity report's walk: the customers in order, each one's ticket
// searched by a generic search; the customers walked and those without one.
std::pair<int, int> WalkCustomers(Program& p) {
  LockBatch batch(p, {kCustomerSlot, kTicketSlot});
  int walked = 0, without = 0;
  batch.step();
  storage::IndexKeyNumberCommand(p, "F", "1", std::to_string(kCustomerSlot));
  while (p.index.IndexStatus == 0) {
    storage::GetIndexKey(p, 1, 6);
    const std::string key = p.index.IndexKeyValue;
    const int16_t record = p.index.IndexRecordNumber;
    ++walked;
    bool failed = false;
    const int customer = std::stoi(key.substr(1));
    const PhysicalRecord counted{"", frame::RightJustified(std::to_string(customer), 6), ""};
    if (FiledDepartment(p, counted, failed).empty()) ++without;
    batch.step();
    p.index.IndexKeyNumber = "1";
    p.index.IndexRecordNumber = record;
    storage::IndexEntryCommand(p, "A", kCustomerSlot, key);
  }
  return {walked, without};
}

std::vector<int> AllStable() {
  std::vector<int> all(kStable);
  for (int t = 1; t <= kStable; ++t) all[static_cast<size_t>(t - 1)] = t;
  return all;
}

TEST(BatchedReportsTest, ReportsSeeWhatTheIndexHeldWhileWritersWaitLittle) {
  ShopDirectory dir;
  MakeIndexes(dir);
  auto* shared = static_cast<Shared*>(
      ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(shared, MAP_FAILED);
  new (shared) Shared();
  const std::vector<pid_t> writers = ForkStations(kWriters, [&](int w) { return Write(dir, w, shared); });
  {
    ReportStation report(dir);
    const int64_t start = platform::SteadyMicros();
    for (int round = 0; round < 3 || platform::SteadyMicros() - start < 400000; ++round) {
      SCOPED_TRACE(round);
      std::vector<int> seen = WalkStable(report.p);
      seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
      EXPECT_EQ(seen, AllStable());
      EXPECT_EQ(LookUpStable(report.p), 0);
      EXPECT_EQ(WalkCustomers(report.p), std::make_pair(kCustomers, 0));
      EXPECT_TRUE(report.p.net.logged_records.empty());
    }
  }
  shared->stop = true;
  EXPECT_EQ(storage::testing::FailedChildren(writers), 0);

  // The longest waits of all writers: the 99.9th percentile under 10 ms (a
  // report holding the lock for a whole walk, tens of ms on this index, would
  // make one wait in twenty that long); the longest of all under 50 ms, as a
  // loaded machine may leave a station that holds the lock unscheduled for a
  // few milliseconds.
  std::vector<int64_t> longest;
  uint64_t requests = 0;
  for (int w = 1; w <= kWriters; ++w) {
    requests += shared->requests[w];
    longest.insert(longest.end(), shared->longest_us[w], shared->longest_us[w] + kWaitsKept);
  }
  std::sort(longest.begin(), longest.end(), std::greater<>());
  const size_t tail = static_cast<size_t>(requests / 1000);
  ASSERT_GT(requests, 2000u);
  ASSERT_LT(tail, longest.size());
  std::printf("lock requests %llu, longest wait %lld us, 99.9th percentile %lld us\n",
              static_cast<unsigned long long>(requests), static_cast<long long>(longest[0]),
              static_cast<long long>(longest[tail]));
  if (kWaitsBounded) {
    EXPECT_LT(longest[tail], 10000);
    EXPECT_LT(longest[0], 50000);
  }
  KitStation checker(dir, 32);
  EXPECT_TRUE(storage::CheckIndex(checker.files, "C:TICKETS.IDX").empty());
  ::munmap(shared, sizeof(Shared));
}

// Ends a child the test left running.
struct KillOnExit {
  pid_t pid;
  ~KillOnExit() {
    if (::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
  }
};

// A station killed while its batch holds the lock: the lock is free at once
// for another station, which mode 3 shows (refused while it is held).
TEST(BatchedReportsTest, AStationKilledMidBatchFreesTheLock) {
  ShopDirectory dir;
  MakeIndexes(dir);
  KitStation other(dir, 2);
  ASSERT_TRUE(other.open("C:TICKETS.IDX", 3));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    shop::testing::ArmChildWatchdog();
    ReportStation report(dir);
    LockBatch batch(report.p, {kTicketSlot});
    batch.step();
    report.send("F\\1\\2");
    (void)!::write(ready[1], "r", 1);
    ::pause();
    ::_exit(0);
  }
  const KillOnExit guard{child};
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(other.kit.command("F\\1\\1").status, storage::kLockRefused);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(other.kit.command("F\\1\\1").status, 0);
  EXPECT_EQ(other.kit.command("I\\1\\" + TicketKey(kChurnBase, 1)).status, 0);
}

// shopdata reindex builds the index beside it and renames it over; a walk
// between two batches goes on in the new files from the next batch on.
TEST(BatchedReportsTest, AnIndexReplacedBetweenBatchesIsFollowed) {
  ShopDirectory dir;
  MakeIndexes(dir);
  ReportStation report(dir);
  LockBatch batch(report.p, {kTicketSlot});
  batch.step();
  report.send("F\\1\\2");
  EXPECT_EQ(report.p.index.IndexRecordNumber, 1);
  batch.close();

  KitStation rebuild(dir, 2);
  storage::format::IndexNames names;
  ASSERT_TRUE(storage::format::ParseIndexNames("C:TICKETS.IDX", 'C', &names));
  ASSERT_EQ(rebuild.kit.command("C\\" + storage::RebuildNames(names).nodeFile() + "\\17\\1\\A\\1").status, 0);
  ASSERT_EQ(rebuild.kit.command("B\\1\\" + TicketKey(kStable + 1, 0)).status, 0);
  ASSERT_EQ(rebuild.kit.command("K\\1").status, 0);
  ASSERT_TRUE(storage::SwapInRebuilt(rebuild.files, names).ok());

  batch.step();
  report.send("F\\1\\2");
  storage::GetIndexKey(report.p, 1, 8);
  EXPECT_EQ(report.p.index.IndexKeyValue, TicketKey(kStable + 1, 0));
  EXPECT_EQ(report.p.index.IndexRecordNumber, 1);
  report.p.index.IndexRecordNumber = 1;
  report.p.index.IndexKeyNumber = "1";
  storage::IndexEntryCommand(report.p, "A", kTicketSlot, report.p.index.IndexKeyValue);
  EXPECT_EQ(report.p.index.IndexStatus, storage::kAboveLast);
}

}  // namespace
}  // namespace shop::physcnt
