// One station number, one program: a second program started on a station
// number that a running one has is refused at start-up (two processes on one
// shop directory), and a lock file that cannot be used is named there, not
// later as an index code in a report.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "app/startup.h"
#include "frame/setup_parse.h"
#include "platform/text.h"
#include "tests/case_name.h"
#include "tests/network/station_fixture.h"
#include "tests/startup/shop_fixture.h"

namespace shop::app {
namespace {

using storage::testing::ShopDirectory;

// The set-up files of a shop of twenty stations, as host files.
void WriteShop(const ShopDirectory& dir, bool single_station) {
  std::string stations = testing::StationRecord("20,\"x\",\"y\"");
  for (int i = 0; i < 20; ++i) stations += testing::StationRecord("1,0,0,0,0,0");
  const std::pair<const char*, std::string> files[] = {{"Kr1.Mas", testing::NewShopDirectory()},
                                                       {"Kr2.Mas", stations},
                                                       {"KrB1.Mas", testing::kShopIdentity},
                                                       {"KR3.MAS", ui::testing::kShopKeyTables}};
  for (const auto& [name, bytes] : files) std::ofstream(dir.path() + "/" + name, std::ios::binary) << bytes;
  if (single_station) std::ofstream(dir.path() + "/" + frame::kSingleStationMarker);
}

// The start-up of physcnt: its exit code (0 when it got through) and the
// message it ended with (rows 10 on, joined by blanks).
struct StartedUp {
  int code = 0;
  std::string message;
};

StartedUp StartUp(shop::testing::HostStation& station) {
  try {
    RunStartUp(station.p, kPhyscntStartUp);
  } catch (const ProgramExit& exit) {
    std::string message;
    for (int row = 10; row <= platform::kScreenRows; ++row) {
      const std::string line = text::TrimBlanks(station.console.video().rowText(row));
      if (!line.empty()) message += (message.empty() ? "" : " ") + line;
    }
    return {exit.code, message};
  }
  return {};
}

// A first program started on a connection in a child process, running until
// it is let go.
class RunningProgram {
 public:
  RunningProgram(const ShopDirectory& dir, int connection) {
    int started[2], release[2];
    EXPECT_EQ(::pipe(started), 0);
    EXPECT_EQ(::pipe(release), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(started[0]);
      ::close(release[1]);
      shop::testing::HostStation station(dir.path(), connection);
      const char code = static_cast<char>(StartUp(station).code);
      if (::write(started[1], &code, 1) != 1) ::_exit(2);
      while (::read(release[0], &release[1], 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(started[1]);
    ::close(release[0]);
    release_ = release[1];
    char code = -1;
    EXPECT_EQ(::read(started[0], &code, 1), 1);
    EXPECT_EQ(code, 0) << "the first program did not start";
    ::close(started[0]);
  }
  ~RunningProgram() { end(); }
  void end() {
    if (pid_ <= 0) return;
    ::close(release_);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

struct ClaimCase {
  const char* name;
  bool single_station;
  int first, second;  // connection numbers
  int refused_station;  // 0: the second starts too
};
void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.name; }

class SecondProgramOnAStation : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(SecondProgramOnAStation, IsRefusedAtStartUpWhileTheFirstRunsAndStartsOnceItEnds) {
  const ClaimCase& c = GetParam();
  ShopDirectory dir;
  WriteShop(dir, c.single_station);
  RunningProgram first(dir, c.first);
  {
    shop::testing::HostStation second(dir.path(), c.second);
    const StartedUp started = StartUp(second);
    if (c.refused_station == 0) {
      EXPECT_EQ(started.code, 0) << started.message;
      return;
    }
    EXPECT_EQ(started.code, 1);
    EXPECT_EQ(started.message, "Station " + std::to_string(c.refused_station) +
                                   " Is In Use By Another Program (SHOP_CONNECTION " + std::to_string(c.second) + ")");
  }
  first.end();
  shop::testing::HostStation again(dir.path(), c.second);
  EXPECT_EQ(StartUp(again).code, 0) << "the station is free once the first program ends";
}

INSTANTIATE_TEST_SUITE_P(
    Connections, SecondProgramOnAStation,
    ::testing::Values(ClaimCase{"one connection twice", false, 3, 3, 3},
                      ClaimCase{"no connection number and connection 1", false, 0, 1, 1},
                      ClaimCase{"connection 21 and none", false, 21, 0, 1},
                      ClaimCase{"connections 2 and 1", false, 2, 1, 0},
                      ClaimCase{"two connections of a single-station shop", true, 2, 5, 1}),
    test_names::Printed());

TEST(LockFileAtStartUp, OneThatCannotBeUsedIsNamedWithTheReason) {
  ShopDirectory dir;
  WriteShop(dir, false);
  std::filesystem::create_symlink(dir.path() + "/elsewhere", dir.path() + "/LINKED.LCK");
  const struct {
    std::string path, message;
  } cases[] = {
      {dir.path() + "/missing/SHOP.LCK",
       "cannot open the lock file " + dir.path() + "/missing/SHOP.LCK: No such file or directory"},
      {dir.path() + "/LINKED.LCK",
       "the lock file " + dir.path() + "/LINKED.LCK is a symbolic link: no shop file is opened through one"},
  };
  for (const auto& c : cases) {
    shop::testing::HostStation station(dir.path(), 1);
    platform::FileLockService locks(c.path, 1, "");
    station.p.os.locks = &locks;
    const StartedUp started = StartUp(station);
    EXPECT_EQ(started.code, 1) << c.path;
    EXPECT_EQ(started.message, c.message) << c.path;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/elsewhere")) << "nothing made through the link";
}

}  // namespace
}  // namespace shop::app
