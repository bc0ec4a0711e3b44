// Two stations as two Unix users of the shop's group (numeric ids, no
// accounts made) counting into one physical file in a setgid directory
// under umask 002: each appends to the file the other made, nothing is lost,
// and a file made unwritable for the group is named before a line is typed.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "programs/physcnt/physical_file.h"
#include "tests/network/station_fixture.h"
#include "tests/support/child_watchdog.h"

namespace shop::physcnt {
namespace {

using storage::testing::ShopDirectory;

constexpr gid_t kGroup = 61100;
constexpr uid_t kAlice = 61101;
constexpr uid_t kBob = 61102;

// Runs body as the user in a child process; its exit code (body's result).
int RunAs(uid_t user, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    shop::testing::ArmChildWatchdog();
    ::umask(002);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kGroup, kGroup, kGroup) != 0 ||
        ::setresuid(user, user, user) != 0)
      ::_exit(90);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One station of the user: opens the physical file under its lock and
// appends the record; 0 when it is on file.
int Append(const ShopDirectory& dir, int connection, const PhysicalRecord& record) {
  storage::testing::HostStation station(dir, connection);
  PhyscntState state;
  PhysicalFile file(station.p, state);
  if (!file.isOpen()) return 2;
  return file.append(record).ok() ? 0 : 3;
}

TEST(TwoUsersTest, EachAppendsToTheFileTheOtherMadeAndAnUnwritableOneIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching users needs root";
  ShopDirectory dir;
  ASSERT_EQ(::chown(dir.path().c_str(), 0, kGroup), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 02775), 0);
  const PhysicalRecord first{"A1", "  1001", "1"}, second{"B2", "  1002", "2"};
  ASSERT_EQ(RunAs(kAlice, [&] { return Append(dir, 1, first); }), 0);  // makes the file and the lock file
  ASSERT_EQ(RunAs(kBob, [&] { return Append(dir, 2, second); }), 0);

  const std::string path = dir.path() + "/" + kPhysicalFileName;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kAlice);
  EXPECT_EQ(st.st_gid, kGroup);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  {
    storage::testing::HostStation station(dir, 3);
    PhyscntState state;
    PhysicalFile file(station.p, state);
    ASSERT_TRUE(file.isOpen());
    ASSERT_EQ(state.NextRecordNumber, 3);
    PhysicalRecord got;
    ASSERT_TRUE(file.read(1, got));
    EXPECT_EQ(got, first);
    ASSERT_TRUE(file.read(2, got));
    EXPECT_EQ(got, second);
  }

  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  const int refused = RunAs(kBob, [&] {
    storage::testing::HostStation station(dir, 2);
    PhyscntState state;
    PhysicalFile file(station.p, state);
    if (!file.isOpen()) return 2;
    try {
      file.refuseUnwritable();  // the message waits for Esc: no keys
    } catch (const platform::KeyboardGone&) {
    }
    const std::string shown = station.console.video().rowText(22);
    return shown.find("cannot write TPhyscal.INV: Permission denied") != std::string::npos ? 0 : 4;
  });
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(std::filesystem::file_size(path), 256u) << "nothing written by the refused station";
}

}  // namespace
}  // namespace shop::physcnt
