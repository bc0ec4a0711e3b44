// The physical file: its records, its whole-file lock, display and
// initialising.
#include "programs/physcnt/physical_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "platform/text.h"
#include "tests/network/station_fixture.h"
#include "tests/physcnt/physcnt_fixture.h"

namespace shop::physcnt {
namespace {

constexpr const char* kEsc = "\x1b";

TEST(PhysicalRecord, ThreeTextsInATextRecordOf128Bytes) {
  const std::string bytes = EncodePhysicalRecord({"    12", "  1234", "5"});
  // The quoted texts take 8, 8 and 3 characters, the two commas 2 and the line end 2, which makes
  // 23; blanks fill the other 105.
  EXPECT_EQ(bytes, "\"    12\",\"  1234\",\"5\"\r\n" + std::string(128 - 23, ' '));
  // Covers a comma inside a text, an empty location, an inner blank and letters in the ticket,
  // each of which must survive the round trip.
  const std::vector<PhysicalRecord> cases = {
      {"    12", "  1234", "5"}, {"A,1", "    77", "0"}, {"", "     1", "9"}, {"ab c", "  12AB", "3"}};
  for (const PhysicalRecord& r : cases) EXPECT_EQ(DecodePhysicalRecord(EncodePhysicalRecord(r)), r) << r.location;
}

TEST(PhysicalRecord, ADamagedRecordReadsAsWhatItHoldsWithinItsBytes) {
  // The first two texts with their comma take 11 bytes and 117 blanks fill up to 128, so the "9"
  // starts just outside the record and must not be read.
  std::string spilled = "\"A1\",\"  12\"" + std::string(117, ' ') + "\"9\"";  // the third text lies past byte 128
  EXPECT_EQ(DecodePhysicalRecord(spilled), (PhysicalRecord{"A1", "  12", ""}));
  EXPECT_EQ(DecodePhysicalRecord(std::string(128, '\0')), (PhysicalRecord{}));
  // Blanks before an unquoted text are dropped, while quoted ones are kept. The input may also be
  // shorter than 128 bytes.
  EXPECT_EQ(DecodePhysicalRecord("\"B7\",  1234,5\r\n"), (PhysicalRecord{"B7", "1234", "5"}));
  // A text whose closing quote is absent runs to the end of the data, and the texts after it are
  // empty.
  EXPECT_EQ(DecodePhysicalRecord("\"unended"), (PhysicalRecord{"unended", "", ""}));
}

class PhysicalFileTest : public testing::PhyscntTest {
 protected:
  PhysicalFileTest() { startUp(); }
  platform::MemoryLockService other_station{lock_table, 2};
};

TEST_F(PhysicalFileTest, AGrantedLockCountsTheWholeRecordsAndIsHeldUntilClose) {
  addCountedTickets(3);
  {
    PhysicalFile file(p, state);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(state.PhysicalLockStatus, 0);
    // Three whole records are 384 bytes, and 384 / 128 + 1 = 4 is the next to write.
    EXPECT_EQ(state.NextRecordNumber, 4);
    EXPECT_EQ(lock_table.holder(physicalLock()), 1);
  }
  // The inner block ended without close(), so it is the destructor that gave the lock back; 0
  // means that no station holds it.
  EXPECT_EQ(lock_table.holder(physicalLock()), 0);
  EXPECT_TRUE(p.net.logged_records.empty());
}

TEST_F(PhysicalFileTest, ANewFileStartsAtRecordOne) {
  PhysicalFile file(p, state);
  EXPECT_TRUE(file.isOpen());
  EXPECT_EQ(state.NextRecordNumber, 1);
}

TEST_F(PhysicalFileTest, AnotherStationsLockRefusesAtOnceAndLeavesNothingBehind) {
  bool granted = false;
  ASSERT_TRUE(other_station.lockSet({physicalLock()}, false, &granted).ok() && granted);
  addCountedTickets(2);
  // The exception leaves the constructor, so the destructor never runs. The checks below therefore
  // show that the constructor itself left no lock, log entry or open file.
  EXPECT_THROW(PhysicalFile(p, state), platform::KeyboardGone);  // waiting for Esc under the message
  EXPECT_NE(state.PhysicalLockStatus, 0);
  EXPECT_NE(row(25).find("* Physical File Locked By Another Station *"), std::string::npos);
  EXPECT_EQ(lock_table.holder(physicalLock()), 2);
  EXPECT_TRUE(p.net.logged_records.empty());
  EXPECT_EQ(storage::RandomFileAt(p, kPhysicalFileNumber), nullptr);
  EXPECT_EQ(counted().size(), 2u);
  console.type(kEsc);
  // With Esc waiting, the constructor returns normally after the refusal, so callers must ask
  // isOpen(). The message uses up that one key and no more.
  PhysicalFile file(p, state);
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(console.pendingKeys(), 0u);
}

TEST_F(PhysicalFileTest, ALockTheServerCannotGiveIsShownWithItsReason) {
  // A failing lock call is told apart from a refusal: row 25 has a different message, and row 22
  // gives the server's reason.
  lock_table.failNextCall(platform::Status::Error("lock file gone"));
  EXPECT_THROW(PhysicalFile(p, state), platform::KeyboardGone);
  EXPECT_NE(state.PhysicalLockStatus, 0);
  EXPECT_NE(row(22).find("lock file gone"), std::string::npos);
  EXPECT_NE(row(25).find("Physical File Cannot Be Locked"), std::string::npos);
}

// On host files: what stands under the physical file's name and why it
// cannot be opened is shown above the failure.
TEST(PhysicalFileOnHost, OneThatCannotBeOpenedIsShownWithTheReason) {
  const struct {
    const char* what;
    // Puts the obstacle at the given path before the station is built; each case gets a shop
    // directory of its own.
    std::function<void(const std::string&)> make;
    const char* reason;
  } cases[] = {
      {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); },
       "cannot open TPhyscal.INV: Is a directory"},
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); },
       "cannot open TPhyscal.INV: not a regular file"},
  };
  for (const auto& c : cases) {
    storage::testing::ShopDirectory dir;
    c.make(dir.path() + "/" + kPhysicalFileName);
    storage::testing::HostStation station(dir, 1);
    PhyscntState state;
    EXPECT_THROW(PhysicalFile(station.p, state), platform::KeyboardGone) << c.what;
    EXPECT_EQ(text::TrimBlanks(station.console.video().rowText(22)), c.reason) << c.what;
    EXPECT_NE(station.console.video().rowText(25).find("* Physical File Cannot Be Opened *"), std::string::npos) << c.what;
  }
}

