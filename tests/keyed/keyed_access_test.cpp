/*
 * Runs the keyed index calls against three kinds of kit and checks what they send and what they
 * leave in the program's state. KeyedTest supplies a scripted kit that records command texts and
 * hands out queued replies in order, so a reply must be queued before the call that uses it. An
 * Esc is likewise typed ahead wherever an error message will wait for a key. RealKitTest clears
 * the scripted entry to reach a real kit over the program's files, and KitCauseTest routes
 * commands to its own kit on a disk that can be made to fail.
 */
#include "storage/keyed_access.h"

#include <functional>

#include "frame/file_params.h"
#include "tests/case_name.h"
#include "platform/fault_files.h"
#include "storage/index_kit.h"
#include "tests/keyed/keyed_test_support.h"

namespace shop::storage {
namespace {

using testing::KeyedTest;

// One call and its effect on the shared index fields, which are set before the call so that no
// case depends on a default. expected_texts must hold at least one text, because the test reads
// its last element.
struct CommandCase {
  const char* name;
  std::string key_number_before;
  int16_t record_before;
  std::function<void(Program&)> call;
  std::vector<std::string> expected_texts;
  std::string key_number_after;
};
// GoogleTest finds this overload by argument-dependent lookup and prints a failing case by its
// name.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandTextTest : public KeyedTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTextTest, SendsTheCommandText) {
  const CommandCase& c = GetParam();
  p.index.IndexKeyNumber = c.key_number_before;
  p.index.IndexRecordNumber = c.record_before;
  reply(0, 1);
  c.call(p);
  EXPECT_EQ(sent, c.expected_texts);
  EXPECT_EQ(p.index.IndexCommandText, c.expected_texts.back());
  EXPECT_EQ(p.index.IndexKeyNumber, c.key_number_after);
}

// The letter goes out in upper case and backslashes separate the fields. A search with an empty
// key number sends and stores 1, while an insert sends no key number and leaves it empty. Delete
// takes its record from the last record number, here 7. Advance sends record 0 as 1 but sends 12
// unchanged. An empty letter still leaves its separator, so the text begins with a backslash.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTextTest,
    ::testing::Values(
        CommandCase{"SearchWithoutKeyNumber", "", 0,
                    [](Program& p) { IndexKeyCommand(p, "s", 2, " 42"); }, {"S\\1\\2\\ 42"}, "1"},
        CommandCase{"GenericKeepsKeyNumber", "2", 0,
                    [](Program& p) { IndexKeyCommand(p, "g", 2, "1SMITH"); }, {"G\\2\\2\\1SMITH"}, "2"},
        CommandCase{"InsertCarriesEveryKey", "", 0,
                    [](Program& p) { IndexKeyCommand(p, "i", 1, "K1\\K2"); }, {"I\\1\\K1\\K2"}, ""},
        CommandCase{"DeleteUsesLastRecord", "1", 7,
                    [](Program& p) { IndexKeyCommand(p, "D", 2, "K1"); }, {"D\\7\\Y\\2\\K1"}, "1"},
        CommandCase{"AdvanceFromRecordZero", "1", 0,
                    [](Program& p) { IndexEntryCommand(p, "A", 2, "1AB"); }, {"A\\1\\1\\2\\1AB"}, "1"},
        CommandCase{"AdvanceFromRecord", "2", 12,
                    [](Program& p) { IndexEntryCommand(p, "a", 1, "1AB"); }, {"A\\2\\12\\1\\1AB"}, "2"},
        CommandCase{"EmptyLetterKeepsItsField", "1", 0,
                    [](Program& p) { IndexKeyCommand(p, "", 2, "K1"); }, {"\\1\\2\\K1"}, "1"},
        CommandCase{"CloseSlot", "1", 0, [](Program& p) { IndexFileCommand(p, "k", 2); }, {"K\\2"}, "1"},
        CommandCase{"FirstOfKeyNumber", "", 0,
                    [](Program& p) { IndexKeyNumberCommand(p, "f", "2", "1"); }, {"F\\2\\1"}, "2"},
        CommandCase{"ReplaceKey", "", 0,
                    [](Program& p) { ReplaceIndexKey(p, 3, 5, 2, "1OLD", "1NEW"); },
                    {"R\\3\\5\\2\\1OLD\\1NEW"}, "3"},
        CommandCase{"ExecuteAsSet", "", 0,
                    [](Program& p) {
                      p.index.IndexCommandText = "C\\C:TPHYSCAL.IDX\\8\\1\\A\\1";
                      ExecuteIndexCommand(p);
                    },
                    {"C\\C:TPHYSCAL.IDX\\8\\1\\A\\1"}, ""}),
    test_names::Printed());

