// A station killed with SIGKILL before each change it makes while it voids a
// line or keeps the count: the shop's files hold the old state or the new
// one, never both or neither.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fault_files.h"
#include "programs/physcnt/count_history.h"
#include "tests/network/station_fixture.h"
#include "tests/physcnt/child_station.h"
#include "tests/physcnt/physcnt_fixture.h"
#include "tests/support/child_watchdog.h"
#include "tests/support/host_station.h"

namespace shop::physcnt {
namespace {

namespace fs = std::filesystem;
constexpr uint64_t kMostChanges = 200;

std::string HostBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Station 1 runs the keys from the main menu, killed before its change
// number kill_at; its wait status.
int RunKilled(const std::string& dir, const std::string& keys, uint64_t kill_at) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    shop::testing::ArmChildWatchdog();
    shop::testing::HostStation station(dir, 1);
    platform::FaultyFileSystem faulty(station.files);
    faulty.beforeEachChange([&](uint64_t change) {
      if (change == kill_at) ::raise(SIGKILL);
    });
    station.p.os.files = &faulty;
    station.console.type(keys, 0);
    int code = 3;
    try {
      app::RunStartUp(station.p, app::kPhyscntStartUp);
      RunPhysicals(station.p);
    } catch (const platform::KeyboardGone&) {
      code = 0;  // every key taken
    } catch (const ProgramExit& exit) {
      code = exit.code + 10;
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  return status;
}

bool Killed(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

// A shop of host files with tickets on file and a physical file of three
// lines, one of them on file.
class KillKeepTest : public testing::PhyscntTest {
 protected:
  KillKeepTest() {
    addTickets({{"1001", 0, "12", "ANDERSOALI", "10.50", "2.25"}, {"1002", 1, "B4"}});
    testing::WriteTwoStationShop(dir.path());
    for (const char* name : {"TICKETS.DAT", "TICKETS.IDX", "TICKETS.MAP"}) {
      const auto& b = files.bytes(name);
      testing::WriteShopFile(dir.path(), name, std::string(b.begin(), b.end()));
    }
    for (const PhysicalRecord& r : kLines) lines += EncodePhysicalRecord(r);
  }
  std::string physicalPath() const { return dir.path() + "/" + kPhysicalFileName; }
  // The shop as it was before the option.
  void reset() {
    fs::remove_all(dir.path() + "/" + kCountsFolder);
    testing::WriteShopFile(dir.path(), kPhysicalFileName, lines);
  }
  KeptCounts kept() {
    platform::MapEnvironment shop_env({{"SHOP_DRIVE_C", dir.path()}, {"SHOP_CURRENT_DRIVE", "C"}});
    platform::HostFileSystem host(shop_env);
    return ReadKeptCounts(host);
  }

  const std::vector<PhysicalRecord> kLines = {{"12", "  1001", "0"}, {"X1", "  9999", "0"}, {"B4", "  1002", "1"}};
  storage::testing::ShopDirectory dir;
  std::string lines;
};

TEST_F(KillKeepTest, AKilledKeepingLeavesTheFileInPlaceWithoutARowOrKeptWithItsRow) {
  int old_states = 0, rows_left_out = 0;
  bool finished = false;
  for (uint64_t kill_at = 1; kill_at <= kMostChanges && !finished; ++kill_at) {
    reset();
    const int status = RunKilled(dir.path(), "5+", kill_at);
    finished = !Killed(status);
    if (finished) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const KeptCounts k = kept();
    ASSERT_TRUE(k.damage.empty()) << kill_at << ": " << k.damage[0];
    if (fs::exists(physicalPath())) {
      EXPECT_FALSE(finished) << "the keeping ended, the file still in its place";
      EXPECT_EQ(HostBytes(physicalPath()), lines) << kill_at;
      EXPECT_TRUE(k.counts.empty()) << kill_at << ": both in place and kept";
      ++old_states;
      rows_left_out += static_cast<int>(k.left_out.size());
    } else {
      ASSERT_EQ(k.counts.size(), 1u) << kill_at << ": neither in place nor kept";
      EXPECT_EQ(HostBytes(dir.path() + "/" + kCountsFolder + "/" + k.counts[0].file), lines) << kill_at;
      EXPECT_EQ(k.counts[0].lines, 3) << kill_at;
    }
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(old_states, 0);
  EXPECT_EQ(rows_left_out, 1);  // killed once between the row and the move
}

TEST_F(KillKeepTest, AKilledVoidingLeavesTheLineAsItWasOrVoided) {
  PhysicalRecord voided = kLines[1];
  voided.voided = true;
  const std::string after = lines.substr(0, 128) + EncodePhysicalRecord(voided) + lines.substr(256);
  bool finished = false, seen_old = false;
  for (uint64_t kill_at = 1; kill_at <= kMostChanges && !finished; ++kill_at) {
    reset();
    const int status = RunKilled(dir.path(), "2V2\rY", kill_at);
    finished = !Killed(status);
    const std::string now = HostBytes(physicalPath());
    EXPECT_TRUE(now == lines || now == after) << kill_at;
    EXPECT_TRUE(now == after || !finished) << "the voiding ended, the line as it was";
    seen_old = seen_old || now == lines;
  }
  EXPECT_TRUE(finished);
  EXPECT_TRUE(seen_old);
}

}  // namespace
}  // namespace shop::physcnt