TEST_F(PhysicalFileTest, ASizeThatIsNoMultipleOf128CountsTheWholeRecordsAndSaysSo) {
  addCountedTickets(3);
  // 434 bytes are three whole records and 50 bytes over. The stray bytes are not counted, so the
  // next record is still 4.
  files.bytes(kPhysicalFileName).resize(3 * 128 + 50, 'x');
  // The damage message waits for a key even though the file opens; without this Esc the
  // constructor would throw.
  console.type(kEsc);
  PhysicalFile file(p, state);
  ASSERT_TRUE(file.isOpen());
  EXPECT_EQ(state.NextRecordNumber, 4);
  EXPECT_NE(row(22).find("Physical File Damaged: 50 Bytes After Record 3 Ignored"), std::string::npos);
  ASSERT_TRUE(file.append({"B1", "     9", "1"}));
  file.close();
  // Record 4 starts at byte 384, right over the 50 stray bytes, and covers them all, so the file
  // ends at 512 with no remainder.
  EXPECT_EQ(files.bytes(kPhysicalFileName).size(), 4u * 128);
  EXPECT_EQ(counted()[3], (PhysicalRecord{"B1", "     9", "1"}));
}

// A file system on which the physical file seems absent to the attribute
// change (the only way that change fails here), but opens as usual.
class AttributeRefusingFiles : public platform::MemoryFileSystem {
 public:
  explicit AttributeRefusingFiles(platform::MemoryFileSystem& real) : real_(real) {}
  bool exists(const std::string& name) override {
    // Searches within the name rather than comparing all of it, so a name with a drive in front is
    // caught too.
    return text::UpperCase(name).find("TPHYSCAL") == std::string::npos && real_.exists(name);
  }
  platform::Status open(const std::string& name, platform::OpenMode mode, std::unique_ptr<platform::File>* out) override {
    return real_.open(name, mode, out);
  }
  platform::Status identity(const std::string& name, platform::FileIdentity* out) override {
    return real_.identity(name, out);
  }

 private:
  platform::MemoryFileSystem& real_;
};

TEST_F(PhysicalFileTest, AFailedAttributeChangeAfterAGrantedLockStillWorksWithTheFile) {
  addCountedTickets(2);
  AttributeRefusingFiles refusing(files);
  // Swapped in after start-up, so only the opening and what follows meet the refusal.
  p.os.files = &refusing;
  PhysicalFile file(p, state);
  EXPECT_TRUE(file.isOpen());
  EXPECT_EQ(state.PhysicalLockStatus, 0);
  EXPECT_EQ(state.NextRecordNumber, 3);
  // The refusal is recorded as the last failure, but neither the lock status nor isOpen() is
  // affected by it.
  EXPECT_NE(p.net.last_failure.message().find("no file"), std::string::npos);  // the change was refused
  EXPECT_TRUE(file.append({"C1", "     3", "0"}));
}

