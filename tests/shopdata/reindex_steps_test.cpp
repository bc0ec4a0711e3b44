// shopdata reindex stopped or slowed at each change it makes to the shop's
// files: a kill leaves the old ticket index or the new one, and a station
// that changes the index meanwhile waits (lock mode 3: is refused) and then
// lands in the new index; no program can start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "app/run_program.h"
#include "platform/fault_files.h"
#include "storage/index_check.h"
#include "storage/network.h"
#include "tests/network/station_fixture.h"
#include "tools/shopdata/shop_tool.h"

namespace shop {
namespace {

namespace fs = std::filesystem;
using storage::testing::KitStation;
using storage::testing::ShopDirectory;

using Files = std::map<std::string, std::string>;

Files ReadFiles(const std::string& dir) {
  Files files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename() == "SHOP.LCK") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

void WriteFiles(const std::string& dir, const Files& files) {
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename() != "SHOP.LCK" && !files.count(entry.path().filename().string())) fs::remove(entry);
  for (const auto& [name, bytes] : files) std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

// The ticket index's two files.
std::pair<std::string, std::string> TicketIndex(const std::string& dir) {
  const Files files = ReadFiles(dir);
  auto bytes = [&](const std::string& name) { return files.count(name) ? files.at(name) : std::string(); };
  return {bytes("TICKETS.IDX"), bytes("TICKETS.MAP")};
}

platform::MapEnvironment ToolSettings() {
  platform::MapEnvironment env;
  env.set("SHOP_CLOCK", "1996-07-15 10:00");
  return env;
}

// The ticket index rebuilt, with hook called before each change to the files.
void Reindex(const std::string& dir, std::function<void(uint64_t)> hook) {
  const platform::MapEnvironment env = ToolSettings();
  tools::ShopTool tool(env, dir, tools::Access::ReadWrite);
  platform::FaultyFileSystem faulty(tool.files());
  faulty.beforeEachChange(std::move(hook));
  tool.useFiles(faulty);
  tools::ReindexShop(tool, {"tickets"});
}

// Reindex in a child process; its wait status.
int ReindexInChild(const std::string& dir, const std::function<void(uint64_t)>& hook) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    try {
      Reindex(dir, hook);
    } catch (const tools::ToolError&) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  return wstatus;
}

class ReindexStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const platform::MapEnvironment env = ToolSettings();
    tools::ShopTool tool(env, dir.path(), tools::Access::ReadWrite);
    tools::ShopOptions options;
    options.tickets = 40;
    options.customers = 4;
    ASSERT_NO_THROW(tools::CreateDemoShop(tool, options));
    {
      // Records given numbers and freed again with no data written: the
      // rebuilt index's map differs from this one's.
      KitStation station(dir, 9);
      ASSERT_TRUE(station.open("C:TICKETS.IDX", 0));
      std::vector<std::pair<uint32_t, std::string>> gone;
      for (int i = 0; i < 30; ++i) {
        const std::string keys = "1GONE" + std::to_string(i) + "\\1A\\1B";
        const storage::KitResult& r = station.kit.command("I\\1\\" + keys);
        ASSERT_EQ(r.status, 0);
        gone.emplace_back(r.record, keys);
      }
      for (const auto& [record, keys] : gone)
        ASSERT_EQ(station.kit.command("D\\" + std::to_string(record) + "\\Y\\1\\" + keys).status, 0);
    }
    before = ReadFiles(dir.path());
    old_index = TicketIndex(dir.path());
    Reindex(dir.path(), [this](uint64_t n) { changes = n; });
    new_index = TicketIndex(dir.path());
    {
      KitStation reader(dir, 9);
      ASSERT_TRUE(reader.open("C:TICKETS.IDX", 0));
      highest = reader.kit.command("T\\1").record;
      next_record = reader.kit.command("Q\\1").record;
    }
    ASSERT_NE(old_index.first, new_index.first) << "the rebuilt node file differs from the old one";
    ASSERT_NE(old_index.second, new_index.second) << "the rebuilt map file differs from the old one";
    ASSERT_GT(changes, 4u);
    WriteFiles(dir.path(), before);
  }

  // The ticket index as the next station to open it finds it.
  std::pair<std::string, std::string> openedIndex() {
    KitStation station(dir, 9);
    EXPECT_TRUE(station.open("C:TICKETS.IDX", 0));
    EXPECT_EQ(station.kit.command("K\\1").status, 0);
    EXPECT_TRUE(storage::CheckIndex(station.files, "C:TICKETS.IDX").empty());
    return TicketIndex(dir.path());
  }

  ShopDirectory dir;
  Files before;
  std::pair<std::string, std::string> old_index, new_index;
  uint64_t changes = 0;
  uint32_t highest = 0, next_record = 0;  // of the rebuilt index
};

