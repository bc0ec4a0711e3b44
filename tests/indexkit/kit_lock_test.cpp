// Lock modes: the network calls around each command, and what another
// station sees.
#include "tests/indexkit/kit_fixture.h"

namespace shop::storage::kit_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each override appends its call to calls before it answers, so a call that is refused through
// log_ok or lock_ok still shows in the list, in the order it came.
class RecordingNetwork : public KitNetwork {
 public:
  bool logNamedRecord(const std::string& name) override {
    calls.push_back("log " + name);
    return log_ok;
  }
  bool lockRecordSet(bool wait) override {
    calls.push_back(wait ? "lock wait" : "lock at once");
    return lock_ok;
  }
  void clearNamedRecord(const std::string& name) override { calls.push_back("clear " + name); }
  void setShareable(const std::string& name) override { calls.push_back("shareable " + name); }
  void clearFile(const std::string& name) override { calls.push_back("release " + name); }

  std::vector<std::string> calls;
  bool log_ok = true;
  bool lock_ok = true;
};

// net is declared before station, so it is built first and destroyed last; station keeps using its
// address for as long as it lives.
class LockTest : public KitTest {
 public:
  void SetUp() override {
    ASSERT_EQ(station.command("C\\TPhyscal.IDX\\8\\1\\A\\1").status, 0);
    // Creating the index has already recorded its shareable calls; clearing them lets a test
    // compare the whole list.
    net.calls.clear();
  }
  RecordingNetwork net;
  IndexKit station{fs, &net};
};

TEST_F(LockTest, CreateMarksBothFilesShareableAndCloseReleasesThem) {
  ASSERT_EQ(station.command("C\\TPhyscal.IDX\\8\\1\\A\\2").status, 0);
  ASSERT_EQ(station.command("K\\2").status, 0);
  EXPECT_THAT(net.calls, ElementsAre("log C:TPHYSCALIDX", "lock wait", "shareable C:TPHYSCAL.IDX",
                                     "shareable C:TPHYSCAL.MAP", "clear C:TPHYSCALIDX", "release C:TPHYSCAL.IDX",
                                     "release C:TPHYSCAL.MAP"));
}

// In the modes that take no lock for each command, a change still waits for
// the index's lock (mode 3 is refused at once): a station that holds it for
// long (shopdata reindex) keeps every change out. Reads take none. A wait
// that fails (no usable lock file) leaves mode 0 as it was.
TEST_F(LockTest, InEveryModeAChangeTakesTheIndexLock) {
  const struct {
    const char* mode;
    bool lock_ok;
    int status;
    const char* lock;
  } cases[] = {{"Y\\0", true, 0, "lock wait"},  {"Y\\1", true, 0, "lock wait"},
               {"Y\\4", true, 0, "lock wait"},  {"Y\\0", false, 0, "lock wait"},
               {"Y\\3", false, 144, "lock at once"}};
  int key = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.lock_ok ? "" : ", refused"));
    ASSERT_EQ(station.command(c.mode).status, 0);
    net.lock_ok = c.lock_ok;
    for (const std::string& change : {"I\\1\\K" + std::to_string(++key), std::string("W\\1")}) {
      net.calls.clear();
      EXPECT_EQ(station.command(change).status, c.status) << change;
      EXPECT_THAT(net.calls, ElementsAre("log C:TPHYSCALIDX", c.lock, "clear C:TPHYSCALIDX")) << change;
    }
  }
}

