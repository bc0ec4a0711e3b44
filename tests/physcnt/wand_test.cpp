// The wand's transmission: types, header, scans, the scan table and its
// checks, and the limits of the buffer, the scans and the header.
#include "programs/physcnt/wand_transmission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shop::physcnt {
namespace {

// Each is a string of one character, so it can be joined to the others with + when a transmission
// is put together.
const std::string kStxText(1, '\x02');
const std::string kEtxText(1, '\x03');
const std::string kEtbText(1, '\x17');

// Type 1: STX "I" header CR, each scan CR, ETX.
std::string TypeOne(const std::vector<std::string>& scans, const std::string& header = "123") {
  // One scan "12" under the default header gives STX, "I123", CR, "12", CR, ETX. The "I" is the
  // type letter, yet it comes back as part of the header found.
  std::string bytes = kStxText + "I" + header + "\r";
  for (const std::string& scan : scans) bytes += scan + "\r";
  return bytes + kEtxText;
}

// Type 2: STX "[" 2 bytes, header "^" 8 bytes, then each scan with its check
// character, ETB and 3 bytes; ETX ends the last one.
std::string TypeTwo(const std::vector<std::string>& scans, const std::string& header = "HDR") {
  // The "xy" and "12345678" are filler of the right length, and the "c" after a scan stands where
  // the check character goes. The ETX is added inside the loop in place of the last ETB, so an
  // empty list of scans gives a transmission with no ETX.
  std::string bytes = kStxText + "[xy" + header + "^12345678";
  for (size_t i = 0; i < scans.size(); ++i) {
    bytes += scans[i] + "c";
    bytes += i + 1 < scans.size() ? kEtbText + "abc" : kEtxText;
  }
  return bytes;
}

// What FindTransmission left behind. The total starts at -1 so that a test can tell a total that
// was not set from a count of 0 scans.
struct Found {
  WandReceiveState w;
  std::string header;
  int16_t total = -1;  // stays for type 0
};

// Fills the receive buffer as the line would have. Bytes past kWandBufferSize are dropped here,
// which is how the tests below bring about a full buffer.
Found Receive(const std::string& bytes) {
  Found f;
  f.w.received = std::min(bytes.size(), kWandBufferSize);
  std::copy_n(bytes.begin(), f.w.received, f.w.buffer.begin());
  FindTransmission(f.w, f.header, f.total);
  return f;
}

// Starts from a fresh Found, so no reading position carries over from one case to the next.
ScanTable Scans(const std::string& bytes, int16_t method) {
  Found f = Receive(bytes);
  return ReadScans(f.w, method);
}

// The ticket scan is split by position when saved: "001234" becomes "  1234", the seventh
// character "5" goes into the third field, and the closing letter is dropped.
TEST(WandTransmission, TypeOneBinAndTicketMakeOneEntrySavedRightJustified) {
  Found f = Receive(TypeOne({"12", "0012345A"}));
  EXPECT_EQ(f.w.wand_type, kWandTypeOne);
  EXPECT_EQ(f.total, 2);
  EXPECT_EQ(f.header, "I123");
  const ScanTable table = ReadScans(f.w, kBinTicketMethod);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0], (ScanEntry{"    12", "0012345A", ""}));
  EXPECT_EQ(SavedRecord(table[0]), (PhysicalRecord{"    12", "  1234", "5"}));
}

// Five scans pair up as 12, 13 and a bin 14 with nothing after it. The missing ticket is filled in
// as 0, eight wide, and it is the one entry ErrorCount counts.
TEST(WandTransmission, AnOddLastBinGetsTheTicketNoneWhichFails) {
  const ScanTable table = Scans(TypeOne({"12", "0012345A", "13", "0012346B", "14"}), kBinTicketMethod);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[1], (ScanEntry{"    13", "0012346B", ""}));
  EXPECT_EQ(table[2], (ScanEntry{"    14", "       0", "Tk?       0"}));
  EXPECT_EQ(ErrorCount(table), 1);
}