TEST_F(KeyedTest, AdvanceLeavesTheRecordNumberTheKitGives) {
  reply(0, 1);
  IndexEntryCommand(p, "A", 2, "1AB");
  EXPECT_EQ(p.index.IndexRecordNumber, 1);
}

TEST_F(KeyedTest, OpenIndexedFileSetsLockModeOpensIndexAndDataFile) {
  // The two drive letters differ so that a mix-up shows: the data file must open on C and the
  // index on D. The index name is the data name with its extension changed to IDX.
  p.shop.FileDirectory[2] = {"", "C", "D", "", "256", "TICKETS.DAT", "1", ""};
  frame::FileParams(p, 2);
  OpenIndexedFile(p, 2);
  EXPECT_EQ(sent, (std::vector<std::string>{"Y\\2", "O\\D:TICKETS.IDX\\2"}));
  RandomFile* data = RandomFileAt(p, 2);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->record_length, 256);
  EXPECT_EQ(data->file->name(), "C:TICKETS.DAT");
}

TEST_F(KeyedTest, OpenIndexedFileWithoutRecordLengthReportsCannotOpen) {
  // The record length of 0 is what makes the open fail; no error reply is scripted for the kit.
  p.shop.FileDirectory[2] = {"", "C", "C", "", "0", "TICKETS.DAT", "1", ""};
  frame::FileParams(p, 2);
  pressEsc();
  OpenIndexedFile(p, 2);
  EXPECT_EQ(p.index.IndexStatus, kCannotOpen);
  EXPECT_EQ(RandomFileAt(p, 2), nullptr);
  EXPECT_TRUE(rowShows(22, " * Command:O     22:Index File Not Created on Open * "));
}

TEST_F(KeyedTest, CloseIndexedFileClosesSlotAndDataFileAndReleasesIt) {
  p.shop.FileDirectory[2] = {"", "C", "C", "", "256", "TICKETS.DAT", "1", ""};
  frame::FileParams(p, 2);
  OpenIndexedFile(p, 2);
  // Proves the slot was registered first; otherwise the zero count after the close would prove
  // nothing.
  ASSERT_EQ(p.net.open_files.count(2), 1u);
  CloseIndexedFile(p, 2);
  EXPECT_EQ(sent.back(), "K\\2");
  EXPECT_EQ(RandomFileAt(p, 2), nullptr);
  EXPECT_EQ(p.net.open_files.count(2), 0u);
}

// The kit's record has 32 bits but the program's field has 16. When ends is true the call throws,
// and expected is not looked at.
struct RecordCase {
  uint32_t kit_record;
  bool ends;
  int16_t expected;
};
void PrintTo(const RecordCase& c, std::ostream* os) { *os << "kit record " << c.kit_record; }

class RecordNumberTest : public KeyedTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordNumberTest, AboveTheLimitEndsTheProgram) {
  const RecordCase& c = GetParam();
  reply(0, c.kit_record);
  pressEsc();
  if (c.ends) {
    EXPECT_THROW(IndexKeyCommand(p, "S", 2, "K"), ProgramExit);
    EXPECT_TRUE(rowShows(22, " * Index Overflow - Record 32766 Exceeded * "));
    // The typed Esc is gone, so the message did wait for a key before the program ended.
    EXPECT_EQ(console.pendingKeys(), 0u);
  } else {
    IndexKeyCommand(p, "S", 2, "K");
    EXPECT_EQ(p.index.IndexRecordNumber, c.expected);
    EXPECT_FALSE(rowShows(22, "Overflow"));
  }
}

// Only the low 16 bits count: 0x10005 becomes 5 and passes, while 0x18000 becomes 32768, above the
// limit of 32766, and ends the program. 32766 itself is still accepted.
INSTANTIATE_TEST_SUITE_P(Records, RecordNumberTest,
                         ::testing::Values(RecordCase{32766, false, 32766}, RecordCase{1, false, 1},
                                           RecordCase{0x10005, false, 5}, RecordCase{32767, true, 0},
                                           RecordCase{0xFFFF, true, 0}, RecordCase{0x18000, true, 0}),
                         test_names::Printed());