TEST_F(LockTest, ModesTwoAndThreeLockTheIndexForEachCommand) {
  // The index is empty, so 16 means the command got past the locking and found no key. A refused
  // lock gives 144 and the logged name is still cleared; a refused log gives 145, with neither a
  // lock nor a clear after it.
  const struct {
    const char* mode;
    bool log_ok;
    bool lock_ok;
    int status;
    std::vector<std::string> calls;
  } cases[] = {
      {"Y\\0", true, true, 16, {}},
      {"Y\\1", true, true, 16, {}},
      {"Y\\4", true, true, 16, {}},
      {"Y\\2", true, true, 16, {"log C:TPHYSCALIDX", "lock wait", "clear C:TPHYSCALIDX"}},
      {"Y\\3", true, true, 16, {"log C:TPHYSCALIDX", "lock at once", "clear C:TPHYSCALIDX"}},
      {"Y\\3", true, false, 144, {"log C:TPHYSCALIDX", "lock at once", "clear C:TPHYSCALIDX"}},
      {"Y\\2", true, false, 144, {"log C:TPHYSCALIDX", "lock wait", "clear C:TPHYSCALIDX"}},
      {"Y\\2", false, true, 145, {"log C:TPHYSCALIDX"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(station.command(c.mode).status, 0);
    // The mode is set before the clearing, so the list holds only what the F command causes.
    net.calls.clear();
    net.log_ok = c.log_ok;
    net.lock_ok = c.lock_ok;
    EXPECT_EQ(station.command("F\\1\\1").status, c.status);
    EXPECT_EQ(net.calls, c.calls);
  }
}

// The key has 10 characters against a key length of 8. The error comes after the lock is taken, so
// returning early without the clear would leave the name logged.
TEST_F(LockTest, AFailedCommandStillClearsTheName) {
  station.command("Y\\2");
  net.calls.clear();
  EXPECT_EQ(station.command("I\\1\\TOOLONGKEY").status, 10);
  EXPECT_THAT(net.calls, ElementsAre("log C:TPHYSCALIDX", "lock wait", "clear C:TPHYSCALIDX"));
}

TEST_F(LockTest, InSharedModesEachCommandSeesTheOtherStationsChanges) {
  IndexKit other(fs, nullptr);
  ASSERT_EQ(other.command("O\\TPHYSCAL.IDX\\1").status, 0);
  for (IndexKit* k : {&station, &other}) ASSERT_EQ(k->command("Y\\2").status, 0);
  // The stations take turns, other on even i and station on odd. Record i + 1 proves that the
  // writer read the header the other one had just changed: with a stale count, i = 1 would give
  // record 1 again instead of 2.
  for (int i = 0; i < 40; ++i) {
    IndexKit& writer = i % 2 ? station : other;
    ASSERT_EQ(writer.command("I\\1\\K" + std::to_string(100 + i)).record, i + 1u);
  }
  KitResult last = station.command("L\\1\\1");
  EXPECT_EQ(last.keyText(), "K139");
  EXPECT_EQ(other.command("D\\40\\Y\\1\\K139").status, 0);
  EXPECT_EQ(station.command("Q\\1").record, 40u);
  // station stood on K139, which other has since deleted. The step lands on K138, the last key
  // left, instead of relying on the vanished entry.
  EXPECT_EQ(station.command("N\\1").keyText(), "K138");
  EXPECT_THAT(CheckIndex(fs, "TPHYSCAL.IDX"), IsEmpty());
}

// Another station makes the index anew, then a file is removed: in every
// shared mode the first station goes on in the new index, then gets 22 for
// a change. Modes 2 and 3 ask after the node file only for a change; the
// map file, which C replaces last, for every command.
TEST_F(LockTest, AStationFollowsTheIndexFilesNowUnderTheNames) {
  const struct {
    const char* mode;
    const char* removed;
    bool read_notices;
  } cases[] = {{"Y\\1", "TPHYSCAL.IDX", true},
               {"Y\\2", "TPHYSCAL.IDX", false},
               {"Y\\2", "TPHYSCAL.MAP", true},
               {"Y\\3", "TPHYSCAL.MAP", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + ", then " + c.removed + " removed");
    ASSERT_EQ(station.command("C\\TPhyscal.IDX\\8\\1\\A\\1").status, 0);
    RecordingNetwork other_net;
    IndexKit other(fs, &other_net);
    for (IndexKit* k : {&station, &other}) ASSERT_EQ(k->command(c.mode).status, 0);
    // This insert must come before other creates the index anew, so that station has the old index
    // in use when the files change under it.
    ASSERT_EQ(station.command("I\\1\\OLD").record, 1u);
    ASSERT_EQ(other.command("C\\TPhyscal.IDX\\8\\1\\A\\1").status, 0);
    ASSERT_EQ(other.command("I\\1\\NEW").record, 1u);
    EXPECT_EQ(station.command("S\\1\\1\\NEW").status, 0);
    // Record 2 shows that station counts on from NEW, record 1 of the new index. In the old index
    // OLD was record 1 too, so the search for NEW above is what tells the two apart.
    EXPECT_EQ(station.command("I\\1\\MINE").record, 2u);
    EXPECT_EQ(other.command("S\\1\\1\\MINE").record, 2u);
    EXPECT_EQ(other.command("S\\1\\1\\OLD").status, 15) << "after every key there";
    EXPECT_THAT(CheckIndex(fs, "TPHYSCAL.IDX"), IsEmpty());
    ASSERT_TRUE(fs.remove(c.removed).ok());
    // In mode 2 with the node file gone, a search is not checked, as only a change is sure to
    // notice.
    if (c.read_notices) {
      EXPECT_EQ(station.command("S\\1\\1\\MINE").status, 22);
    }
    EXPECT_EQ(station.command("I\\1\\LOST").status, 22);
  }
}

// A hold takes the locks of the slots' indexes together, once; the commands
// under it take none, and after release each command locks again. A hold
// that is refused leaves nothing logged, and commands lock one by one.
TEST_F(LockTest, AHoldTakesTheIndexLocksOnceForItsCommands) {
  const struct {
    const char* mode;
    bool lock_ok;
    const char* lock;
  } cases[] = {{"Y\\2", true, "lock wait"}, {"Y\\3", true, "lock at once"}, {"Y\\2", false, "lock wait"}};
  ASSERT_EQ(station.command("C\\TICKETS.IDX\\8\\1\\A\\2").status, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.lock_ok ? "" : ", refused"));
    ASSERT_EQ(station.command(c.mode).status, 0);
    net.calls.clear();
    net.lock_ok = c.lock_ok;
    EXPECT_EQ(station.hold({1, 2, 1}), c.lock_ok);
    EXPECT_EQ(station.holding(), c.lock_ok);
    std::vector<std::string> expected = {"log C:TPHYSCALIDX", "log C:TICKETS IDX", c.lock};
    if (!c.lock_ok) expected.insert(expected.end(), {"clear C:TPHYSCALIDX", "clear C:TICKETS IDX"});
    EXPECT_EQ(net.calls, expected);
    net.lock_ok = true;
    net.calls.clear();
    for (const char* command : {"F\\1\\1", "I\\1\\K1", "F\\1\\2"}) station.command(command);
    EXPECT_EQ(station.heldCommands(), c.lock_ok ? 3 : 0);
    if (c.lock_ok) {
      EXPECT_THAT(net.calls, IsEmpty());
      station.release();
      EXPECT_THAT(net.calls, ElementsAre("clear C:TPHYSCALIDX", "clear C:TICKETS IDX"));
    } else {
      EXPECT_EQ(net.calls.size(), 9u) << "three commands, each locking";
    }
    net.calls.clear();
    station.command("F\\1\\1");
    EXPECT_THAT(net.calls, ElementsAre("log C:TPHYSCALIDX", c.lock, "clear C:TPHYSCALIDX"));
    ASSERT_EQ(station.command("D\\1\\Y\\1\\K1").status, 0);
  }
}

