#pragma once
// A station of the physical inventory as a child process on a shop directory
// of host files, running the program on keys from the parent, and the
// set-up files of a two-station shop for it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <functional>
#include <string>

#include "app/param_record.h"
#include "app/startup.h"
#include "platform/console.h"
#include "programs/physcnt/physcnt.h"
#include "storage/keyed_access.h"
#include "tests/startup/shop_fixture.h"
#include "tests/support/child_watchdog.h"
#include "tests/support/host_station.h"

namespace shop::physcnt::testing {

// Keys from a pipe; before each wait for a key it writes to the ready pipe
// one byte and the message bar and bottom line as they are, so the other
// side knows everything typed so far is done and what the screen says.
class PipeConsole : public platform::VirtualConsole {
 public:
  static constexpr size_t kReadySize = 1 + 2 * platform::kScreenCols;
  PipeConsole(int keys, int ready) : keys_(keys), ready_(ready) {}
  int readKey() override {
    const std::string signal = "r" + video().rowText(22) + video().rowText(25);
    if (::write(ready_, signal.data(), signal.size()) != static_cast<ssize_t>(signal.size())) return platform::kKeyboardGone;
    unsigned char key = 0;
    return ::read(keys_, &key, 1) == 1 ? key : platform::kKeyboardGone;
  }
  bool keyWaiting() override { return false; }

 private:
  int keys_, ready_;
};

inline void WriteShopFile(const std::string& dir, const std::string& name, const std::string& bytes) {
  std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

// The set-up files of a two-station shop and its department names.
inline void WriteTwoStationShop(const std::string& dir) {
  WriteShopFile(dir, "Kr1.Mas", app::testing::NewShopDirectory());
  WriteShopFile(dir, "Kr2.Mas",
                app::testing::StationRecord("2,\"x\",\"y\"") + app::testing::StationRecord("1,0,0,0,0,0") +
                    app::testing::StationRecord("1,0,0,0,0,0"));
  WriteShopFile(dir, "KrB1.Mas", app::testing::kShopIdentity);
  WriteShopFile(dir, "KR3.MAS", ui::testing::kShopKeyTables);
  WriteShopFile(dir, "PARAMS.DAT", "");
  platform::MapEnvironment env({{"SHOP_DRIVE_C", dir}, {"SHOP_CURRENT_DRIVE", "C"}});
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

// A station as a child process running the program on keys from the parent.
// before runs first in the child (to enter another host's network, say).
class ChildStation {
 public:
  explicit ChildStation(const std::string& dir, int connection = 1, const std::function<void()>& before = {}) {
    int keys[2], ready[2];
    EXPECT_EQ(::pipe(keys), 0);
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      shop::testing::ArmChildWatchdog();
      ::close(keys[1]);
      ::close(ready[0]);
      if (before) before();
      PipeConsole console(keys[0], ready[1]);
      shop::testing::HostStation station(dir, connection);
      station.p.os.console = &console;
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
  ChildStation(const ChildStation&) = delete;
  ChildStation& operator=(const ChildStation&) = delete;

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
  // The message bar and the bottom line while the child last waited.
  const std::string& messageBar() const { return message_bar_; }
  const std::string& bottomLine() const { return bottom_line_; }

 private:
  void waitReady(size_t n) {
    if (n == 0) return;
    std::array<char, PipeConsole::kReadySize> signal;
    for (size_t i = 0; i < n; ++i) {
      for (size_t got = 0; got < signal.size();) {
        const ssize_t r = ::read(ready_, signal.data() + got, signal.size() - got);
        ASSERT_GT(r, 0) << "the child station ended";
        got += static_cast<size_t>(r);
      }
    }
    message_bar_.assign(signal.data() + 1, platform::kScreenCols);
    bottom_line_.assign(signal.data() + 1 + platform::kScreenCols, platform::kScreenCols);
  }
  pid_t pid_ = -1;
  int keys_ = -1, ready_ = -1;
  std::string message_bar_, bottom_line_;
};

}  // namespace shop::physcnt::testing