struct StatusCase {
  int status;
  bool ends;
  std::string message;  // empty: nothing shown
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << "status " << c.status; }

class StatusTest : public KeyedTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTest, ShowsTheErrorAndEndsOnlyWhenFatal) {
  const StatusCase& c = GetParam();
  reply(c.status, 3);
  pressEsc();
  if (c.ends) {
    EXPECT_THROW(IndexKeyCommand(p, "S", 2, "K"), ProgramExit);
  } else {
    IndexKeyCommand(p, "S", 2, "K");
    EXPECT_EQ(p.index.IndexStatus, c.status);
    // The record number is taken from the reply even when the status is an error.
    EXPECT_EQ(p.index.IndexRecordNumber, 3);
  }
  if (c.message.empty()) {
    // The Esc still waiting shows that no message stopped to read a key.
    EXPECT_EQ(console.pendingKeys(), 1u);
    EXPECT_FALSE(rowShows(22, "Command"));
  } else {
    EXPECT_EQ(console.pendingKeys(), 0u);
    EXPECT_TRUE(rowShows(22, c.message)) << video().rowText(22);
  }
}

// Statuses 12, 13, 15 and 16 pass silently, as 0 does. The others show a message, but only 23 and
// 24 also end the program. Status 3 has no wording of its own, so nothing follows "Index".
INSTANTIATE_TEST_SUITE_P(
    Statuses, StatusTest,
    ::testing::Values(StatusCase{0, false, ""}, StatusCase{12, false, ""}, StatusCase{13, false, ""},
                      StatusCase{15, false, ""}, StatusCase{16, false, ""},
                      StatusCase{9, false, " * Command:S     9:Index Key Space Full * "},
                      StatusCase{3, false, " * Command:S     3:Index  * "},
                      StatusCase{25, false, " * Command:S     25:Index Write Error * "},
                      StatusCase{23, true, " * Command:S     23:Index Out Of Directory Space * "},
                      StatusCase{24, true, " * Command:S     24:Index Diskette Full * "},
                      StatusCase{144, false, " * Command:S     144:Index Code Bad* "}),
    test_names::Printed());

struct KeyCase {
  int16_t first;
  int16_t count;
  std::string expected;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.count << " from " << c.first; }

class GetIndexKeyTest : public KeyedTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GetIndexKeyTest, ReadsTheEntryWithoutZeroBytes) {
  const KeyCase& c = GetParam();
  using namespace std::string_literals;
  // The s suffix keeps the embedded zero bytes, which a plain C string would cut off. The entry is
  // 14 bytes: seven letters and a zero, then 00 00 00 05, then two more zeros.
  reply(0, 5, "ABCDEFG\0"s + "\0\0\0\x05"s + "\0\0"s);
  IndexKeyCommand(p, "S", 2, "ABCDEFG");
  GetIndexKey(p, c.first, c.count);
  EXPECT_EQ(p.index.IndexKeyValue, c.expected);
}

// Positions count from 1, and the range is clipped to the entry. From 10 for 500 covers bytes 10
// to 14, where only the 05 at position 12 is not zero. From -4 for 6 covers positions -4 to 1, so
// only the A remains.
INSTANTIATE_TEST_SUITE_P(Keys, GetIndexKeyTest,
                         ::testing::Values(KeyCase{1, 8, "ABCDEFG"}, KeyCase{3, 2, "CD"},
                                           KeyCase{1, 12, "ABCDEFG\x05"}, KeyCase{10, 500, "\x05"},
                                           KeyCase{1, 0, ""}, KeyCase{-4, 6, "A"}),
                         test_names::Printed());

// The second reply carries no key, so the ABC left by the search must not be read again.
TEST_F(KeyedTest, GetIndexKeyIsEmptyAfterACommandWithoutPosition) {
  reply(0, 5, "ABC");
  IndexKeyCommand(p, "S", 2, "ABC");
  reply(kNoRecords);
  IndexKeyNumberCommand(p, "F", "1", "2");
  GetIndexKey(p, 1, 8);
  EXPECT_EQ(p.index.IndexKeyValue, "");
}

}  // namespace
}  // namespace shop::storage

