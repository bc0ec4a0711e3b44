#pragma once
// Stations as real processes: a temporary shop directory with its lock file,
// a station built on host files and the lock file, and children forked to
// play stations.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "app/program.h"
#include "storage/index_kit.h"
#include "storage/kit_network.h"
#include "tests/support/child_watchdog.h"
#include "tests/support/host_station.h"

namespace shop::storage::testing {

class ShopDirectory {
 public:
  ShopDirectory() {
    char pattern[] = "/tmp/shop_net_XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~ShopDirectory() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string lockFile() const { return path_ + "/SHOP.LCK"; }

 private:
  std::string path_;
};

// Puts a station's devices into its program.
inline void WireStation(Program& p, platform::Environment& env, platform::FileSystem& files, platform::Clock& clock,
                        platform::Console& console, platform::LockService& locks) {
  p.os.env = &env;
  p.os.files = &files;
  p.os.clock = &clock;
  p.os.console = &console;
  p.os.locks = &locks;
}

// One station of the directory (see tests/support/host_station.h).
struct HostStation : shop::testing::HostStation {
  HostStation(const ShopDirectory& dir, int connection) : shop::testing::HostStation(dir.path(), connection) {}
};

// A station with an index kit of its own, whose network calls go through the
// station's lock file.
struct KitStation : shop::testing::HostStation {
  KitStation(const std::string& dir, int connection)
      : shop::testing::HostStation(dir, connection), network(p), kit(files, &network) {}
  KitStation(const ShopDirectory& dir, int connection) : KitStation(dir.path(), connection) {}
  // The lock mode, then the index in slot 1; false when either fails.
  bool open(const std::string& index, int mode = 2) {
    return kit.command("Y\\" + std::to_string(mode)).status == 0 && kit.command("O\\" + index + "\\1").status == 0;
  }
  StationKitNetwork network;
  IndexKit kit;
};

// Forks one child per station number 1 to count; once all are forked they
// start together, each runs body(station) and exits with its result.
// Returns the children's pids.
inline std::vector<pid_t> ForkStations(int count, const std::function<int(int)>& body) {
  int gate[2];
  EXPECT_EQ(::pipe(gate), 0);
  std::vector<pid_t> pids;
  for (int station = 1; station <= count; ++station) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      shop::testing::ArmChildWatchdog();
      ::close(gate[1]);
      char c;
      while (::read(gate[0], &c, 1) > 0) {
      }
      ::_exit(body(station));
    }
    pids.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);  // the children's reads end: all start
  return pids;
}

// Waits for the children; the number that did not exit with 0.
inline int FailedChildren(const std::vector<pid_t>& pids) {
  int failed = 0;
  for (pid_t pid : pids) {
    int wstatus = 0;
    if (::waitpid(pid, &wstatus, 0) != pid || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) ++failed;
  }
  return failed;
}

// An index entry: its key text and record number.
using KitEntry = std::tuple<std::string, uint32_t>;

// Every entry of key number k of the index in slot 1, walked with F and N.
inline std::set<KitEntry> WalkKeyNumber(IndexKit& kit, int k) {
  std::set<KitEntry> entries;
  KitResult r = kit.command("F\\" + std::to_string(k) + "\\1");
  while (r.status == 0) {
    entries.emplace(r.keyText(), r.record);
    r = kit.command("N\\1");
  }
  return entries;
}

}  // namespace shop::storage::testing