TEST_F(PhysicalFileTest, InitialisingDeletesTheFileAndLeavesNoLock) {
  addCountedTickets(2);
  run("5+");
  EXPECT_FALSE(files.exists(kPhysicalFileName));
  EXPECT_EQ(lock_table.holder(physicalLock()), 0);
  bool granted = false;
  // Asks from the other station as well, since a lock left behind on the deleted file would refuse
  // it.
  ASSERT_TRUE(other_station.lockSet({physicalLock()}, false, &granted).ok());
  EXPECT_TRUE(granted);
}

TEST_F(PhysicalFileTest, EscOnTheInitialisePromptKeepsTheFile) {
  addCountedTickets(2);
  run("5" + std::string(kEsc));
  EXPECT_EQ(counted().size(), 2u);
}

TEST_F(PhysicalFileTest, InitialisingWhileAnotherStationHoldsTheFileLeavesItIntact) {
  addCountedTickets(2);
  bool granted = false;
  ASSERT_TRUE(other_station.lockSet({physicalLock()}, false, &granted).ok() && granted);
  // run() swallows the KeyboardGone thrown when the keys run out at the message, so the screen
  // still shows it afterwards.
  run("5+");
  EXPECT_NE(row(25).find("Locked By Another Station"), std::string::npos);  // waiting for Esc
  EXPECT_EQ(counted().size(), 2u);
  EXPECT_EQ(lock_table.holder(physicalLock()), 2);
  EXPECT_TRUE(p.net.logged_records.empty());
}

TEST_F(PhysicalFileTest, DisplayAndReportsOfAnEmptyFileSayThereIsNone) {
  for (const std::string keys : {"2", "3-", "4"}) {
    // The console is shared by all three rounds, so the bell is counted from where the last round
    // left it.
    const int bells = console.bells();
    run(keys);
    EXPECT_NE(row(22).find("* No Physical File Exists For Station *"), std::string::npos) << keys;
    EXPECT_EQ(console.bells(), bells + 1) << keys;
    EXPECT_EQ(lock_table.holder(physicalLock()), 0) << keys;
  }
  EXPECT_TRUE(printer.current.empty());
}

TEST_F(PhysicalFileTest, TheDisplayPausesAfterEveryFifteenRecords) {
  addCountedTickets(16);
  run("2");
  // Rows 4 to 18 hold one page of 15 records, so record 1 stands in row 4 and record 15 in row 18.
  // Department "0" shows as Shirts, the first of the names.
  EXPECT_EQ(textAt(4, 2, 32), "     1    A1                  1");
  EXPECT_EQ(textAt(4, 40, 45), "Shirts");
  EXPECT_EQ(textAt(18, 2, 8), "    15 ");
  EXPECT_EQ(textAt(3, 11, 50), " Location       Ticket #     Department ");
  EXPECT_NE(row(25).find("Press <Enter> "), std::string::npos);
  // Starts the display afresh; the x shows that a key other than Enter also turns the page. Record
  // 16 stands alone, with the first page's rows cleared below it.
  run("2x");
  EXPECT_EQ(textAt(4, 2, 8), "    16 ");
  EXPECT_EQ(textAt(5, 1, 60), std::string(60, ' '));
  EXPECT_NE(row(25).find("No More Tickets....Press <Enter> "), std::string::npos);
}

TEST_F(PhysicalFileTest, EscLeavesTheDisplayAtOnceAndLetsTheFileGo) {
  addCountedTickets(40);
  // Of 40 records the second page shows 16 to 30, so Esc comes while 10 are still to be shown.
  run("2x" + std::string(kEsc));  // one page on, then Esc at the second
  EXPECT_NE(row(25).find("Select Option"), std::string::npos) << row(25);
  EXPECT_EQ(lock_table.holder(physicalLock()), 0);
  // The 1 must reach the main menu as an option, which shows that Esc leaves no further pause to
  // swallow it.
  run("2" + std::string(kEsc) + "1");  // Esc, then the main menu's own keys
  EXPECT_NE(row(25).find("Select Physical Method"), std::string::npos) << row(25);
}

TEST_F(PhysicalFileTest, AFileOfFifteenRecordsEndsOnAnEmptyPage) {
  addCountedTickets(15);
  // A full page does not yet say that the file has ended. After 15 records the display pauses as
  // usual, and Enter brings an empty page with the closing message.
  run("2\r");
  for (int r = 4; r <= 18; ++r) EXPECT_EQ(textAt(r, 1, 80), std::string(80, ' ')) << r;
  EXPECT_NE(row(25).find("No More Tickets....Press <Enter> "), std::string::npos);
  // The second Enter answers that closing message and returns to the main menu, with the lock
  // released.
  run("2\r\r");
  EXPECT_NE(row(25).find("Select Option"), std::string::npos);
  EXPECT_EQ(lock_table.holder(physicalLock()), 0);
}

}  // namespace
}  // namespace shop::physcnt
