// Two stations as two Unix users of the shop's group (numeric ids, no
// accounts made) counting into one physical file in a setgid directory
// under umask 002: each appends to the file the other made, nothing is lost,
// and a file made unwritable for the group is named before a line is typed.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/text.h"
#include "programs/physcnt/physical_file.h"
#include "programs/physcnt/report_sources.h"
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
  return file.append(record) ? 0 : 3;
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


// Bob, an operator of the shop, plants a link under a name of the shop's in
// the shared directory to a private file of Alice's; Alice's program never
// writes through it, and the message names the link.
class PlantedLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "switching users needs root";
    ASSERT_EQ(::chown(dir.path().c_str(), 0, kGroup), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 02775), 0);
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    std::ofstream(notes) << "Alice's notes";
    ASSERT_EQ(::chmod(notes.c_str(), 0600), 0);
    ASSERT_EQ(::chown(home.c_str(), kAlice, kGroup), 0);
    ASSERT_EQ(::chown(notes.c_str(), kAlice, kGroup), 0);
  }
  void TearDown() override { std::filesystem::remove_all(home); }

  void plant(const std::string& name) {
    ASSERT_EQ(RunAs(kBob, [&] { return ::symlink(notes.c_str(), (dir.path() + "/" + name).c_str()) == 0 ? 0 : 1; }), 0);
  }
  std::string notesNow() const {
    std::ifstream in(notes);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Alice's run of body on a station; 0 when the screen then shows message.
  int asAlice(const std::function<void(Program&)>& body, const std::string& message) {
    return RunAs(kAlice, [&] {
      storage::testing::HostStation station(dir, 1);
      try {
        body(station.p);
      } catch (const platform::KeyboardGone&) {  // the message waits for Esc: no keys
      } catch (const ProgramExit&) {
      }
      for (int row = 1; row <= platform::kScreenRows; ++row)
        if (text::TrimBlanks(station.console.video().rowText(row)) == message) return 0;
      return 4;
    });
  }

  ShopDirectory dir;
  const std::string home = dir.path() + ".alice";
  const std::string notes = home + "/notes.txt";
};

TEST_F(PlantedLinkTest, ThePhysicalFileAsALinkIsRefusedByName) {
  plant(kPhysicalFileName);
  const int shown = asAlice(
      [](Program& p) {
        PhyscntState state;
        PhysicalFile file(p, state);
        if (file.isOpen()) static_cast<void>(file.append({"A1", "  1001", "1"}));
      },
      "TPhyscal.INV is a symbolic link: no shop file is opened through one");
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(notesNow(), "Alice's notes");
}

// The missing report clears an old work index left by earlier versions: a
// link planted under its name goes, never what it points at.
TEST_F(PlantedLinkTest, AnOldWorkIndexNameAsALinkIsRemovedNeverFollowed) {
  plant("TPhyscal.IDX");
  static_cast<void>(asAlice([](Program& p) { RemoveWorkIndex(p); }, ""));
  EXPECT_EQ(notesNow(), "Alice's notes");
  EXPECT_FALSE(std::filesystem::is_symlink(dir.path() + "/TPhyscal.IDX"));
}

}  // namespace
}  // namespace shop::physcnt
