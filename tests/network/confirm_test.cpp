// A lock held long, confirmed with the lock file's real locks: the station's
// own lock, one the server let go of (played by a child that lets go of the
// byte through the station's own descriptor, as a server that forgot it
// would), one another station holds now, and a lock file replaced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/locks.h"
#include "station_fixture.h"

namespace shop::storage {
namespace {

using testing::ShopDirectory;

constexpr const char* kName = "CTPHYSCALINV0000";

bool Take(platform::LockService& locks, const std::string& name) {
  bool granted = false;
  EXPECT_TRUE(locks.lockSet({name}, false, &granted).ok());
  return granted;
}

bool Confirmed(platform::LockService& locks, const std::string& name) {
  bool held = true;
  EXPECT_TRUE(locks.confirm(name, &held).ok());
  return held;
}

// Lets go of the name's byte on every descriptor of this process that is
// open on the lock file, from a child that shares them.
void ForgetInChild(const std::string& lock_file, const std::string& name) {
  const pid_t child = ::fork();
  if (child == 0) {
    const std::filesystem::path wanted = std::filesystem::canonical(lock_file);
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (std::filesystem::read_symlink(fd.path(), error) != wanted) continue;
      struct flock range {};
      range.l_type = F_UNLCK;
      range.l_whence = SEEK_SET;
      range.l_start = static_cast<off_t>(platform::LockOffset(name));
      range.l_len = 1;
      ::fcntl(std::stoi(fd.path().filename().string()), F_OFD_SETLK, &range);
    }
    ::_exit(0);
  }
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
}

TEST(ConfirmTest, TheStationsOwnLockIsConfirmedAndOneTheServerLetGoIsNot) {
  ShopDirectory dir;
  platform::FileLockService station(dir.lockFile(), 1, "");
  platform::FileLockService other(dir.lockFile(), 2, "");
  EXPECT_FALSE(Confirmed(station, kName)) << "not taken";
  ASSERT_TRUE(Take(station, kName));
  EXPECT_TRUE(Confirmed(station, kName));
  EXPECT_TRUE(Confirmed(station, kName)) << "asked again";
  EXPECT_FALSE(Confirmed(other, kName));

  ForgetInChild(dir.lockFile(), kName);
  EXPECT_TRUE(station.holds(kName)) << "the station is not told";
  EXPECT_FALSE(Confirmed(station, kName)) << "the lock is let go";
  ASSERT_TRUE(Take(other, kName));
  EXPECT_FALSE(Confirmed(station, kName)) << "another station holds it now";
  EXPECT_TRUE(Confirmed(other, kName));
}

TEST(ConfirmTest, ALockOnALockFileReplacedMeanwhileIsNotConfirmed) {
  ShopDirectory dir;
  platform::FileLockService station(dir.lockFile(), 1, "");
  ASSERT_TRUE(Take(station, kName));
  std::ofstream(dir.lockFile() + ".new") << "x";
  std::filesystem::rename(dir.lockFile() + ".new", dir.lockFile());
  EXPECT_FALSE(Confirmed(station, kName));
}

TEST(ConfirmTest, TheStationsOtherLocksStayWhileOneIsConfirmed) {
  ShopDirectory dir;
  platform::FileLockService station(dir.lockFile(), 1, "");
  platform::FileLockService other(dir.lockFile(), 2, "");
  ASSERT_TRUE(Take(station, kName));
  ASSERT_TRUE(Take(station, "INDEX"));
  EXPECT_TRUE(Confirmed(station, kName));
  ASSERT_TRUE(station.unlock("INDEX").ok());
  EXPECT_TRUE(Confirmed(station, kName)) << "the probe's descriptor took nothing and let go of nothing";
  EXPECT_FALSE(Take(other, kName));
  EXPECT_TRUE(Take(other, "INDEX"));
}

}  // namespace
}  // namespace shop::storage
