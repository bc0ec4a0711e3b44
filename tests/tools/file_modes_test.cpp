// Files the suite creates can be written by the shop's group, and a file a
// station may not write says so by name. Stations as two users of one
// group: numeric ids, switched to by setpriv, so that no account is made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/env.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "tests/support/shell_run.h"

namespace shop {
namespace {

namespace fs = std::filesystem;

constexpr int kGroup = 61000;
constexpr int kAlice = 61001;
constexpr int kBob = 61002;

class FileModesTest : public ::testing::Test {
 protected:
  FileModesTest() : dir(fs::temp_directory_path() / ("file_modes_" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~FileModesTest() override { fs::remove_all(dir); }

  static mode_t modeOf(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }
  // A tool run as a user of the shop group, with umask 002.
  testing::ShellResult runAs(int user, const std::string& tool, const std::string& args, const std::string& env = "") {
    const std::string line = "umask 002; SHOP_CLOCK=1996-07-15 " + env + "setpriv --reuid=" + std::to_string(user) +
                             " --regid=" + std::to_string(kGroup) + " --clear-groups '" + SHOP_BIN_DIR + "/" + tool +
                             "' " + args + " 2>&1";
    return testing::RunShell(line);
  }

  fs::path dir;
};

TEST_F(FileModesTest, NewFilesAndTheLockFileAreWritableByTheGroupUnderUmask002) {
  const mode_t old_mask = ::umask(002);
  platform::MapEnvironment env({{"SHOP_DRIVE_C", dir.string()}});
  platform::HostFileSystem files(env);
  std::unique_ptr<platform::File> file;
  ASSERT_TRUE(files.open("C:NEW.DAT", platform::OpenMode::ReadWriteCreate, &file).ok());
  platform::FileLockService locks((dir / "SHOP.LCK").string(), 1, "");
  bool granted = false;
  ASSERT_TRUE(locks.lockSet({"a name"}, false, &granted).ok());
  ::umask(old_mask);
  EXPECT_EQ(modeOf(dir / "NEW.DAT"), 0664u);
  EXPECT_EQ(modeOf(dir / "SHOP.LCK"), 0664u);
}

TEST_F(FileModesTest, AFileOpenedOnlyForReadingRefusesAWriteWithItsNameAndTheMissingPermission) {
  platform::MapEnvironment env({{"SHOP_DRIVE_C", dir.string()}});
  platform::HostFileSystem files(env);
  std::unique_ptr<platform::File> file;
  ASSERT_TRUE(files.open("C:DATA.DAT", platform::OpenMode::Truncate, &file).ok());
  ASSERT_TRUE(files.open("C:DATA.DAT", platform::OpenMode::Read, &file).ok());
  const platform::Status written = file->write(0, "x", 1);
  EXPECT_EQ(written.message(), "cannot write C:DATA.DAT: Permission denied (this user may only read it)");
  EXPECT_EQ(written.err(), EACCES);
  EXPECT_FALSE(file->truncate(0).ok());
}

// Alice makes the shop, Bob rebuilds its indexes (new files in the shared
// directory), Alice adds an entry to Bob's index: nothing is lost. With the
// index made unwritable for the group, Bob is told which file and why.
TEST_F(FileModesTest, TwoUsersOfTheShopGroupUpdateEachOthersFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching users needs root";
  if (testing::RunShell("command -v setpriv >/dev/null").exit_code != 0) GTEST_SKIP() << "no setpriv";
  const fs::path shop = dir / "shop";
  fs::create_directories(shop);
  ASSERT_EQ(::chown(shop.c_str(), 0, kGroup), 0);
  ASSERT_EQ(::chmod(shop.c_str(), 02775), 0);
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  const auto made = runAs(kAlice, "shopdata", "demo " + shop.string() + " --tickets 20 --customers 3");
  ASSERT_EQ(made.exit_code, 0) << made.out;
  const auto rebuilt = runAs(kBob, "shopdata", "reindex " + shop.string());
  ASSERT_EQ(rebuilt.exit_code, 0) << rebuilt.out;
  struct stat st {};
  ASSERT_EQ(::stat((shop / "TICKETS.IDX").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, static_cast<uid_t>(kBob));
  EXPECT_EQ(st.st_gid, static_cast<gid_t>(kGroup));
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  // Alice opens Bob's index for writing and writes its header.
  std::ofstream(dir / "commands") << "O\\C:TICKETS.IDX\\1\nW\\1\nT\\1\n";
  const auto updated = runAs(kAlice, "indexkit", "< " + (dir / "commands").string(), "SHOP_DRIVE_C=" + shop.string() + " ");
  EXPECT_EQ(updated.out, "0\t0\t\n0\t0\t\n0\t20\t\n");
  const auto check = runAs(kAlice, "shopdata", "check " + shop.string());
  EXPECT_EQ(check.exit_code, 0) << check.out;
  ASSERT_EQ(::chmod((shop / "TICKETS.IDX").c_str(), 0644), 0);
  const auto refused = runAs(kAlice, "shopdata", "reindex " + shop.string() + " tickets");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.out, "shopdata: cannot open C:TICKETS.IDX: Permission denied\n");
}


// An operator plants a link under the name of the work file that root's
// reindex makes, pointing at a file of root's: reindex refuses it by name,
// writes nothing through it, and the old index stays a file of its own.
TEST_F(FileModesTest, ALinkPlantedWhereRootsReindexMakesItsWorkFileIsRefusedByName) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching users needs root";
  if (testing::RunShell("command -v setpriv >/dev/null").exit_code != 0) GTEST_SKIP() << "no setpriv";
  const fs::path shop = dir / "shop";
  const fs::path roots = dir / "root-only";
  fs::create_directories(shop);
  ASSERT_EQ(::chown(shop.c_str(), 0, kGroup), 0);
  ASSERT_EQ(::chmod(shop.c_str(), 02775), 0);
  std::ofstream(roots) << "root's file";
  ASSERT_EQ(::chmod(roots.c_str(), 0600), 0);
  const auto made = runAs(kAlice, "shopdata", "demo " + shop.string() + " --tickets 20 --customers 3");
  ASSERT_EQ(made.exit_code, 0) << made.out;
  const std::string index = testing::ReadBytes((shop / "TICKETS.IDX").string());
  const auto planted = testing::RunShell("setpriv --reuid=" + std::to_string(kBob) + " --regid=" + std::to_string(kGroup) +
                                         " --clear-groups ln -s " + roots.string() + " '" + (shop / "TICKETS$.$$I").string() +
                                         "' 2>&1");
  ASSERT_EQ(planted.exit_code, 0) << planted.out;

  const auto rebuilt = testing::RunShell("SHOP_CLOCK=1996-07-15 '" + std::string(SHOP_BIN_DIR) + "/shopdata' reindex " +
                                         shop.string() + " tickets 2>&1");
  EXPECT_EQ(rebuilt.exit_code, 1);
  EXPECT_EQ(rebuilt.out, "shopdata: C:TICKETS.IDX: rebuilding stopped: C:TICKETS$.$$I is a symbolic link: no shop file "
                         "is opened through one; the old index is left as it was\n");
  EXPECT_EQ(testing::ReadBytes(roots.string()), "root's file");
  EXPECT_FALSE(fs::is_symlink(shop / "TICKETS.IDX"));
  EXPECT_EQ(testing::ReadBytes((shop / "TICKETS.IDX").string()), index);
  EXPECT_TRUE(fs::is_symlink(shop / "TICKETS$.$$I")) << "what another user put there stays";
}

}  // namespace
}  // namespace shop