TEST_F(ReindexStepsTest, AKillAtEachChangeLeavesTheOldIndexOrTheNew) {
  int old_left = 0, new_left = 0;
  for (uint64_t n = 1; n <= changes; ++n) {
    SCOPED_TRACE("killed before change " + std::to_string(n) + " of " + std::to_string(changes));
    WriteFiles(dir.path(), before);
    const int wstatus = ReindexInChild(dir.path(), [n](uint64_t k) {
      if (k == n) ::raise(SIGKILL);
    });
    ASSERT_TRUE(WIFSIGNALED(wstatus));
    {
      // Before anyone opens it, the checker sees the index it is: at most
      // the one note that the swap waits to be finished.
      KitStation checker(dir, 9);
      const std::vector<std::string> problems = storage::CheckIndex(checker.files, "C:TICKETS.IDX");
      EXPECT_LE(problems.size(), 1u);
      for (const std::string& problem : problems) EXPECT_EQ(problem.find("a rebuild stopped"), 0u) << problem;
    }
    const auto found = openedIndex();
    EXPECT_TRUE(found == old_index || found == new_index);
    old_left += found == old_index;
    new_left += found == new_index;
    // A reindex run again makes the same new index.
    Reindex(dir.path(), [](uint64_t) {});
    EXPECT_EQ(TicketIndex(dir.path()), new_index);
  }
  EXPECT_GT(old_left, 0);
  EXPECT_GT(new_left, 0) << "a kill between the two renames leaves the new index";
}

// One pipe each way: the child says it has reached the change and waits
// until it is let go.
struct Gate {
  Gate() {
    EXPECT_EQ(::pipe(reached), 0);
    EXPECT_EQ(::pipe(release), 0);
  }
  ~Gate() {
    for (int fd : {reached[0], reached[1], release[0], release[1]}) ::close(fd);
  }
  void holdAt(uint64_t n, uint64_t k) const {
    if (k != n) return;
    char c = 1;
    if (::write(reached[1], &c, 1) != 1 || ::read(release[0], &c, 1) != 1) ::_exit(4);
  }
  bool waitReached() const {
    char c = 0;
    return ::read(reached[0], &c, 1) == 1;
  }
  void letGo() const {
    char c = 1;
    EXPECT_EQ(::write(release[1], &c, 1), 1);
  }
  int reached[2];
  int release[2];
};

const char kNewKeys[] = "I\\1\\1NEWKEY1\\1NEWKEY2\\1NEWKEY3";

TEST_F(ReindexStepsTest, AStationChangingTheIndexAtEachSlowedChangeWaitsAndLandsInTheNewIndex) {
  const int modes[] = {0, 1, 2, 3, 4};
  for (uint64_t n = 1; n <= changes; ++n) {
    const int mode = modes[n % 5];
    SCOPED_TRACE("lock mode " + std::to_string(mode) + ", reindex held before change " + std::to_string(n));
    WriteFiles(dir.path(), before);
    KitStation station(dir, 5);
    ASSERT_TRUE(station.open("C:TICKETS.IDX", mode));
    Gate gate;
    const pid_t pid = ::fork();
    if (pid == 0) {
      try {
        Reindex(dir.path(), [&](uint64_t k) { gate.holdAt(n, k); });
      } catch (const tools::ToolError&) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    ASSERT_TRUE(gate.waitReached());
    {
      // Meanwhile no program can start, and it can tell why.
      KitStation program(dir, 7);
      bool granted = true;
      ASSERT_TRUE(program.locks.lockSet({app::StationPresenceName(7)}, false, &granted).ok());
      EXPECT_FALSE(granted);
      EXPECT_TRUE(storage::ReindexRunning(program.p));
    }
    std::atomic<bool> done{false};
    storage::KitResult inserted;
    std::thread change([&] {
      inserted = station.kit.command(kNewKeys);
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(done.load(), mode == 3) << "only lock mode 3 is answered before the rebuild ends";
    gate.letGo();
    change.join();
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    EXPECT_FALSE(storage::ReindexRunning(station.p));
    KitStation reader(dir, 9);
    ASSERT_TRUE(reader.open("C:TICKETS.IDX", 0));
    EXPECT_TRUE(storage::CheckIndex(reader.files, "C:TICKETS.IDX").empty());
    if (mode == 3) {
      EXPECT_EQ(inserted.status, storage::kLockRefused);
      EXPECT_EQ(reader.kit.command("Q\\1").record, next_record);
      continue;
    }
    ASSERT_EQ(inserted.status, 0);
    EXPECT_EQ(inserted.record, next_record) << "the number the rebuilt index gives next";
    EXPECT_EQ(reader.kit.command("T\\1").record, std::max(highest, next_record));
    for (int k = 1; k <= 3; ++k) {
      const storage::KitResult& found =
          reader.kit.command("S\\" + std::to_string(k) + "\\1\\1NEWKEY" + std::to_string(k));
      EXPECT_EQ(found.status, 0) << "key " << k;
      EXPECT_EQ(found.record, inserted.record) << "key " << k;
    }
  }
}

}  // namespace
}  // namespace shop
