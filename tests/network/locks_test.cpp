// The lock seam: SHOP_CONNECTION, lock-local mounts, and the lock-file
// service played by several stations in one process (open-file-description
// locks of two descriptors conflict even there).
#include "platform/locks.h"

#include <gtest/gtest.h>

#include "platform/mounts.h"
#include "station_fixture.h"

namespace shop::platform {
namespace {

// An absent or blank setting means connection 0, and blanks around a number and leading zeros are
// accepted. Refused are a sign, a hexadecimal prefix, a blank between digits, the letter O in "1O"
// and a number too long for an integer.
TEST(ConnectionSettingTest, AcceptsZeroTo255AndRefusesAnythingElse) {
  struct Case {
    std::optional<std::string> text;
    bool ok;
    int connection;
  } cases[] = {
      {std::nullopt, true, 0}, {"", true, 0},      {"  ", true, 0},    {"7", true, 7},
      {" 12 ", true, 12},      {"0007", true, 7},  {"255", true, 255}, {"256", false, 0},
      {"-1", false, 0},        {"1O", false, 0},   {"0x1A", false, 0}, {"99999999999999999999", false, 0},
      {"1 2", false, 0},
  };
  for (const Case& c : cases) {
    // Starts at -1 so that the parser is seen to store 0 when it refuses a text, too.
    int connection = -1;
    const Status s = ParseConnectionSetting(c.text, &connection);
    EXPECT_EQ(s.ok(), c.ok) << c.text.value_or("(absent)");
    EXPECT_EQ(connection, c.connection) << c.text.value_or("(absent)");
    if (!s.ok()) {
      EXPECT_NE(s.message().find("SHOP_CONNECTION"), std::string::npos);
    }
  }
}

// Lines in the format of Linux's mountinfo. The optional fields before the lone dash vary in
// number, as "shared:5" shows, so the type, source and server options have to be found from the
// dash. A blank in a path is written as \040. The last line is too short to be a mount.
constexpr const char* kMountInfo =
    "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
    "40 28 0:50 / /srv/shop rw,relatime - nfs server:/shop rw,vers=3,nolock,addr=10.0.0.1\n"
    "41 28 0:51 / /srv/shop2 rw,relatime shared:5 - nfs4 server:/shop2 rw,vers=4.2,local_lock=posix\n"
    "42 28 0:52 / /srv/ok rw,relatime - nfs4 server:/ok rw,vers=4.2,local_lock=none\n"
    "43 28 0:53 / /mnt/win\\040share rw - cifs //pc/share rw,nobrl,vers=3.0\n"
    "44 28 0:54 / /mnt/win2 rw - cifs //pc/share2 rw,vers=3.0\n"
    "45 40 0:55 / /srv/shop/local rw - ext4 /dev/vdb rw\n"
    "46 28 0:56 / /srv/ok rw - nfs server:/ok rw,local_lock=all\n"
    "47 28 0:57 / /mnt/ssh rw,nosuid - fuse.sshfs shop@server:/srv rw,user_id=0,group_id=0\n"
    "48 28 0:58 / /mnt/gluster rw - fuse.glusterfs server:shop rw,user_id=0,group_id=0,allow_other\n"
    "short line\n";

// The mount that counts is the deepest one containing the path, compared by whole path components,
// and of two on the same directory the later one. So /srv/shop/local is judged as ext4 although it
// lies inside an NFS mount with nolock, and /srv/ok takes local_lock=all from its second line.
TEST(MountTest, WarnsOnlyWhereLocksStayOnOneMachine) {
  const std::vector<MountEntry> mounts = ParseMountInfo(kMountInfo);
  // Eleven lines go in and the short one is skipped without spoiling the rest.
  ASSERT_EQ(mounts.size(), 10u);
  struct Case {
    const char* path;
    const char* option;  // "" for no warning
  } cases[] = {
      {"/home/shop/SHOP.LCK", ""},
      {"/srv/shop/SHOP.LCK", "nolock"},
      {"/srv/shop2/SHOP.LCK", "local_lock=posix"},
      {"/srv/shopx/SHOP.LCK", ""},             // a name that only begins like a mount point
      {"/srv/shop/local/SHOP.LCK", ""},        // a mount inside the NFS mount
      {"/srv/ok/SHOP.LCK", "local_lock=all"},  // the last of two stacked mounts
      {"/mnt/win share/SHOP.LCK", "nobrl"},
      {"/mnt/win2/SHOP.LCK", ""},
      {"/mnt/ssh/shop", "fuse.sshfs"},  // a FUSE daemon that leaves locks to this kernel
      {"/mnt/gluster/shop", ""},        // one that passes them to the server
  };
  for (const Case& c : cases) {
    const std::string warning = LocalLockWarning(mounts, c.path);
    if (*c.option == 0) {
      EXPECT_EQ(warning, "") << c.path;
    } else {
      EXPECT_NE(warning.find(c.option), std::string::npos) << c.path;
      EXPECT_NE(warning.find("stations would not see each other's locks"), std::string::npos);
      EXPECT_NE(warning.find(c.path), std::string::npos);
    }
  }
}

// Only a "type" line that names quick-read counts. The second graph mentions the same translator
// as an option's value and must not be taken for one that caches.
TEST(MountTest, AGlusterGraphWithQuickReadCachesContents) {
  const std::string graph =
      "volume shop-client-0\n    type protocol/client\nend-volume\n"
      "volume shop-write-behind\n    type performance/write-behind\n    subvolumes shop-client-0\nend-volume\n";
  EXPECT_FALSE(VolfileCachesContents(graph));
  EXPECT_FALSE(VolfileCachesContents(graph + "volume x\n    option name performance/quick-read\nend-volume\n"));
  EXPECT_TRUE(VolfileCachesContents(graph + "volume shop-quick-read\n    type performance/quick-read\nend-volume\n"));
  // Off a GlusterFS mount the graph is not looked for.
  EXPECT_EQ(GlusterCacheWarning(ParseMountInfo(kMountInfo), "/srv/shop/SHOP.LCK"), "");
}

// The numbers are the type codes that statfs reports. They are held in 64 bits because 0xFF534D42
// and 0xFE534D42 have the top bit of 32 set and would turn negative in a signed 32-bit integer.
TEST(MountTest, NetworkAndFuseFileSystemsAreToldByType) {
  struct Case {
    int64_t type;
    bool network;
  } cases[] = {{0xEF53, false},      {0x58465342, false}, {0x01021994, false},  // ext4, xfs, tmpfs
               {0x6969, true},       {0xFF534D42, true},  {0xFE534D42, true},   // NFS, CIFS, SMB2
               {0x65735546, true},   {0x00C36400, true}};                       // FUSE, Ceph
  for (const Case& c : cases) EXPECT_EQ(IsNetworkFileSystemType(c.type), c.network) << std::hex << c.type;
}

class LockFileTest : public ::testing::Test {
 protected:
  // Returns whether the set was granted; a request that ends in an error fails the test, so false
  // means a plain refusal.
  bool take(LockService& s, const std::vector<std::string>& names, bool wait = false) {
    bool granted = false;
    EXPECT_TRUE(s.lockSet(names, wait, &granted).ok());
    return granted;
  }
  // Must stay ahead of dir_ and path_, which are initialised from it: members are built in the
  // order they are declared.
  storage::testing::ShopDirectory shop_;
  const std::string dir_ = shop_.path(), path_ = shop_.lockFile();
};

// Station b can get Y but not X, so it must end with neither, which c proves by taking Y. Later a
// asks for X and Z while holding X and gets both. After X is let go, a still has Z, so c is
// refused it.
TEST_F(LockFileTest, StationsTakeSetsAllOrNone) {
  FileLockService a(path_, 1, ""), b(path_, 2, ""), c(path_, 3, "");
  ASSERT_TRUE(take(a, {"X"}));
  EXPECT_FALSE(take(b, {"Y", "X"}));
  EXPECT_FALSE(b.holds("Y"));
  EXPECT_TRUE(take(c, {"Y"})) << "the refused request gave back what it took";
  ASSERT_TRUE(c.unlock("Y").ok());

  EXPECT_TRUE(take(a, {"X", "Z"})) << "a name already held counts as taken";
  ASSERT_TRUE(a.unlock("X").ok());
  // Waiting is allowed, but both names are free by now. All stations run in one thread, so a
  // request that really had to wait would never return.
  EXPECT_TRUE(take(b, {"Y", "X"}, true));
  EXPECT_FALSE(take(c, {"Z"}));
  // Letting go of a name the station does not hold is no error.
  EXPECT_TRUE(a.unlock("never held").ok());
}

// Two names on one byte: neither is lost while the other is let go.
uint64_t SameOffset(const std::string&) { return 42; }

// Both names of station a map to byte 42. Locks on one descriptor do not stack, so a single unlock
// at system level would free the byte at once; the service has to keep it until the last name on
// it is let go.
TEST_F(LockFileTest, NamesSharingAnOffsetShareOneLockAndNeitherIsLost) {
  FileLockService a(path_, 1, "", SameOffset), b(path_, 2, "", SameOffset);
  ASSERT_TRUE(take(a, {"ONE", "TWO"}));
  ASSERT_TRUE(a.unlock("ONE").ok());
  EXPECT_FALSE(take(b, {"THREE"})) << "TWO still holds the byte";
  ASSERT_TRUE(a.unlock("TWO").ok());
  EXPECT_TRUE(take(b, {"THREE"}));
}

// The directory does not exist, so the lock file cannot be opened. Even a request that is willing
// to wait must come back with an error, and granted, which starts as true, must be set to false.
TEST_F(LockFileTest, AnUnusableLockFileIsAnErrorNotAGrant) {
  FileLockService a(dir_ + "/missing/SHOP.LCK", 1, "");
  bool granted = true;
  const Status s = a.lockSet({"X"}, true, &granted);
  EXPECT_FALSE(s.ok());
  EXPECT_FALSE(granted);
  EXPECT_FALSE(a.holds("X"));
}

TEST_F(LockFileTest, SettingsComeFromTheEnvironment) {
  std::unique_ptr<LockService> service;
  ASSERT_TRUE(OpenFileLockService(MapEnvironment({{"SHOP_LOCKS", path_}, {"SHOP_CONNECTION", "12"}}), &service).ok());
  EXPECT_EQ(service->connectionNumber(), 12);
  EXPECT_EQ(service->warning(), "") << "/tmp lies on a local filesystem here";
  // Opened directly on the same path, so a conflict with the service shows which file the service
  // really locks.
  FileLockService other(path_, 2, "");
  ASSERT_TRUE(take(*service, {"N"}));
  EXPECT_FALSE(take(other, {"N"})) << "the service locks the SHOP_LOCKS file";

  // A bad connection setting stops the opening even though the lock file itself is usable.
  EXPECT_FALSE(OpenFileLockService(MapEnvironment({{"SHOP_CONNECTION", "x"}, {"SHOP_LOCKS", path_}}), &service).ok());
}

}  // namespace
}  // namespace shop::platform
