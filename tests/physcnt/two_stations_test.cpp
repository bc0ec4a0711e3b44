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
#include "tests/support/child_watchdog.h"
#include "tests/network/station_fixture.h"
#include "tests/startup/shop_fixture.h"

namespace shop::physcnt {
namespace {

using storage::testing::ShopDirectory;

// Keys from a pipe; before each wait for a key it writes one byte to the
// ready pipe, so the other side knows everything typed so far is done.
class PipeConsole : public platform::VirtualConsole {
 public:
  PipeConsole(int keys, int ready) : keys_(keys), ready_(ready) {}
  int readKey() override {
    const char signal = 'r';
    if (::write(ready_, &signal, 1) != 1) return platform::kKeyboardGone;
    unsigned char key = 0;
    return ::read(keys_, &key, 1) == 1 ? key : platform::kKeyboardGone;
  }
  bool keyWaiting() override { return false; }

 private:
  int keys_, ready_;
};

// One station's devices on the shop directory.
struct Station {
  Station(const ShopDirectory& dir, int connection, platform::Console& screen)
      : env({{"SHOP_DRIVE_C", dir.path()}, {"SHOP_CURRENT_DRIVE", "C"}}),
        files(env),
        locks(dir.lockFile(), connection, "") {
    storage::testing::WireStation(p, env, files, clock, screen, locks);
  }
  platform::MapEnvironment env;
  platform::HostFileSystem files;
  platform::FixedClock clock;
  platform::FileLockService locks;
  Program p;
};

void WriteFile(const ShopDirectory& dir, const std::string& name, const std::string& bytes) {
  std::ofstream(dir.path() + "/" + name, std::ios::binary) << bytes;
}

// The set-up files of a two-station shop and its department names.
void WriteShop(const ShopDirectory& dir) {
  WriteFile(dir, "Kr1.Mas", app::testing::NewShopDirectory());
  WriteFile(dir, "Kr2.Mas", app::testing::StationRecord("2,\"x\",\"y\"") + app::testing::StationRecord("1,0,0,0,0,0") +
                                app::testing::StationRecord("1,0,0,0,0,0"));
  WriteFile(dir, "KrB1.Mas", app::testing::kShopIdentity);
  WriteFile(dir, "KR3.MAS", ui::testing::kShopKeyTables);
  WriteFile(dir, "PARAMS.DAT", "");
  platform::MapEnvironment env({{"SHOP_DRIVE_C", dir.path()}, {"SHOP_CURRENT_DRIVE", "C"}});
  platform::HostFileSystem files(env);
  Program setup;
  setup.os.env = &env;
  setup.os.files = &files;  // no lock service: a station alone
  ASSERT_TRUE(storage::OpenRandomFile(setup, 3, "C:PARAMS.DAT", 256));
  for (int16_t n = 1; n <= 10; ++n) {
    setup.records.ParamRecord.department_name = "Dept " + std::to_string(n);
    ASSERT_TRUE(app::WriteParam(setup, 3, n).ok());
  }
  storage::CloseRandomFile(setup, 3);
}

// Station 1 as a child process running the program on keys from the parent.
class ChildStation {
 public:
  explicit ChildStation(const ShopDirectory& dir) {
    int keys[2], ready[2];
    EXPECT_EQ(::pipe(keys), 0);
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      shop::testing::ArmChildWatchdog();
      ::close(keys[1]);
      ::close(ready[0]);
      PipeConsole console(keys[0], ready[1]);
      Station station(dir, 1, console);
      int code = 1;
      try {
        app::RunStartUp(station.p, app::kPhyscntStartUp);
        RunPhysicals(station.p);
      } catch (const ProgramExit& exit) {
        code = exit.code;
      } catch (...) {
      }
      ::_exit(code);
    }
    ::close(keys[0]);
    ::close(ready[1]);
    keys_ = keys[1];
    ready_ = ready[0];
    waitReady(1);  // at the main menu
  }
  ~ChildStation() {
    if (pid_ > 0) finish();
    ::close(ready_);
  }

  // Types the keys and returns once the child has taken them all and waits
  // for the next.
  void type(const std::string& keys) {
    ASSERT_EQ(::write(keys_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    waitReady(keys.size());
  }
  // Types keys that end the program; its exit code.
  int finish(const std::string& keys = "") {
    EXPECT_EQ(::write(keys_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    ::close(keys_);
    keys_ = -1;
    int status = 0;
    EXPECT_EQ(::waitpid(pid_, &status, 0), pid_);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void kill() {
    ::close(keys_);
    keys_ = -1;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  void waitReady(size_t n) {
    char c;
    for (size_t i = 0; i < n; ++i) {
      ASSERT_EQ(::read(ready_, &c, 1), 1) << "the child station ended";
    }
  }
  pid_t pid_ = -1;
  int keys_ = -1, ready_ = -1;
};

class TwoStationsTest : public ::testing::Test {
 protected:
  TwoStationsTest() : second(dir, 2, screen) {
    WriteShop(dir);
    app::RunStartUp(second.p, app::kPhyscntStartUp);
    SetUpPhysicals(second.p);
  }
  uintmax_t physicalSize() const {
    const std::string path = dir.path() + "/" + kPhysicalFileName;
    return std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0;
  }
  std::string bottomLine() const { return screen.video().rowText(25); }
  bool secondHoldsNothing() {
    return !second.locks.holds(storage::RecordLockName("C:TPHYSCAL.INV", 0).substr(1)) &&
           second.p.net.logged_records.empty();
  }

  ShopDirectory dir;
  platform::VirtualConsole screen;
  Station second;
  PhyscntState state;
};

TEST_F(TwoStationsTest, TheSecondIsRefusedWhileTheFirstEntersAndGetsTheFileOnceItLeaves) {
  ChildStation first(dir);
  first.type("11A1\r5\r3\r");  // one line written, the next line asked for
  EXPECT_EQ(physicalSize(), 128u);

  EXPECT_THROW(PhysicalFile(second.p, state), platform::KeyboardGone);  // the message waits for Esc
  EXPECT_NE(bottomLine().find("* Physical File Locked By Another Station *"), std::string::npos) << bottomLine();
  EXPECT_NE(state.PhysicalLockStatus, 0);
  EXPECT_TRUE(secondHoldsNothing());

  first.type("\x1b");  // the first leaves the entry
  {
    PhysicalFile file(second.p, state);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(state.NextRecordNumber, 2);
  }
  EXPECT_EQ(first.finish("\x1b"), 0);
}

TEST_F(TwoStationsTest, InitialisingWhileTheOtherHoldsTheFileLeavesItIntactAndNoLockBehind) {
  ChildStation first(dir);
  first.type("11A1\r5\r3\r");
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

TEST_F(TwoStationsTest, AStationKilledInTheEntryLosesItsLockAndKeepsItsLines) {
  ChildStation first(dir);
  first.type("11A1\r5\r3\rA2\r6\r");  // killed while typing the second line
  first.kill();
  PhysicalFile file(second.p, state);
  ASSERT_TRUE(file.isOpen());
  EXPECT_EQ(state.NextRecordNumber, 2);
  PhysicalRecord record;
  ASSERT_TRUE(file.read(1, record));
  EXPECT_EQ(record, (PhysicalRecord{"A1", "     5", "2"}));
}

}  // namespace
}  // namespace shop::physcnt