// Under a hold no other station changes the index, so it is read by the
// first command only; the next hold reads it afresh and follows files put
// under its names meanwhile (another station's C, as a rebuild renames).
TEST_F(LockTest, AHeldIndexIsReadAtTheHoldsFirstCommandAndFollowedAtTheNext) {
  const struct {
    const char* change;
    const char* search;
    uint32_t record;
  } cases[] = {{"I\\1\\ADDED", "S\\1\\1\\ADDED", 2}, {"C\\TPhyscal.IDX\\8\\1\\A\\1", "S\\1\\1\\FIRST", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    ASSERT_EQ(station.command("C\\TPhyscal.IDX\\8\\1\\A\\1").status, 0);
    ASSERT_EQ(station.command("Y\\2").status, 0);
    ASSERT_EQ(station.command("I\\1\\FIRST").record, 1u);
    IndexKit other(fs, nullptr);
    ASSERT_EQ(other.command("O\\TPHYSCAL.IDX\\1").status, 0);
    ASSERT_EQ(other.command("Y\\2").status, 0);
    ASSERT_TRUE(station.hold({1}));
    EXPECT_EQ(station.command("T\\1").record, 1u);
    ASSERT_EQ(other.command(c.change).status, 0);  // a station that breaks the lock, to show what is read when
    EXPECT_EQ(station.command("T\\1").record, 1u) << "the header as the hold first read it";
    station.release();
    ASSERT_TRUE(station.hold({1}));
    const KitResult& found = station.command(c.search);
    EXPECT_EQ(found.status == 0 ? found.record : 0u, c.record);
    station.release();
  }
}

TEST(TreeLimit, AnInsertThatWouldGrowAnEighthLevelIsRefused) {
  platform::MemoryFileSystem fs;
  IndexKit kit(fs, nullptr);
  // Sixteen key numbers, so that the tree is full before the record numbers run out.
  ASSERT_EQ(kit.command("C\\T.IDX\\120\\16\\A\\1").status, 0);
  KitResult r;
  uint32_t n = 0;
  char key[16];
  auto keys = [&](uint32_t i) {
    std::string text;
    for (int k = 0; k < 16; ++k) {
      std::snprintf(key, sizeof key, "\\%d%06u", k, i);
      text += key;
    }
    return text;
  };
  for (n = 1; n < 200000; ++n) {
    r = kit.command("B\\1" + keys(n));
    if (r.status) break;
  }
  ASSERT_EQ(r.status, 9);
  EXPECT_EQ(kit.command("T\\1").record, n - 1);
  ASSERT_EQ(kit.command("W\\1").status, 0);
  EXPECT_EQ(kit.command("Q\\1").record, n);
  EXPECT_THAT(CheckIndex(fs, "T.IDX"), IsEmpty());
}

}  // namespace
}  // namespace shop::storage::kit_test
