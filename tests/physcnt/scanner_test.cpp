// The scanner upload on the virtual console with a scripted serial line:
// the command card, the results menu, showing, printing and saving the
// scans, Esc while waiting, and a port that cannot be opened.
#include "programs/physcnt/scanner_upload.h"

#include <cerrno>

#include "platform/fault_files.h"
#include "programs/physcnt/scan_results.h"
#include "tests/physcnt/physcnt_fixture.h"
#include "tests/support/golden.h"

namespace shop::physcnt {
namespace {

constexpr const char* kEsc = "\x1b";
// Main menu 1, method 1, entry method 2, "+" on the command card.
constexpr const char* kUploadBins = "112+";
constexpr const char* kShown = "\r";  // past "No More Tickets"

// Frames the scans as one whole transmission: 0x02, the header I01 and a return, each scan closed
// by a return, then 0x03. TypeOne({"12", "0012345A"}) gives \x02I01\r12\r0012345A\r\x03.
std::string TypeOne(const std::vector<std::string>& scans) {
  std::string bytes = "\x02I01\r";
  for (const std::string& scan : scans) bytes += scan + "\r";
  return bytes + "\x03";
}

// Three entries: two good, one with a bad ticket.
const std::vector<std::string> kScans = {"12", "0012345A", "7", "0000990C", "3", "0012399"};

// Each run starts again at the main menu, so a test that looks at several stages types the whole
// key sequence for each and queues a transmission before it. Where the keys run out, the program
// is left waiting and its screen can be examined.
class ScannerTest : public testing::PhyscntTest {
 protected:
  ScannerTest() {
    setStations("1", {"8,0,21,0,0,0"});  // the scanner on port 2
    startUp();
  }
  // Scripts one successful opening of port 2. When chunks is given it replaces bytes altogether,
  // so the two must spell the same text; left out, everything arrives in one piece.
  void transmit(const std::string& bytes, std::vector<std::string> chunks = {}) {
    if (chunks.empty()) chunks = {bytes};
    serial.add(2, {platform::Status::Ok(), chunks});
  }
  bool shows(int r, const std::string& text) const { return row(r).find(text) != std::string::npos; }
};

TEST_F(ScannerTest, TheCommandCardWaitsForPlusAndEscGoesBackToTheMainMenu) {
  run("112");
  EXPECT_EQ(textAt(5, 28, 53), " COMMAND CARD INSTRUCTIONS");
  EXPECT_EQ(textAt(10, 18, 70), " SCANNING SEQUENCE: Bin, Ticket, Bin, Ticket, etc... ");
  EXPECT_EQ(textAt(14, 29, 51), "Scan 50 Tickets Maximum");
  EXPECT_TRUE(shows(22, "<Esc>=Abort Scan"));
  EXPECT_TRUE(shows(25, "Press <+> To Read From Datawell"));
  // The port is opened only after the plus, so the card alone must leave it untouched.
  EXPECT_TRUE(serial.opened.empty());
  run("112" + std::string(kEsc));
  EXPECT_TRUE(shows(25, "Select Option"));
}

TEST_F(ScannerTest, TheScansAreShownCountedAndSavedWithoutTheOnesInError) {
  // The first chunk stops inside the ticket 0012345A, after 0012, so the reader has to join the
  // pieces before it splits them at the returns.
  transmit(TypeOne(kScans), {"\x02I01\r12\r0012", "345A\r7\r0000990C\r3\r0012399\r\x03"});
  run(kUploadBins);
  EXPECT_EQ(serial.opened, std::vector<int>{2});
  EXPECT_EQ(textAt(3, 5, 56), "       Loctn    Ticket   Department     Error Scans ");
  EXPECT_EQ(textAt(4, 5, 57), "   1:     12    001234   Leather                     ");
  EXPECT_EQ(textAt(5, 5, 57), "   2:      7    000099   Shirts                      ");
  // 0012399 is one character shorter than a good ticket. The entry keeps its row, but shows the
  // scan as it came after Tk? and no department.
  EXPECT_EQ(textAt(6, 5, 57), "   3:      3     00123                  Tk? 0012399  ");
  EXPECT_TRUE(shows(25, "No More Tickets...Press <Enter>"));

  transmit(TypeOne(kScans));
  run(std::string(kUploadBins) + kShown);
  EXPECT_EQ(textAt(4, 25, 51), "     Scan Results Menu     ");
  EXPECT_EQ(textAt(17, 19, 58), "Total Scans=  3          Error Scans=  1");
  EXPECT_TRUE(counted().empty());  // nothing on file before the save

  transmit(TypeOne(kScans));
  run(std::string(kUploadBins) + kShown + "3");
  EXPECT_TRUE(shows(25, "Select Option"));
  // 0012345A is split into ticket 001234 and department digit 5, and filed with the ticket's
  // leading zeros replaced by blanks, "  1234". The third entry, in error, is left out.
  EXPECT_EQ(counted(), (std::vector<PhysicalRecord>{{"    12", "  1234", "5"}, {"     7", "    99", "0"}}));
  EXPECT_EQ(lock_table.holder(physicalLock()), 0);
}

TEST_F(ScannerTest, ImpossibleTicketsAreMarkedOnTheResultsAndTheRestIsSaved) {
  // 0000005Z has the right shape but ticket number zero, and 001234XA has a letter where the
  // department digit belongs. Each gets its own mark, and only the third pair is fit to save.
  transmit(TypeOne({"12", "0000005Z", "13", "001234XA", "14", "0012345A"}));
  run(std::string(kUploadBins));
  EXPECT_EQ(textAt(4, 5, 57), "   1:     12    000000                  Tk0?0000005Z ");
  EXPECT_EQ(textAt(5, 5, 57), "   2:     13    001234                  Dpt?001234XA ");
  EXPECT_EQ(textAt(6, 5, 57), "   3:     14    001234   Leather                     ");
  transmit(TypeOne({"12", "0000005Z", "13", "001234XA", "14", "0012345A"}));
  run(std::string(kUploadBins) + kShown + "3");
  EXPECT_EQ(counted(), (std::vector<PhysicalRecord>{{"    14", "  1234", "5"}}));
}

TEST_F(ScannerTest, MethodTwoSavesTheFixedLocationInUpperCase) {
  transmit(TypeOne({"0012345A", "0000990C"}));
  // With method 2 the location b5 is typed once before the upload, so the transmission holds
  // tickets alone and each record gets B5, right-justified to six characters.
  run("12b5\r2+" + std::string(kShown) + "3");
  EXPECT_EQ(counted(), (std::vector<PhysicalRecord>{{"    B5", "  1234", "5"}, {"    B5", "    99", "0"}}));
}

TEST_F(ScannerTest, EscOnTheResultsAsksToSaveYesSavesNoTransmitsAgain) {
  transmit(TypeOne(kScans));
  run(std::string(kUploadBins) + kShown + kEsc + "x");
  EXPECT_TRUE(shows(25, "SAVE YOUR SCAN RESULTS NOW?"));
  transmit(TypeOne(kScans));
  run(std::string(kUploadBins) + kShown + kEsc + "n");
  EXPECT_EQ(textAt(5, 28, 53), " COMMAND CARD INSTRUCTIONS");
  EXPECT_TRUE(counted().empty());
  transmit(TypeOne(kScans));
  run(std::string(kUploadBins) + kShown + kEsc + "y");
  EXPECT_EQ(counted().size(), 2u);
  EXPECT_TRUE(shows(25, "Select Option"));
}

TEST_F(ScannerTest, EscOnResultsAllInErrorOrNoneGoesStraightBackToTheCommandCard) {
  // A pair whose bin is X, a header of J01 instead of I01, and a transmission with neither 0x02
  // nor header: none of them leaves a scan to save, so Esc must not ask the save question.
  const std::vector<std::string> transmissions = {TypeOne({"X", "0012345A"}), "\x02J01\r12\r\x03", "12\r\x03"};
  for (const std::string& bytes : transmissions) {
    transmit(bytes);
    run(std::string(kUploadBins) + kShown + kEsc);
    EXPECT_EQ(textAt(5, 28, 53), " COMMAND CARD INSTRUCTIONS") << bytes;
  }
  transmit("\x02J\x03");
  run(std::string(kUploadBins) + kShown);
  EXPECT_EQ(textAt(17, 19, 58), "Total Scans=  0          Error Scans=  0");
}

TEST_F(ScannerTest, AnotherChoiceRingsTheBellAndTheDisplayCanBeShownAgain) {
  transmit(TypeOne(kScans));
  run(std::string(kUploadBins) + kShown + "7" + "1");
  EXPECT_EQ(console.bells(), 1);
  EXPECT_EQ(textAt(4, 5, 57), "   1:     12    001234   Leather                     ");
}

TEST_F(ScannerTest, TheDisplayPausesAfterEveryFifteenthEntry) {
  std::vector<std::string> scans;
  for (int i = 1; i <= 16; ++i) scans.insert(scans.end(), {std::to_string(i), "0012345A"});
  transmit(TypeOne(scans));
  run(kUploadBins);
  // Entries start on row 4, so the fifteenth is on row 18, and the display waits there for Esc.
  EXPECT_EQ(textAt(18, 5, 14), "  15:     ");
  EXPECT_TRUE(shows(25, "Press  <Esc>")) << row(25);
  transmit(TypeOne(scans));
  run(std::string(kUploadBins) + kEsc);
  EXPECT_EQ(textAt(4, 5, 14), "  16:     ");
  // The sixteenth entry starts a new page at row 4; the blanks below it show that the first page's
  // rows were cleared.
  EXPECT_EQ(textAt(5, 5, 57), std::string(53, ' '));
  EXPECT_TRUE(shows(25, "No More Tickets...Press <Enter>"));
}

TEST_F(ScannerTest, EscWhileWaitingForTheWandGoesBackToTheCommandCard) {
  serial.add(2, {platform::Status::Ok(), {}});
  run(std::string(kUploadBins) + kEsc);
  EXPECT_EQ(textAt(5, 28, 53), " COMMAND CARD INSTRUCTIONS");
  // Keys other than Esc are not taken for the wait's end; what came before
  // Esc is read as the transmission (here without its ETX: no scans).
  serial.add(2, {platform::Status::Ok(), {"\x02I01\r12\r0012345A\r"}});
  run(std::string(kUploadBins) + "q" + kEsc + kShown);
  EXPECT_EQ(textAt(17, 19, 58), "Total Scans=  0          Error Scans=  0");
  EXPECT_TRUE(counted().empty());
}

TEST_F(ScannerTest, APortThatCannotBeOpenedIsShownAndTheCommandCardComesBack) {
  serial.add(2, {platform::Status::Error("COM2 (SHOP_COM2) /dev/ttyS1: permission denied, the user needs the group dialout"), {}});
  run(kUploadBins);
  EXPECT_TRUE(shows(22, "/dev/ttyS1: permission denied, the user needs the group dialout")) << row(22);
  EXPECT_TRUE(shows(25, "Datawand Port Not Ready"));
  run(std::string(kUploadBins) + kEsc);
  EXPECT_EQ(textAt(5, 28, 53), " COMMAND CARD INSTRUCTIONS");
  EXPECT_TRUE(counted().empty());
}

TEST_F(ScannerTest, ALockedPhysicalFileKeepsTheScansOnTheResultsMenu) {
  platform::MemoryLockService other(lock_table, 2);
  bool granted = false;
  // The lock call can succeed without granting the lock, so both results are checked; otherwise
  // the save could go through.
  ASSERT_TRUE(other.lockSet({physicalLock()}, false, &granted).ok() && granted);
  transmit(TypeOne(kScans));
  run(std::string(kUploadBins) + kShown + "3" + kEsc);
  EXPECT_TRUE(counted().empty());
  EXPECT_EQ(textAt(17, 19, 58), "Total Scans=  3          Error Scans=  1");
}

TEST_F(ScannerTest, ASaveCutShortSaysHowManyItWroteAndKeepsTheRestToSaveOnce) {
  platform::FaultyFileSystem faulty(files);
  p.os.files = &faulty;
  const std::string scans = TypeOne({"1", "0000011A", "2", "0000022B", "3", "0000033C", "4", "0000005Z", "5", "0000055E"});
  const std::string save = std::string(kUploadBins) + kShown + "3";
  // Each call starts with no physical file and a new transmission, then makes the nth write from
  // here fail with a full disk. A record takes one write, so with nth 3 two records get on file.
  const auto saveFailingAtWrite = [&](uint64_t nth, const std::string& keys) {
    static_cast<void>(files.remove(kPhysicalFileName));  // absent the first time
    transmit(scans);
    faulty.failNth(platform::FileOp::Write, nth, ENOSPC);
    run(keys);
  };
  saveFailingAtWrite(3, save);
  EXPECT_TRUE(shows(25, "2 Of 4 Scans Written: Save Again For The Rest")) << row(25);
  EXPECT_TRUE(shows(22, "No space left on device")) << row(22);
  EXPECT_EQ(counted(), (std::vector<PhysicalRecord>{{"     1", "     1", "1"}, {"     2", "     2", "2"}}));
  EXPECT_EQ(lock_table.holder(physicalLock()), 0);  // let go before the wait for Esc

  saveFailingAtWrite(3, save + kEsc);
  // Five entries less the two written leave three, among them the one in error.
  EXPECT_EQ(textAt(17, 19, 58), "Total Scans=  3          Error Scans=  1");  // the rest, on the results menu

  saveFailingAtWrite(3, save + kEsc + "3");
  EXPECT_TRUE(shows(25, "Select Option"));
  // The failure strikes once, so the second save goes through. It adds 3 and 5 behind 1 and 2,
  // with nothing doubled.
  EXPECT_EQ(counted(), (std::vector<PhysicalRecord>{{"     1", "     1", "1"},
                                                    {"     2", "     2", "2"},
                                                    {"     3", "     3", "3"},
                                                    {"     5", "     5", "5"}}));
}

TEST_F(ScannerTest, AFullBufferIsNotedOnTheResultsMenu) {
  // Bins padded to 32 characters fill the buffer with few entries: 5 bytes of header and 42 for
  // each pair pass 4096 at the 98th pair, 4121 bytes in all.
  std::string bytes = "\x02I01\r";
  while (bytes.size() < kWandBufferSize) bytes += "12" + std::string(30, ' ') + "\r0012345A\r";
  transmit(bytes);
  // Counts the entries that fit, to know how often the display pauses: minus 1 for the header's
  // return, plus 1 to round a bin without its ticket up. The first 4096 bytes hold 195 returns, so
  // 97 pairs and, at 15 a page, 6 pauses to pass with Esc.
  const auto pairs = (std::count(bytes.begin(), bytes.begin() + kWandBufferSize, '\r') - 1 + 1) / 2;
  run(std::string(kUploadBins) + std::string(static_cast<size_t>(pairs / 15), '\x1b') + kShown);
  EXPECT_TRUE(shows(19, "Transmission Over 4096 Bytes: The Rest Not Read")) << row(19);
}

TEST_F(ScannerTest, PrintedScanResults) {
  transmit(TypeOne(kScans));
  run(std::string(kUploadBins) + kShown + "2-");
  ASSERT_EQ(printer.jobs.size(), 1u);
  shop::testing::ExpectGolden(std::string(SHOP_SOURCE_DIR) + "/tests/physcnt/golden/scan_results.prn", printed());
}

TEST(ScanResultsReport, FiftyTwoEntriesAPageTheHeadingAgainAfterEach) {
  const ReportIdentity identity{"Shop", "01/15/96", {}, {}};
  // The heading follows each 52nd entry at once, even when no entry comes after it, so the count
  // is entries / 52 + 1: 51 gives 1, 52 gives 2, 104 gives 3.
  for (const auto& [entries, headings] : std::vector<std::pair<size_t, size_t>>{{51, 1}, {52, 2}, {53, 2}, {104, 3}}) {
    std::string bytes;
    PrintScanResults(ScanTable(entries, ScanEntry{"     1", "0012345A", ""}), " 2:05 PM", identity,
                     [&](std::string_view b) { bytes += b; });
    size_t found = 0;
    for (size_t at = bytes.find("SCAN RESULTS"); at != std::string::npos; at = bytes.find("SCAN RESULTS", at + 1)) ++found;
    EXPECT_EQ(found, headings) << entries;
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\x0c'), static_cast<long>(headings)) << entries;
  }
}

}  // namespace
}  // namespace shop::physcnt
