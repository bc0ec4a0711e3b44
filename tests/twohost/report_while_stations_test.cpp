// A report on host 2 walks the ticket index and reads every ticket while 10
// stations on host 1 insert and delete tickets of their own: every ticket
// that was there before and nobody touched is reported once, in order, with
// its own record; the index is sound afterwards. The longest any station
// waited for one command is shown.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/setup_files.h"
#include "app/ticket_record.h"
#include "platform/text.h"
#include "storage/index_check.h"
#include "storage/keyed_access.h"
#include "tests/network/station_fixture.h"
#include "tests/support/host_station.h"
#include "tests/support/shell_run.h"
#include "tests/twohost/two_host_fixture.h"

namespace shop::app {
namespace {

using Clock = std::chrono::steady_clock;
using shop::testing::HostStation;
using shop::testing::TwoHostTest;

constexpr int kStations = 10;
constexpr int kTickets = 250;  // made, some deleted, before the stations start
constexpr auto kBetweenTickets = std::chrono::milliseconds(20);  // a station's pace

struct Shared {
  std::atomic<bool> stop{false};
  std::atomic<int> inserted{0};
  double longest_ms[kStations + 1] = {};
};

std::string StationTicket(int station, int j) { return std::to_string(900000 + station * 5000 + j % 5000); }

// Runs the index command of the keys; its time counts towards the longest wait.
bool Timed(Program& p, const char* letter, Shared& shared, int station) {
  const Clock::time_point start = Clock::now();
  storage::IndexKeyCommand(p, letter, kTicketLogicalFile, TicketIndexKeys(p));
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  shared.longest_ms[station] = std::max(shared.longest_ms[station], ms);
  return p.index.IndexStatus == storage::kDone;
}

// Files tickets of its own (indexed, then the record written) and deletes
// every other one again, until told to stop.
int ChangeTickets(const std::string& dir, int station, Shared& shared) {
  HostStation s(dir, station);
  Program& p = s.p;
  LoadFileDirectory(p);
  OpenTicketFile(p);
  if (p.index.IndexStatus != 0) return 2;
  for (int j = 0; !shared.stop.load(); ++j) {
    ClearTicket(p);
    p.records.TicketRecord.record_status = 1;
    p.records.TicketRecord.ticket_number = StationTicket(station, j);
    p.records.TicketRecord.customer_name = "STATION" + std::to_string(station);
    if (!Timed(p, "I", shared, station)) return 3;
    const int16_t record = p.index.IndexRecordNumber;
    if (!WriteTicket(p, record).ok()) return 4;
    ++shared.inserted;
    if (j % 2 == 1) {
      p.index.IndexRecordNumber = record;
      if (!Timed(p, "D", shared, station)) return 5;
    }
    std::this_thread::sleep_for(kBetweenTickets);
  }
  storage::CloseIndexedFile(p, kTicketLogicalFile);
  return 0;
}

struct Walked {
  std::vector<std::string> tickets;  // in key order, up to the stations' first
  std::vector<std::string> wrong;    // entries whose record is another ticket
};

// The ticket index's key 1 in order, each entry's record read.
Walked WalkTickets(const std::string& dir) {
  HostStation s(dir, 20);
  Program& p = s.p;
  LoadFileDirectory(p);
  OpenTicketFile(p);
  Walked walked;
  EXPECT_EQ(p.index.IndexStatus, 0);
  for (storage::IndexKeyNumberCommand(p, "F", "1", std::to_string(kTicketLogicalFile));
       p.index.IndexStatus == storage::kDone; storage::IndexFileCommand(p, "N", kTicketLogicalFile)) {
    storage::GetIndexKey(p, 2, 6);
    const std::string key = text::TrimBlanks(p.index.IndexKeyValue);
    if (key.size() == 6 && key[0] == '9') break;  // the stations' tickets, after all others
    EXPECT_TRUE(ReadTicket(p, p.index.IndexRecordNumber));
    walked.tickets.push_back(key);
    if (text::TrimBlanks(p.records.TicketRecord.ticket_number) != key) walked.wrong.push_back(key);
  }
  EXPECT_TRUE(p.index.IndexStatus == storage::kDone || p.index.IndexStatus == storage::kAboveLast)
      << "the walk ended on status " << p.index.IndexStatus;
  storage::CloseIndexedFile(p, kTicketLogicalFile);
  return walked;
}

TEST_F(TwoHostTest, AReportOnOneHostIsWholeWhileTenStationsOnTheOtherChangeTickets) {
  const std::string made = "SHOP_CLOCK='2026-03-15 10:00' '" SHOP_BIN_DIR "/shopdata' demo '" + dir(0) +
                           "/shop' --tickets " + std::to_string(kTickets) + " --customers 50 --stations 20";
  ASSERT_EQ(shop::testing::RunShell(made + " > /dev/null").exit_code, 0);
  const Walked before = WalkTickets(dir(1) + "/shop");
  const shop::testing::ShellResult dump = shop::testing::RunShell("'" SHOP_BIN_DIR "/shopdata' dump '" + dir(0) + "/shop' tickets");
  ASSERT_EQ(dump.exit_code, 0);
  ASSERT_EQ(before.tickets.size() + 1, static_cast<size_t>(std::count(dump.out.begin(), dump.out.end(), '\n')))
      << "the walk beside the live records of the dump (and its header line)";

  auto* shared = new (::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)) Shared();
  const std::vector<pid_t> pids = storage::testing::ForkStations(kStations, [&](int station) {
    enterHost(0);
    return ChangeTickets(dir(0) + "/shop", station, *shared);
  });
  while (shared->inserted.load() < kStations) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const Walked during = WalkTickets(dir(1) + "/shop");
  const int inserted_during = shared->inserted.load();
  shared->stop.store(true);
  EXPECT_EQ(storage::testing::FailedChildren(pids), 0);

  EXPECT_EQ(during.tickets, before.tickets);
  EXPECT_EQ(during.wrong, std::vector<std::string>{});
  EXPECT_GT(inserted_during, kStations) << "the stations stood still while the report ran";
  HostStation checker(dir(0) + "/shop", 21);
  EXPECT_EQ(storage::CheckIndex(checker.files, "C:TICKETS.IDX"), std::vector<std::string>{});
  double longest = 0;
  for (int station = 1; station <= kStations; ++station) longest = std::max(longest, shared->longest_ms[station]);
  std::printf("%d tickets filed by %d stations during the report; longest wait of one command %.1f ms\n",
              shared->inserted.load(), kStations, longest);
  ::munmap(shared, sizeof(Shared));
}

}  // namespace
}  // namespace shop::app
