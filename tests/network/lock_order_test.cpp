// Two stations that ask for overlapping sets of names, listed in opposite
// orders, over and over: taken in the order they are listed, each would
// soon hold one name the other waits for. The parent is their watchdog.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "platform/locks.h"
#include "station_fixture.h"

namespace shop::platform {
namespace {

using storage::testing::ForkStations;
using storage::testing::ShopDirectory;

constexpr int kRounds = 2000;
// Far beyond what the rounds take; only a deadlock reaches it.
constexpr auto kDeadlockBound = std::chrono::seconds(30);

// The rounds each station has finished, in memory shared with the parent.
struct Progress {
  std::atomic<int> rounds[2];
};

Progress* SharedProgress() {
  void* memory = ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : new (memory) Progress();
}

// Takes the set, waiting, and lets it go again, kRounds times.
int TakeAndRelease(const std::string& lock_file, int station, const std::vector<std::string>& names,
                   Progress* progress) {
  FileLockService locks(lock_file, station, "");
  for (int round = 0; round < kRounds; ++round) {
    bool granted = false;
    if (!locks.lockSet(names, true, &granted).ok() || !granted) return 1;
    for (const std::string& name : names)
      if (!locks.unlock(name).ok()) return 2;
    progress->rounds[station - 1].fetch_add(1);
  }
  return 0;
}

// Waits for the children until the bound; those still running then are
// killed. True when all ended in time with 0.
bool AllEndWellWithin(std::vector<pid_t> pids, std::chrono::steady_clock::duration bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  bool all_well = true;
  while (!pids.empty() && std::chrono::steady_clock::now() < deadline) {
    std::erase_if(pids, [&](pid_t pid) {
      int wstatus = 0;
      if (::waitpid(pid, &wstatus, WNOHANG) != pid) return false;
      if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) all_well = false;
      return true;
    });
    if (!pids.empty()) ::poll(nullptr, 0, 10);
  }
  for (pid_t pid : pids) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return all_well && pids.empty();
}

TEST(LockOrderTest, StationsTakingOverlappingSetsInOppositeOrdersNeverDeadlock) {
  ShopDirectory dir;
  Progress* progress = SharedProgress();
  ASSERT_NE(progress, nullptr);
  // Both sets hold the set-up file's name and the customer index's, in
  // opposite orders.
  const std::vector<std::string> lists[] = {
      {"CTICKETS IDX0000", "CKR1     MAS0000", "CCUSTOMERIDX0000"},
      {"CPARAMS  DAT0000", "CCUSTOMERIDX0000", "CKR1     MAS0000"},
  };
  const auto pids = ForkStations(2, [&](int station) {
    return TakeAndRelease(dir.lockFile(), station, lists[station - 1], progress);
  });
  EXPECT_TRUE(AllEndWellWithin(pids, kDeadlockBound))
      << "deadlock or failure: station 1 finished " << progress->rounds[0].load() << " and station 2 "
      << progress->rounds[1].load() << " of " << kRounds << " rounds";
  EXPECT_EQ(progress->rounds[0].load(), kRounds);
  EXPECT_EQ(progress->rounds[1].load(), kRounds);
  ::munmap(progress, sizeof(Progress));
}

}  // namespace
}  // namespace shop::platform