namespace shop::storage {
namespace {

// The real kit, started by the first command over the program's files.
class RealKitTest : public testing::KeyedTest {
 protected:
  // The base constructor has already installed the scripted kit, so it has to be cleared here,
  // before any command runs.
  RealKitTest() { p.index.kit_entry = nullptr; }
};

TEST_F(RealKitTest, GetIndexKeyDropsTheZeroFillOfAShortKey) {
  p.index.IndexCommandText = "C\\C:KEYS.IDX\\8\\1\\A\\3";
  ExecuteIndexCommand(p);
  IndexKeyCommand(p, "I", 3, "ABCDEFG");
  ASSERT_EQ(p.index.IndexRecordNumber, 1);
  IndexKeyCommand(p, "S", 3, "ABCDEFG");
  ASSERT_EQ(p.index.IndexStatus, 0);
  // The seven-letter key leaves position 8 as zero fill, which is dropped.
  GetIndexKey(p, 1, 8);
  EXPECT_EQ(p.index.IndexKeyValue, "ABCDEFG");
  // Past the key: the record number 00 00 00 01, less its zero bytes.
  GetIndexKey(p, 1, 12);
  EXPECT_EQ(p.index.IndexKeyValue, "ABCDEFG\x01");
}

TEST_F(RealKitTest, ClosedSlotShowsTheKitsError) {
  // Slot 4 is never opened, so the kit's error is shown and waits for this key.
  pressEsc();
  IndexKeyCommand(p, "S", 4, "ABC");
  EXPECT_EQ(p.index.IndexStatus, kSlotNotOpen);
  EXPECT_TRUE(rowShows(22, " * Command:S     11:Index Access of UnOpened File * "));
}


// The kit itself on a disk that fails: the message names the index file and
// the host's reason; the kit's status stays its own.
class KitCauseTest : public KeyedTest {
 protected:
  // The members are built before this body runs, so the kit is ready to be called. The index is
  // created directly through the kit, in slot 1, while the disk still works.
  KitCauseTest() {
    p.index.kit_entry = [this](const std::string& text) { return kit.command(text); };
    EXPECT_EQ(kit.command("C\\TICKETS.IDX\\8\\1\\A\\1").status, 0);
  }
  // Declaration order matters: the disk refers to memory and the kit to the disk, so each must be
  // built after the one it uses.
  platform::MemoryFileSystem memory;
  platform::FaultyFileSystem disk{memory};
  IndexKit kit{disk, nullptr};
};

TEST_F(KitCauseTest, AnIndexWriteThatFailsNamesTheFileAndTheReason) {
  struct Case {
    const char* label;
    std::function<void(platform::FaultyFileSystem&)> inject;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"full disk", [](platform::FaultyFileSystem& d) { d.fillDiskAtWrite(1); }, kDiskFull,
       " * Cannot Write C:TICKETS.IDX: No Space Left On Device * "},
      {"read-only index", [](platform::FaultyFileSystem& d) { d.failNth(platform::FileOp::Write, 1, EROFS); },
       kWriteError, " * Cannot Write C:TICKETS.IDX: Read-only File System * "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Closing and reopening slot 1 gives each case a freshly opened index. The fault is injected
    // only afterwards, so it strikes an insert and not the open.
    ASSERT_EQ(kit.command("K\\1").status, 0);
    ASSERT_EQ(kit.command("O\\TICKETS.IDX\\1").status, 0);
    disk.clearFaults();
    c.inject(disk);
    // Inserts until one fails: a full disk stops the first that grows a file.
    p.index.IndexStatus = 0;
    // A fatal status leaves by ProgramExit, which is swallowed so that the status and message can
    // still be checked below.
    try {
      // The limit of 100 makes a fault that never strikes fail the status check instead of looping
      // forever.
      for (int key = 0; key < 100 && p.index.IndexStatus == 0; ++key) {
        // Which insert will fail is not known in advance, so an Esc is typed before each one.
        pressEsc();
        p.index.IndexCommandText = "I\\1\\KEY" + std::to_string(key);
        ExecuteIndexCommand(p);
      }
    } catch (const ProgramExit&) {
    }
    EXPECT_EQ(p.index.IndexStatus, c.status);
    EXPECT_TRUE(rowShows(22, c.message)) << video().rowText(22);
    // The next case closes and reopens the index, which needs a working disk.
    disk.clearFaults();
  }
}

}  // namespace
}  // namespace shop::storage