// "A12X" begins with no number and becomes 0, while "12X" keeps its text and fails on its last
// character. The bin is six wide in the entry but seven wide after "Bin?" in the error text.
TEST(WandTransmission, BinsMustEndInADigitAndLieInOneToNineThousandNineHundredNinetyNine) {
  const std::vector<std::pair<std::string, ScanEntry>> cases = {
      {"A12X", {"     0", "0012345A", "Bin?      0"}},   // a non-numeric bin reads as 0
      {"12X", {"   12X", "0012345A", "Bin?    12X"}},
      {"0", {"     0", "0012345A", "Bin?      0"}},
      {"10000", {" 10000", "0012345A", "Bin?  10000"}},
      {"9999", {"  9999", "0012345A", ""}},
      {"0001", {"     1", "0012345A", ""}},
  };
  // The ticket is a good one in each case, so an error can come from the bin alone.
  for (const auto& [bin, entry] : cases) {
    const ScanTable table = Scans(TypeOne({bin, "0012345A"}), kBinTicketMethod);
    ASSERT_EQ(table.size(), 1u) << bin;
    EXPECT_EQ(table[0], entry) << bin;
  }
}

// The seven characters are padded on the left to eight, which leaves the digit 7 in the last
// place, where a letter is wanted.
TEST(WandTransmission, ASevenCharacterTicketIsRightJustifiedAndFails) {
  const ScanTable table = Scans(TypeOne({"12", "1234567"}), kBinTicketMethod);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0], (ScanEntry{"    12", " 1234567", "Tk? 1234567"}));
}

// In "0000005Z" the first six digits are the ticket, 0, and the 5 is the department. "0000015A" is
// ticket 1 of department 5, the lowest ticket number that passes.
TEST(WandTransmission, TicketZeroAndADepartmentThatIsNoDigitAreRefusedWithTheirOwnMarks) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0000005Z", "Tk0?0000005Z"},  // ticket 0
      {"001234XA", "Dpt?001234XA"},  // department "X"
      {"001234 A", "Dpt?001234 A"},
      {"0012345", "Tk? 0012345"},    // the letter test comes first
      {"0000015A", ""},
  };
  for (const auto& [ticket, error] : cases) {
    // The ticket checks must not depend on the method. The bin and ticket method needs a bin in
    // front to make one entry, the other takes the ticket by itself.
    for (const int16_t method : {kBinTicketMethod, kFixedLocationMethod}) {
      const ScanTable table = Scans(TypeOne(method == kBinTicketMethod ? std::vector<std::string>{"12", ticket}
                                                                       : std::vector<std::string>{ticket}),
                                    method);
      ASSERT_EQ(table.size(), 1u) << ticket;
      EXPECT_EQ(table[0].error, error) << ticket << " method " << method;
    }
  }
}

// Two scans make two entries here, not one pair, and the bin is left empty rather than filled with
// spaces.
TEST(WandTransmission, MethodTwoTakesTicketsOnlyWithTheirBinBlank) {
  const ScanTable table = Scans(TypeOne({"0012345A", "0000777z"}), kFixedLocationMethod);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0], (ScanEntry{"", "0012345A", ""}));
  EXPECT_EQ(table[1], (ScanEntry{"", "0000777z", ""}));  // the letter test is in upper case
}

// The buffer holds "12c", "0012345Ac" and "13c". If the three bytes after an ETB were not skipped,
// the second field would begin with "abc". Fields come back padded with spaces to 32 characters,
// hence 2 + 30 and 8 + 24.
TEST(WandTransmission, TypeTwoDropsTheCheckCharacterAndSkipsThreeBytesAfterEachEtb) {
  Found f = Receive(TypeTwo({"12", "0012345A", "13"}));
  EXPECT_EQ(f.w.wand_type, kWandTypeTwo);
  EXPECT_EQ(f.total, 3);  // 2 ETB-ended records and the one the ETX ends
  EXPECT_EQ(f.header, "HDR");
  std::string first, second;
  int16_t remaining = 0;
  WandGetTwo(f.w, first, second, remaining);
  EXPECT_EQ(remaining, 1);
  EXPECT_EQ(first, "12" + std::string(30, ' '));
  EXPECT_EQ(second, "0012345A" + std::string(24, ' '));
  WandGetOne(f.w, first, remaining);
  EXPECT_EQ(remaining, 0);
  EXPECT_EQ(first, "13" + std::string(30, ' '));
}

// Whatever the reason for refusing, the outcome is the same: the type says no transmission, the
// total stays untouched at -1, and ReadScans gives an empty table.
TEST(WandTransmission, NoStxAnotherLetterOrNoEtxIsNoTransmission) {
  const std::string good = TypeOne({"12", "0012345A"});
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"no STX", good.substr(1)},
      {"another letter", kStxText + "J" + good.substr(2)},
      {"no ETX", good.substr(0, good.size() - 1)},
      {"broken off", kStxText + "I1\r12\r\xff\r" + kEtxText},
      {"type 2 without its ^", kStxText + "[xyHDR" + kEtxText},
      {"only an STX", kStxText},
      {"nothing", ""},
  };
  for (const auto& [what, bytes] : cases) {
    Found f = Receive(bytes);
    EXPECT_EQ(f.w.wand_type, kNoTransmission) << what;
    EXPECT_EQ(f.total, -1) << what;
    EXPECT_TRUE(ReadScans(f.w, kBinTicketMethod).empty()) << what;
  }
}

