// The lock file removed or replaced while stations run: a station moves to
// the file now there at its next lock, so locking never silently stops.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/locks.h"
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

// The request is made without waiting. A refusal comes back as an ok status with granted false, so
// the status check catches only a call that went wrong, and the result says whether the name was
// free.
bool Take(platform::LockService& locks, const std::string& name) {
  bool granted = false;
  EXPECT_TRUE(locks.lockSet({name}, false, &granted).ok());
  return granted;
}

TEST(LockFileMoveTest, AStationMovesToTheFileNowThere) {
  const struct {
    const char* what;
    // The lambdas capture nothing, so they convert to this plain function pointer.
    void (*change)(const std::string& path);
  } cases[] = {
      {"removed", [](const std::string& path) { std::filesystem::remove(path); }},
      {"replaced", [](const std::string& path) {
         // The stream is a temporary and closes at the end of this statement. The rename then puts
         // a different file under the path in one step, while a descriptor opened earlier still
         // refers to the old file.
         std::ofstream(path + ".new") << "x";
         std::filesystem::rename(path + ".new", path);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShopDirectory dir;
    platform::FileLockService old_station(dir.lockFile(), 1, "");
    // One lock and unlock makes the old station work on the original file first, and leaves it
    // holding nothing when that file goes.
    ASSERT_TRUE(Take(old_station, "INDEX"));
    ASSERT_TRUE(old_station.unlock("INDEX").ok());
    c.change(dir.lockFile());
    platform::FileLockService new_station(dir.lockFile(), 2, "");
    ASSERT_TRUE(Take(new_station, "INDEX"));
    // Were the old station still locking on the file that lost its name, it would be granted INDEX
    // here, and both stations would hold it at once.
    EXPECT_FALSE(Take(old_station, "INDEX")) << "the old station meets the new one's lock";
    ASSERT_TRUE(new_station.unlock("INDEX").ok());
    // The same is checked the other way round: now the old station holds the name and the new one
    // is refused.
    EXPECT_TRUE(Take(old_station, "INDEX"));
    EXPECT_FALSE(Take(new_station, "INDEX"));
  }
}

// On a local disk the lock file is checked by its own link count, not by
// its path: with the shop directory renamed, a station goes on locking on
// the file it has, and meets a station that opens it by its new path.
TEST(LockFileMoveTest, AStationKeepsALockFileThatStillHasAName) {
  ShopDirectory dir;
  // The shop lies one level below the temporary directory, so it can be renamed and still be
  // removed with the rest at the end.
  const std::string before = dir.path() + "/shop", after = dir.path() + "/moved";
  std::filesystem::create_directory(before);
  platform::FileLockService old_station(before + "/SHOP.LCK", 1, "");
  ASSERT_TRUE(Take(old_station, "INDEX"));
  ASSERT_TRUE(old_station.unlock("INDEX").ok());
  std::filesystem::rename(before, after);
  platform::FileLockService new_station(after + "/SHOP.LCK", 2, "");
  ASSERT_TRUE(Take(new_station, "INDEX"));
  EXPECT_FALSE(Take(old_station, "INDEX")) << "the old station meets the new one's lock";
  ASSERT_TRUE(new_station.unlock("INDEX").ok());
  EXPECT_TRUE(Take(old_station, "INDEX"));
  EXPECT_FALSE(std::filesystem::exists(before)) << "nothing made at the old path";
}

TEST(LockFileMoveTest, AStationHoldingLocksCannotMoveAndSaysSo) {
  ShopDirectory dir;
  platform::FileLockService station(dir.lockFile(), 1, "");
  ASSERT_TRUE(Take(station, "FIRST"));
  std::filesystem::remove(dir.lockFile());
  // Starts true, so the check below shows that lockSet itself sets it to false.
  bool granted = true;
  // FIRST is locked on the removed file. Moving to another file would leave that lock where no
  // newcomer meets it, so the request ends in an error instead of a plain refusal.
  const platform::Status s = station.lockSet({"SECOND"}, false, &granted);
  EXPECT_FALSE(granted);
  EXPECT_EQ(s.message(), "the lock file " + dir.lockFile() + " was removed or replaced while this station held locks on it");
  EXPECT_FALSE(station.holds("SECOND"));
}

constexpr int kFirst = 10, kLater = 10, kInserts = 40;

// Lies in memory shared by all the children. Stations count from 1, so row 0 stays unused and the
// table has 21 rows. Each child writes only its own row, and the parent reads the rows after the
// children have ended, so only the counter is atomic.
struct Told {
  std::atomic<int> inserted{0};
  uint32_t record[kFirst + kLater + 1][kInserts];
};

// Station 3 with j 7 gives "S03K0007". The station number is part of the key, so no two stations
// insert the same one.
std::string KeyOf(int station, int j) {
  char key[16];
  std::snprintf(key, sizeof key, "S%02dK%04d", station, j);
  return key;
}

// Inserts its keys in lock mode 2, noting the record number each was given.
int Insert(const ShopDirectory& dir, int station, Told* told) {
  KitStation s(dir, station);
  IndexKit& kit = s.kit;
  if (!s.open("C:T.IDX")) return 2;
  for (int j = 0; j < kInserts; ++j) {
    const KitResult& r = kit.command("I\\1\\" + KeyOf(station, j));
    if (r.status != kDone) return 3;
    told->record[station][j] = r.record;
    told->inserted.fetch_add(1);
  }
  return 0;
}

TEST(LockFileMoveTest, TheLockFileRemovedWhileTenStationsRunAndTenMoreStart) {
  ShopDirectory dir;
  {
    // The block ends this station before the fork, so the children start without its open files.
    HostStation s(dir, 0);
    IndexKit kit(s.files, nullptr);
    ASSERT_EQ(kit.command("C\\C:T.IDX\\10\\1\\A\\1").status, kDone);
  }
  // Ordinary memory would be copied at the fork and the children's counts would never reach the
  // parent; a shared mapping made beforehand stays common to them all.
  auto* told = new (::mmap(nullptr, sizeof(Told), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)) Told();
  std::vector<pid_t> pids = ForkStations(kFirst, [&](int station) { return Insert(dir, station, told); });
  while (told->inserted.load() < kFirst * kInserts / 4) ::usleep(1000);
  // By now at least 100 of the first stations' 400 inserts are done, so the file goes after
  // locking on it has begun.
  std::filesystem::remove(dir.lockFile());
  // ForkStations numbers its children from 1 again; adding kFirst makes these stations 11 to 20,
  // with keys and rows of their own.
  const std::vector<pid_t> later =
      ForkStations(kLater, [&](int station) { return Insert(dir, kFirst + station, told); });
  pids.insert(pids.end(), later.begin(), later.end());
  EXPECT_EQ(FailedChildren(pids), 0);

  HostStation s(dir, 0);
  EXPECT_EQ(CheckIndex(s.files, "C:T.IDX"), std::vector<std::string>{});
  // What each station was told is compared with what the index holds, as pairs, so a lost key and
  // a key under another record number both show.
  std::set<std::pair<std::string, uint32_t>> want, have;
  for (int station = 1; station <= kFirst + kLater; ++station)
    for (int j = 0; j < kInserts; ++j) want.emplace(KeyOf(station, j), told->record[station][j]);
  IndexKit kit(s.files, nullptr);
  ASSERT_EQ(kit.command("O\\C:T.IDX\\1").status, kDone);
  for (KitResult r = kit.command("F\\1\\1"); r.status == kDone; r = kit.command("N\\1")) have.emplace(r.keyText(), r.record);
  EXPECT_EQ(have, want);
  // A set folds equal pairs into one, so the total is checked as well: 20 stations times 40
  // inserts is 800.
  EXPECT_EQ(kit.command("T\\1").record, static_cast<uint32_t>((kFirst + kLater) * kInserts));
}

}  // namespace
}  // namespace shop::storage
