// Two stations as two processes on one shop directory: the physical file's
// lock keeps the second out while the first enters tickets.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/param_record.h"
#include "app/startup.h"
#include "programs/physcnt/physcnt.h"
#include "programs/physcnt/physical_file.h"
#include "storage/keyed_access.h"
#include "storage/network.h"
#include "tests/network/station_fixture.h"
#include "tests/physcnt/child_station.h"
#include "tests/startup/shop_fixture.h"

namespace shop::physcnt {
namespace {

using storage::testing::ShopDirectory;

// One station's devices on the shop directory.
struct Station {
  Station(const ShopDirectory& dir, int connection, platform::Console& screen)
      : env({{"SHOP_DRIVE_C", dir.path()}, {"SHOP_CURRENT_DRIVE", "C"}}),
        files(env),
        locks(dir.lockFile(), connection, "") {
    storage::testing::WireStation(p, env, files, clock, screen, locks);
  }
  // The order of these members matters: files is built from env, and p is wired to the devices
  // above it, so it is made last and destroyed first.
  platform::MapEnvironment env;
  platform::HostFileSystem files;
  platform::FixedClock clock;
  platform::FileLockService locks;
  Program p;
};

// The second station runs inside the test, on a virtual console that can be read; the first is a
// child process, so the two meet only in the shop directory and its lock file.
class TwoStationsTest : public ::testing::Test {
 protected:
  TwoStationsTest() : second(dir, 2, screen) {
    testing::WriteTwoStationShop(dir.path());
    app::RunStartUp(second.p, app::kPhyscntStartUp);
    SetUpPhysicals(second.p);
  }
  // An absent file and an empty one both give 0.
  uintmax_t physicalSize() const {
    const std::string path = dir.path() + "/" + kPhysicalFileName;
    return std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0;
  }
  std::string bottomLine() const { return screen.video().rowText(25); }
  // Looks at both the lock service and the program's own list of logged records, as a refusal has
  // to leave neither behind.
  bool secondHoldsNothing() {
    return !second.locks.holds(storage::RecordLockName("C:TPHYSCAL.INV", 0).substr(1)) &&
           second.p.net.logged_records.empty();
  }

  // dir and screen come before second, whose constructor takes both.
  ShopDirectory dir;
  platform::VirtualConsole screen;
  Station second;
  PhyscntState state;
};

TEST_F(TwoStationsTest, TheSecondIsRefusedWhileTheFirstEntersAndGetsTheFileOnceItLeaves) {
  testing::ChildStation first(dir.path());
  first.type("11A1\r5\r3\r");  // one line written, the next line asked for
  EXPECT_EQ(physicalSize(), 128u);

  EXPECT_THROW(PhysicalFile(second.p, state), platform::KeyboardGone);  // the message waits for Esc
  EXPECT_NE(bottomLine().find("* Physical File Locked By Another Station *"), std::string::npos) << bottomLine();
  EXPECT_NE(state.PhysicalLockStatus, 0);
  // The constructor threw, so no destructor ran; the refusal itself has to have left no lock.
  EXPECT_TRUE(secondHoldsNothing());

  first.type("\x1b");  // the first leaves the entry
  {
    PhysicalFile file(second.p, state);
    ASSERT_TRUE(file.isOpen());
    // One record of 128 bytes is on file, so the next is number 2.
    EXPECT_EQ(state.NextRecordNumber, 2);
  }
  EXPECT_EQ(first.finish("\x1b"), 0);
}

TEST_F(TwoStationsTest, InitialisingWhileTheOtherHoldsTheFileLeavesItIntactAndNoLockBehind) {
  testing::ChildStation first(dir.path());
  first.type("11A1\r5\r3\r");
  // The plus confirms the initialising and is the only key typed, so the refusal's wait for Esc
  // ends in KeyboardGone.
  screen.type("+");
  EXPECT_THROW(InitializePhysicalFile(second.p, state), platform::KeyboardGone);
  EXPECT_NE(bottomLine().find("Locked By Another Station"), std::string::npos) << bottomLine();
  EXPECT_EQ(physicalSize(), 128u);
  EXPECT_TRUE(secondHoldsNothing());

  first.type("\x1b");
  screen.type("+");
  InitializePhysicalFile(second.p, state);
  EXPECT_EQ(physicalSize(), 0u);
  EXPECT_TRUE(secondHoldsNothing());
  first.type("11B1\r7\r2\r");  // the first gets the new file at once
  EXPECT_EQ(physicalSize(), 128u);
  EXPECT_EQ(first.finish("\x1b\x1b"), 0);
}

TEST_F(TwoStationsTest, VoidingAndKeepingAreRefusedWhileTheOtherHoldsTheFile) {
  testing::ChildStation first(dir.path());
  first.type("11A1\r5\r3\r");
  const std::string path = dir.path() + "/" + kPhysicalFileName;
  const auto bytes = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes();
  ASSERT_EQ(before.size(), 128u);
  for (const auto& [keys, option] : {std::pair{"V1\rY", &DisplayPhysicalTickets}, std::pair{"+", &InitializePhysicalFile}}) {
    screen.type(keys);
    EXPECT_THROW(option(second.p, state), platform::KeyboardGone) << keys;
    EXPECT_NE(bottomLine().find("Locked By Another Station"), std::string::npos) << keys << ": " << bottomLine();
    // Voiding could change a record without changing the file's length, so the bytes themselves
    // are compared.
    EXPECT_EQ(bytes(), before) << keys;
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/counts")) << keys;
    EXPECT_TRUE(secondHoldsNothing()) << keys;
  }
  EXPECT_EQ(first.finish("\x1b\x1b"), 0);
}

TEST_F(TwoStationsTest, AStationKilledInTheEntryLosesItsLockAndKeepsItsLines) {
  testing::ChildStation first(dir.path());
  first.type("11A1\r5\r3\rA2\r6\r");  // killed while typing the second line
  first.kill();
  PhysicalFile file(second.p, state);
  ASSERT_TRUE(file.isOpen());
  // The second line was still without its department when the process died, so only the first had
  // been written and number 2 is next.
  EXPECT_EQ(state.NextRecordNumber, 2);
  PhysicalRecord record;
  ASSERT_TRUE(file.read(1, record));
  // A department typed as 3 is filed as 2, one less, and ticket 5 is filled with blanks to six
  // characters.
  EXPECT_EQ(record, (PhysicalRecord{"A1", "     5", "2"}));
}

}  // namespace
}  // namespace shop::physcnt
