// An index held for a walk: read afresh when the hold begins, though the
// station held an older copy; no other station takes its lock meanwhile;
// afterwards every command takes the lock and reads the index again.
#include <gtest/gtest.h>

#include <vector>

#include "station_fixture.h"
#include "storage/keyed_access.h"
#include "storage/network.h"
#include "tests/ui/shop_key_tables.h"
#include "ui/key_tables.h"

namespace shop::storage {
namespace {

constexpr const char* kIndex = "C:HOLD.IDX";

struct Station {
  Station(platform::MemoryFileSystem& files, platform::MemoryLockTable& table, int number, int connection)
      : locks(table, number, connection) {
    testing::WireStation(p, env, files, clock, console, locks);
  }
  void command(const std::string& text) {
    p.index.IndexCommandText = text;
    ExecuteIndexCommand(p);
    ASSERT_EQ(p.index.IndexStatus, 0) << text;
  }
  // The keys of slot 1 in order.
  std::vector<std::string> walk() {
    std::vector<std::string> keys;
    for (IndexKeyNumberCommand(p, "F", "1", "1"); p.index.IndexStatus == 0; IndexFileCommand(p, "N", 1)) {
      GetIndexKey(p, 1, 8);
      keys.push_back(p.index.IndexKeyValue);
    }
    return keys;
  }
  // Whether this station's request for the index's lock is granted at once.
  bool lockGranted() {
    const std::string name = "C:HOLD    IDX";
    EXPECT_EQ(LogNamedRecord(p, name), kNetDone);
    const bool granted = LockRecordSet(p, 0) == kNetDone;
    EXPECT_EQ(ClearNamedRecord(p, name), kNetDone);
    return granted;
  }
  platform::MapEnvironment env;
  platform::FixedClock clock;
  platform::VirtualConsole console;
  platform::MemoryLockService locks;
  Program p;
};

class ReadHoldTest : public ::testing::Test {
 protected:
  ReadHoldTest() {
    a.command("C\\" + std::string(kIndex) + "\\8\\1\\A\\1");
    a.command("I\\1\\KEY1");
    a.command("Y\\2");
    b.command("Y\\2");
    b.command("O\\" + std::string(kIndex) + "\\1");
  }
  platform::MemoryFileSystem files;
  platform::MemoryLockTable table;
  Station a{files, table, 1, 5};
  Station b{files, table, 2, 26};
};

TEST_F(ReadHoldTest, AHeldIndexIsReadAfreshAndNoOtherStationTakesItsLock) {
  EXPECT_EQ(a.walk(), (std::vector<std::string>{"KEY1"}));  // a's copy of the index
  b.command("I\\1\\KEY2");
  {
    const IndexReadHold hold(a.p, 1, kIndex);
    ASSERT_TRUE(hold.held());
    EXPECT_EQ(a.walk(), (std::vector<std::string>{"KEY1", "KEY2"}));
    EXPECT_FALSE(b.lockGranted());
  }
  EXPECT_TRUE(b.lockGranted());
  EXPECT_TRUE(a.p.net.logged_records.empty());
  b.command("I\\1\\KEY3");  // after the hold, a reads the index again for each command
  EXPECT_EQ(a.walk(), (std::vector<std::string>{"KEY1", "KEY2", "KEY3"}));
}

TEST_F(ReadHoldTest, AnIndexErrorLetsTheIndexGoBeforeItIsShown) {
  files.put("KR3.MAS", ui::testing::kShopKeyTables);
  ui::ReadKeyTables(a.p, "KR3.MAS");
  const IndexReadHold hold(a.p, 1, kIndex);
  ASSERT_TRUE(hold.held());
  bool granted_while_shown = false;
  a.console.onPresent([&](const platform::VideoMemory&) { granted_while_shown = b.lockGranted(); });
  a.console.type("\x1b");  // past the message
  a.p.index.IndexCommandText = "N\\99";  // no slot 99
  ExecuteIndexCommand(a.p);
  EXPECT_TRUE(granted_while_shown);
  EXPECT_EQ(a.p.index.IndexStatus, kBadCommand);  // the command's own outcome
  EXPECT_FALSE(hold.held());
  b.command("I\\1\\KEY2");  // lock mode 2 again: a reads the index for each command
  EXPECT_EQ(a.walk(), (std::vector<std::string>{"KEY1", "KEY2"}));
}

}  // namespace
}  // namespace shop::storage
