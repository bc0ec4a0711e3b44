// Twenty stations working on one index at once through the kit in lock mode
// 2, each command under the index's network lock.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <set>
#include <tuple>

#include "station_fixture.h"
#include "storage/index_check.h"
#include "storage/index_kit.h"

namespace shop::storage {
namespace {

using testing::FailedChildren;
using testing::ForkStations;
using testing::HostStation;
using testing::KitStation;
using testing::ShopDirectory;

constexpr int kStations = 20;
constexpr int kInserts = 24;

// The three keys of insert j of a station: a ticket of 8 characters, a
// 17-character key, and the station's customer of 11 characters, shared by
// all its tickets.
struct Keys {
  std::string ticket, location, customer;
};
Keys KeysOf(int station, int j) {
  char ticket[16], location[24], customer[16];
  std::snprintf(ticket, sizeof ticket, "T%02d%05d", station, j);
  std::snprintf(location, sizeof location, "L%03d-%02d-%09d", j % 7, station, j);
  std::snprintf(customer, sizeof customer, "CUSTOMER%03d", station);
  return {ticket, location, customer};
}
std::string Joined(const Keys& k) { return k.ticket + "\\" + k.location + "\\" + k.customer; }

// What each station left in the index: the record number of insert j, or 0
// when it deleted it again.
struct Outcome {
  uint32_t record[kStations + 1][kInserts];
};

// Inserts its tickets, searches each one back, deletes every third, and
// looks at the other stations' customers meanwhile.
int WorkOnIndex(const ShopDirectory& dir, int station, Outcome* outcome) {
  KitStation s(dir, station);
  IndexKit& kit = s.kit;
  if (!s.open("C:TICKETS.IDX")) return 2;
  for (int j = 0; j < kInserts; ++j) {
    const Keys keys = KeysOf(station, j);
    const KitResult inserted = kit.command("I\\1\\" + Joined(keys));
    if (inserted.status != kDone) return 3;
    outcome->record[station][j] = inserted.record;
    const KitResult found = kit.command("S\\1\\1\\" + keys.ticket);
    if (found.status != kDone || found.record != inserted.record) return 4;
    const KitResult other = kit.command("G\\3\\1\\CUSTOMER");
    if (other.status != kDone) return 5;
    if (j % 3 == 1) {
      const KitResult deleted = kit.command("D\\" + std::to_string(inserted.record) + "\\Y\\1\\" + Joined(keys));
      if (deleted.status != kDone) return 6;
      outcome->record[station][j] = 0;
    }
  }
  return kit.command("K\\1").status == kDone ? 0 : 7;
}

using Entry = testing::KitEntry;

TEST(KitProcessTest, TwentyStationsShareOneIndexInLockModeTwo) {
  ShopDirectory dir;
  {
    HostStation s(dir, 0);
    IndexKit kit(s.files, nullptr);
    ASSERT_EQ(kit.command("C\\C:TICKETS.IDX\\17\\3\\A\\1").status, kDone);
  }
  auto* outcome = new (::mmap(nullptr, sizeof(Outcome), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))
      Outcome();
  EXPECT_EQ(FailedChildren(ForkStations(kStations, [&](int station) { return WorkOnIndex(dir, station, outcome); })),
            0);

  HostStation s(dir, 0);
  EXPECT_EQ(CheckIndex(s.files, "C:TICKETS.IDX"), std::vector<std::string>{});
  std::set<Entry> expected[4];
  std::set<uint32_t> records;
  for (int station = 1; station <= kStations; ++station) {
    for (int j = 0; j < kInserts; ++j) {
      const uint32_t record = outcome->record[station][j];
      if (record == 0) continue;
      EXPECT_TRUE(records.insert(record).second) << "record " << record << " handed out twice";
      const Keys keys = KeysOf(station, j);
      expected[1].emplace(keys.ticket, record);
      expected[2].emplace(keys.location, record);
      expected[3].emplace(keys.customer, record);
    }
  }
  IndexKit kit(s.files, nullptr);
  ASSERT_EQ(kit.command("O\\C:TICKETS.IDX\\1").status, kDone);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(testing::WalkKeyNumber(kit, k), expected[k]) << "key number " << k;
  const uint32_t issued = kit.command("T\\1").record, freed = kit.command("U\\1").record;
  EXPECT_EQ(issued - freed, records.size());
}

}  // namespace
}  // namespace shop::storage