// TypeOne has already closed the transmission, so the bin and ticket added after it are not
// counted: 2 scans, not 4.
TEST(WandTransmission, TheTransmissionEndsAtItsFirstEtx) {
  Found f = Receive(TypeOne({"12", "0012345A"}) + "13\r0012346B\r" + kEtxText);
  EXPECT_EQ(f.total, 2);
}

// The bin is 42 characters long, so 10 are cut off. The next read must still begin at the ticket,
// not at those 10. The header's limit of 16 includes the type letter, which leaves room for 15 of
// the H's.
TEST(WandTransmission, ScansAreCutAtThirtyTwoCharactersAndTheHeaderAtSixteen) {
  const std::string long_bin = "12" + std::string(40, '7');
  Found f = Receive(TypeOne({long_bin, "0012345A" + std::string(30, 'Z')}, std::string(30, 'H')));
  EXPECT_EQ(f.header, "I" + std::string(15, 'H'));
  std::string field;
  int16_t remaining = 0;
  WandGetOne(f.w, field, remaining);
  EXPECT_EQ(field, long_bin.substr(0, 32));
  WandGetOne(f.w, field, remaining);
  EXPECT_EQ(field, "0012345A" + std::string(24, 'Z'));
}

TEST(WandTransmission, AFullBufferWithoutEtxKeepsItsWholeScansAndIsMarkedCut) {
  // The header takes 4 bytes and each bin and ticket 12, so 341 pairs fill the 4,096 bytes
  // exactly: 682 whole scans and 341 entries.
  std::string bytes = kStxText + "I1\r";
  while (bytes.size() < kWandBufferSize + 20) bytes += "12\r0012345A\r";
  Found f = Receive(bytes);  // the buffer takes the first 4,096 bytes
  EXPECT_EQ(f.w.wand_type, kWandTypeOne);
  EXPECT_TRUE(f.w.cut);
  // Counts the carriage returns that fit in the buffer, less the one that ends the header.
  const size_t whole = std::count(bytes.begin(), bytes.begin() + kWandBufferSize, '\r') - 1;
  EXPECT_EQ(f.total, static_cast<int16_t>(whole));
  const ScanTable table = ReadScans(f.w, kBinTicketMethod);
  // Rounded up, because a last bin without its ticket would still make an entry. The loop below
  // leaves the last entry out for the same reason.
  EXPECT_EQ(table.size(), (whole + 1) / 2);
  EXPECT_LE(f.w.read_position, kWandBufferSize);
  for (size_t i = 0; i + 1 < table.size(); ++i) EXPECT_EQ(table[i], (ScanEntry{"    12", "0012345A", ""})) << i;
}

// With no ETB and no ETX after the header there is no complete record, so the total is 0. Reading
// on regardless must stop at the end of the buffer and give back a blank field.
TEST(WandTransmission, TakingMoreScansThanCountedNeverReadsPastTheBuffer) {
  std::string bytes = kStxText + "[xyH^12345678" + std::string(kWandBufferSize, 'Q');
  Found f = Receive(bytes);
  EXPECT_TRUE(f.w.cut);
  EXPECT_EQ(f.total, 0);
  std::string field;
  int16_t remaining = 0;
  for (int i = 0; i < 3; ++i) WandGetOne(f.w, field, remaining);
  EXPECT_EQ(f.w.read_position, kWandBufferSize);
  EXPECT_EQ(field, std::string(32, ' '));
}

// Leading spaces in a ticket count as leading zeros do: "  12345A" and "0012345A" are both saved
// as "  1234" and "5". The bin is copied as it stands.
TEST(WandTransmission, SavingTakesTheTicketNumberAndTheSeventhCharacter) {
  const std::vector<std::pair<ScanEntry, PhysicalRecord>> cases = {
      {{"    12", "0012345A", ""}, {"    12", "  1234", "5"}},
      {{"B5", "9876543Z", ""}, {"    B5", "987654", "3"}},
      {{"  9999", "  12345A", ""}, {"  9999", "  1234", "5"}},
  };
  for (const auto& [entry, record] : cases) EXPECT_EQ(SavedRecord(entry), record) << entry.ticket;
}

}  // namespace
}  // namespace shop::physcnt
