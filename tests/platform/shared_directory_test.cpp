// What stands under a shop file's name in a directory that several users
// share is checked before it is used: a symbolic link, a directory or a
// FIFO is refused by name and never followed, and a work file is made anew,
// replacing only a file the shop left there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fault_files.h"
#include "platform/files.h"

namespace shop::platform {
namespace {

namespace fs = std::filesystem;

const char* ModeName(OpenMode mode) {
  switch (mode) {
    case OpenMode::Read: return "Read";
    case OpenMode::ReadWrite: return "ReadWrite";
    case OpenMode::ReadWriteCreate: return "ReadWriteCreate";
    case OpenMode::Truncate: return "Truncate";
    case OpenMode::CreateWork: return "CreateWork";
  }
  return "?";
}

// Kept by hand: a mode added to OpenMode must be added here too, or the link test below passes
// without trying it.
constexpr OpenMode kModes[] = {OpenMode::Read, OpenMode::ReadWrite, OpenMode::ReadWriteCreate, OpenMode::Truncate,
                               OpenMode::CreateWork};

// A shop directory as drive C, and a file outside it that a link may name.
class SharedDirectoryTest : public ::testing::Test {
 protected:
  // Members are set in the order they are declared, so root is ready before shop and outside are
  // built from it. files already exists when the body sets SHOP_DRIVE_C, so these tests need the
  // drive to be looked up after the file system is made.
  SharedDirectoryTest() : root(fs::temp_directory_path() / ("shared_dir_test_" + std::to_string(::getpid()))) {
    fs::remove_all(root);
    fs::create_directories(shop);
    std::ofstream(outside) << "private";
    env.set("SHOP_DRIVE_C", shop.string());
  }
  ~SharedDirectoryTest() override { fs::remove_all(root); }

