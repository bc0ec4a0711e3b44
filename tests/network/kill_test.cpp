// Stations killed with SIGKILL at random points of their changes, in lock
// mode 2, while another station goes on: no entry that a finished command
// wrote is ever lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <random>

#include "station_fixture.h"
#include "storage/index_check.h"
#include "storage/index_kit.h"

namespace shop::storage {
namespace {

using testing::ForkStations;
using testing::HostStation;
using testing::KitStation;
using testing::ShopDirectory;

constexpr int kCommands = 600;

// What one station was told: the record of its insert j once it finished,
// and whether a delete of it was begun.
struct Station {
  std::atomic<uint32_t> record[kCommands];
  std::atomic<bool> deleting[kCommands];
};
struct Told {
  Station station[3];  // 1: killed, 2: goes on
};

std::string KeysOf(int station, int j) {
  char keys[40];
  std::snprintf(keys, sizeof keys, "S%dK%05d\\CUST%d", station, j, j % 5);
  return keys;
}

// Inserts, and deletes every fourth of its inserts again.
int Work(const ShopDirectory& dir, int station, Station* told) {
  KitStation s(dir, station);
  IndexKit& kit = s.kit;
  if (!s.open("C:T.IDX")) return 2;
  for (int j = 0; j < kCommands; ++j) {
    const KitResult& r = kit.command("I\\1\\" + KeysOf(station, j));
    if (r.status != kDone) return 3;
    told->record[j] = r.record;
    if (j % 4 == 3) {
      const int victim = j - 2;
      told->deleting[victim] = true;
      if (kit.command("D\\" + std::to_string(told->record[victim]) + "\\Y\\1\\" + KeysOf(station, victim)).status)
        return 4;
      told->record[victim] = 0;
    }
  }
  return 0;
}

// Finished inserts whose entries are not found under their records.
int LostEntries(platform::FileSystem& files, const Told& told) {
  IndexKit kit(files, nullptr);
  if (kit.command("O\\C:T.IDX\\1").status != kDone) return kCommands;
  int lost = 0;
  for (int station = 1; station <= 2; ++station) {
    for (int j = 0; j < kCommands; ++j) {
      const uint32_t record = told.station[station].record[j];
      if (record == 0 || told.station[station].deleting[j]) continue;
      const std::string keys = KeysOf(station, j);
      const KitResult& r = kit.command("S\\1\\1\\" + keys.substr(0, keys.find('\\')));
      if (r.status != kDone || r.record != record) ++lost;
    }
  }
  return lost;
}

TEST(KillTest, AKilledStationLosesNoFinishedEntry) {
  constexpr int kTrials = 300;
  std::mt19937 random(8);
  int clean = 0, named = 0, lost_trials = 0, killed = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    ShopDirectory dir;
    {
      HostStation s(dir, 0);
      IndexKit kit(s.files, nullptr);
      ASSERT_EQ(kit.command("C\\C:T.IDX\\10\\2\\A\\1").status, kDone);
    }
    auto* told = new (::mmap(nullptr, sizeof(Told), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)) Told();
    const std::vector<pid_t> pids =
        ForkStations(2, [&](int station) { return Work(dir, station, &told->station[station]); });
    ::usleep(200 + random() % 20000);
    ::kill(pids[0], SIGKILL);
    int wstatus = 0;
    ::waitpid(pids[0], &wstatus, 0);
    if (WIFSIGNALED(wstatus)) ++killed;
    ::waitpid(pids[1], &wstatus, 0);
    const bool went_on = WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;

    HostStation s(dir, 0);
    const int lost = LostEntries(s.files, *told);
    const bool sound = CheckIndex(s.files, "C:T.IDX").empty();
    if (lost) ++lost_trials;
    else if (sound) ++clean;
    else ++named;
    // A command of the other station may meet what the kill left half
    // written; it then stops, and the checker must name the damage.
    EXPECT_TRUE(went_on || (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) >= 3 && !sound))
        << "the station that goes on, trial " << trial << ", wait status " << wstatus;
    EXPECT_EQ(lost, 0) << "trial " << trial;
    ::munmap(told, sizeof(Told));
  }
  std::printf("%d trials, %d killed at work: %d clean, %d damaged and named, %d with entries lost\n", kTrials, killed,
              clean, named, lost_trials);
  EXPECT_GT(killed, kTrials / 2) << "most kills land while the station works";
}

}  // namespace
}  // namespace shop::storage
