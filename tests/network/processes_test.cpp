// Logical-record locks between real processes, each its own station on the
// one lock file.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <sched.h>

#include "station_fixture.h"
#include "storage/network.h"

namespace shop::storage {
namespace {

using testing::FailedChildren;
using testing::ForkStations;
using testing::HostStation;
using testing::ShopDirectory;

// Memory the forked stations share with the test.
template <typename T>
T* SharedMemory() {
  // Must be mapped before the fork: the children inherit the mapping itself, not a copy, so their
  // atomic counts meet in one place.
  void* memory = ::mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return new (memory) T();
}

// A one-byte signal from a child to the test. It is made before the fork so that both have its
// ends.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void send() { EXPECT_EQ(::write(fds[1], "!", 1), 1); }
  bool receive() {
    char c;
    return ::read(fds[0], &c, 1) == 1;
  }
  // Looks without waiting and leaves the byte in place, so a later receive still gets it.
  bool ready() {
    pollfd fd = {fds[0], POLLIN, 0};
    return ::poll(&fd, 1, 0) == 1;
  }
  int fds[2];
};

// The name stays logged after a refusal, so a caller can try again with LockRecordSet alone, as
// the tests below do.
int16_t Lock(Program& p, const std::string& name, int16_t mode) {
  (void)LogNamedRecord(p, name);
  return LockRecordSet(p, mode);
}

TEST(ProcessLockTest, TwentyStationsNeverShareAName) {
  struct Shared {
    std::atomic<int> inside{0}, overlaps{0}, passes{0};
  }* shared = SharedMemory<Shared>();
  ShopDirectory dir;
  constexpr int kRounds = 40;
  const auto pids = ForkStations(20, [&](int station) {
    HostStation s(dir, station);
    for (int round = 0; round < kRounds; ++round) {
      // Every other round asks without waiting first, as protocol 3 does.
      int16_t status = Lock(s.p, "COUNTER", static_cast<int16_t>(round % 2 == 0 ? 0 : 1));
      // A station refused at once asks again in the waiting mode, so each round ends with the lock
      // or the child fails.
      if (status != kNetDone) status = LockRecordSet(s.p, 1);
      if (status != kNetDone) return 1;
      // fetch_add gives the count before the addition; anything but 0 means another station is
      // inside at the same time.
      if (shared->inside.fetch_add(1) != 0) shared->overlaps.fetch_add(1);
      // Gives the other stations a chance to run while this one is inside, where a faulty lock
      // would show.
      sched_yield();
      shared->passes.fetch_add(1);
      // The count goes down before the lock is released; in the other order the next holder could
      // still see 1 and note an overlap that never was.
      shared->inside.fetch_sub(1);
      if (ClearNamedRecord(s.p, "COUNTER") != kNetDone) return 1;
    }
    return 0;
  });
  EXPECT_EQ(FailedChildren(pids), 0);
  EXPECT_EQ(shared->overlaps.load(), 0);
  EXPECT_EQ(shared->passes.load(), 20 * kRounds);
}

TEST(ProcessLockTest, AKilledStationsLockIsFreeAtOnce) {
  ShopDirectory dir;
  Pipe locked;
  const auto pids = ForkStations(1, [&](int station) {
    HostStation s(dir, station);
    if (Lock(s.p, "CTPHYSCALINV0000", 0) != kNetDone) return 1;
    locked.send();
    ::pause();
    return 0;
  });
  // Waits until the child has the lock, so the refusal below cannot come out wrong by asking too
  // early.
  ASSERT_TRUE(locked.receive());
  HostStation other(dir, 2);
  EXPECT_EQ(Lock(other.p, "CTPHYSCALINV0000", 0), kNetFailed) << "refused at once while the holder lives";

  ::kill(pids[0], SIGKILL);
  int wstatus = 0;
  ::waitpid(pids[0], &wstatus, 0);
  // The child is reaped before the next request, so its files are closed by then. Being ended by a
  // signal, it never reached any unlocking of its own.
  ASSERT_TRUE(WIFSIGNALED(wstatus));
  EXPECT_EQ(LockRecordSet(other.p, 0), kNetDone) << "the dead station's lock went with it";
}

// True when /proc/locks shows a process asleep on a lock of the file.
bool SomeoneSleepsOnLockOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // /proc/locks names a file by device and inode, as in 08:01:123, and marks a waiting request
  // with "->". The colon and the blank keep inode 123 from matching 4123 or 1234.
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  std::ifstream in("/proc/locks");
  for (std::string line; std::getline(in, line);)
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
  return false;
}

TEST(ProcessLockTest, AWaitingStationSleepsUntilTheNameIsFree) {
  ShopDirectory dir;
  HostStation holder(dir, 1);
  ASSERT_EQ(Lock(holder.p, "CKR1     MAS0000", 1), kNetDone);
  Pipe got;
  const auto pids = ForkStations(1, [&](int station) {
    // The parent is station 1, so the child takes number 2.
    HostStation s(dir, 1 + station);
    if (Lock(s.p, "CKR1     MAS0000", 1) != kNetDone) return 1;
    got.send();
    return 0;
  });

  bool asleep = false;
  // Up to 2000 looks, 5 ms apart, give the child about ten seconds to reach its wait.
  for (int poll = 0; poll < 2000 && !asleep; ++poll) {
    asleep = SomeoneSleepsOnLockOf(dir.lockFile());
    if (!asleep) ::usleep(5000);
  }
  EXPECT_TRUE(asleep) << "the waiter sleeps in the kernel's lock wait";
  ::usleep(300000);  // time a spinning waiter would burn
  EXPECT_FALSE(got.ready()) << "no lock while the holder keeps it";

  ClearRecordSet(holder.p);
  EXPECT_TRUE(got.receive());
  rusage usage{};
  int wstatus = 0;
  // wait4 reaps this child and gives the CPU time of it alone.
  ASSERT_EQ(::wait4(pids[0], &wstatus, 0, &usage), pids[0]);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  const double cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                        (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  // A waiter that kept asking in a loop would use up much of the 300 ms pause above; one asleep
  // uses next to nothing, so 100 ms divides the two.
  EXPECT_LT(cpu_ms, 100.0) << "the waiter's CPU time while it waited";
  EXPECT_EQ(Lock(holder.p, "CKR1     MAS0000", 0), kNetDone) << "the waiter let go when it ended";
}

}  // namespace
}  // namespace shop::storage