  // A file that cannot be read gives an empty string, so compare with text that is not empty.
  std::string contentOf(const fs::path& path) const {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path root;
  fs::path shop = root / "shop";
  fs::path outside = root / "notes.txt";
  MapEnvironment env;
  HostFileSystem files{env};
};

TEST_F(SharedDirectoryTest, ALinkUnderAShopFileNameIsRefusedByNameInEveryModeAndNeverFollowed) {
  fs::create_symlink(outside, shop / "TPhyscal.INV");
  fs::create_symlink(root / "gone.txt", shop / "TICKETS.IDX");  // a link to nothing, which a create would make
  // The second name differs in case from the entry on disk and the third carries the drive; the
  // message must repeat the name as the caller wrote it.
  for (const char* name : {"TPhyscal.INV", "tphyscal.inv", "C:TICKETS.IDX"}) {
    for (OpenMode mode : kModes) {
      std::unique_ptr<File> file;
      // Cleared so that the refusal read below comes from this open and not from an earlier mode.
      files.clearRefusal();
      const Status s = files.open(name, mode, &file);
      EXPECT_EQ(s.message(), std::string(name) + " is a symbolic link: no shop file is opened through one")
          << name << " " << ModeName(mode);
      EXPECT_EQ(s.err(), ELOOP) << name << " " << ModeName(mode);
      EXPECT_EQ(files.refusal().message(), s.message()) << name << " " << ModeName(mode);
    }
    // For TICKETS.IDX this differs from fs::exists, which follows the link and finds nothing.
    EXPECT_TRUE(files.exists(name)) << "there, so never made anew: " << name;
    EXPECT_FALSE(files.writable(name)) << name;
  }
  EXPECT_EQ(files.rename("TPhyscal.INV", "NEW.INV").err(), ELOOP) << "a link is never moved into a shop file's place";
  EXPECT_EQ(contentOf(outside), "private");
  // ReadWriteCreate, Truncate or CreateWork could have made this file had one of them gone through
  // the link.
  EXPECT_FALSE(fs::exists(root / "gone.txt"));
  EXPECT_TRUE(fs::is_symlink(shop / "TPhyscal.INV"));
}

TEST_F(SharedDirectoryTest, ADirectoryOrAFifoUnderTheNameIsRefusedWithTheReasonAndNothingWaits) {
  fs::create_directory(shop / "TPhyscal.INV");
  // A plain open of a FIFO for reading waits for a writer. This test has none, so an open that
  // waited would hang here rather than fail.
  ASSERT_EQ(::mkfifo((shop / "TICKETS.DAT").c_str(), 0666), 0);
  const struct {
    const char* name;
    std::string message;
  } cases[] = {{"TPhyscal.INV", "cannot open TPhyscal.INV: Is a directory"},
               {"TICKETS.DAT", "cannot open TICKETS.DAT: not a regular file"}};
  for (const auto& c : cases) {
    for (OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite, OpenMode::ReadWriteCreate, OpenMode::Truncate}) {
      std::unique_ptr<File> file;
      EXPECT_EQ(files.open(c.name, mode, &file).message(), c.message) << c.name << " " << ModeName(mode);
      EXPECT_EQ(files.refusal().message(), c.message);
    }
  }
}

TEST_F(SharedDirectoryTest, AnOrdinaryOpenLeavesNoRefusal) {
  std::unique_ptr<File> file;
  ASSERT_TRUE(files.open("NEW.DAT", OpenMode::ReadWriteCreate, &file).ok());
  // A missing file is an ordinary failure: open returns an error but refusal stays ok, which lets
  // a caller tell a name with nothing under it from one taken by something unusable.
  EXPECT_FALSE(files.open("MISSING.DAT", OpenMode::Read, &file).ok());
  EXPECT_TRUE(files.refusal().ok());
}

// A work file left by an earlier run of the shop (this user's, or of the
// group the directory gives its files) is replaced by a new one; anything
// else under the name stays as it is and the work file is refused.
TEST_F(SharedDirectoryTest, AWorkFileReplacesOnlyAFileTheShopLeftUnderItsName) {
  // Giving a file to another user needs root, so those cases are skipped without it. chown takes
  // plain numbers, so the ids below need no account on the machine.
  const bool root_user = ::geteuid() == 0;
  constexpr uid_t kOther = 61301;
  constexpr gid_t kOtherGroup = 61302;
  struct stat dir_st {};
  ASSERT_EQ(::stat(shop.c_str(), &dir_st), 0);
  const struct {
    const char* what;
    bool needs_root;
    uid_t owner;
    gid_t group;
    bool replaced;
  } cases[] = {
      {"this user's file", false, ::geteuid(), dir_st.st_gid, true},
      {"a file of the shop's group", true, kOther, dir_st.st_gid, true},
      {"another user's file of another group", true, kOther, kOtherGroup, false},
  };
  for (const auto& c : cases) {
    if (c.needs_root && !root_user) continue;
    std::ofstream(shop / "TPhyscal.$$I") << "left";
    ASSERT_EQ(::chown((shop / "TPhyscal.$$I").c_str(), c.owner, c.group), 0);
    std::unique_ptr<File> file;
    const Status s = files.open("C:TPhyscal.$$I", OpenMode::CreateWork, &file);
    if (c.replaced) {
      ASSERT_TRUE(s.ok()) << c.what << ": " << s.message();
      // Starts at 1 so that a size call that sets nothing fails the check.
      uint64_t size = 1;
      ASSERT_TRUE(file->size(&size).ok());
      EXPECT_EQ(size, 0u) << c.what;
      struct stat made {};
      ASSERT_EQ(::stat((shop / "TPhyscal.$$I").c_str(), &made), 0);
      // For the file of kOther this tells replacement from mere truncation: emptying the old file
      // would also give size 0 but would keep its owner.
      EXPECT_EQ(made.st_uid, ::geteuid()) << c.what << ": a new file of this user";
    } else {
      EXPECT_EQ(s.message(), "cannot make the work file C:TPhyscal.$$I: a file of another user is in its place");
      EXPECT_EQ(files.refusal().message(), s.message());
      EXPECT_EQ(contentOf(shop / "TPhyscal.$$I"), "left") << c.what;
    }
    fs::remove(shop / "TPhyscal.$$I");
  }
  fs::create_symlink(outside, shop / "TPhyscal.$$M");
  std::unique_ptr<File> file;
  EXPECT_EQ(files.open("C:TPhyscal.$$M", OpenMode::CreateWork, &file).message(),
            "C:TPhyscal.$$M is a symbolic link: no shop file is opened through one");
  EXPECT_EQ(contentOf(outside), "private");
}

TEST(SharedDirectorySeam, TheFaultyFileSystemPassesTheRefusalOn) {
  const fs::path dir = fs::temp_directory_path() / ("shared_dir_seam_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::create_symlink("/nonexistent", dir / "A.DAT");
  MapEnvironment env({{"SHOP_DRIVE_C", dir.string()}});
  HostFileSystem host(env);
  FaultyFileSystem faulty(host);
  std::unique_ptr<File> file;
  EXPECT_FALSE(faulty.open("A.DAT", OpenMode::Read, &file).ok());
  EXPECT_EQ(faulty.refusal().err(), ELOOP);
  faulty.clearRefusal();
  // Asked of host directly, to show that clearing through the wrapper reached the file system
  // beneath it.
  EXPECT_TRUE(host.refusal().ok());
  fs::remove_all(dir);
}

TEST(MemoryFiles, AWorkFileIsMadeEmpty) {
  MemoryFileSystem files;
  files.put("W.$$I", "left");
  std::unique_ptr<File> file;
  // The in-memory file system follows the host's rule for a replaced work file: the four bytes put
  // there must be gone as soon as the open succeeds, before anything is written.
  ASSERT_TRUE(files.open("W.$$I", OpenMode::CreateWork, &file).ok());
  EXPECT_TRUE(files.bytes("W.$$I").empty());
}

}  // namespace
}  // namespace shop::platform
