// Keyboard entry with a scanner that types like a keyboard: labels told
// from typing by the pace of their keys on the virtual console, and the
// word at each line.
#include "programs/physcnt/count_watch.h"
#include "programs/physcnt/label_scan.h"
#include "programs/physcnt/ticket_entry.h"
#include <functional>

#include "tests/physcnt/physcnt_fixture.h"

namespace shop::physcnt {

void PrintTo(const PhysicalRecord& r, std::ostream* os) {
  *os << '{' << r.location << '|' << r.ticket << '|' << r.department << '}';
}

namespace {

constexpr int kScanner = 3;    // ms from key to key
constexpr int kPerson = 90;    // a fast typist
constexpr int kReach = 800;    // from one label to the next

TEST(BurstWait, AScannersKeysWaitForMoreAPersonsNever) {
  struct Case {
    std::vector<int64_t> arrivals;
    std::optional<int> wait;
  };
  const std::vector<Case> cases = {
      {{0, 3, 6, 9, 12, 15}, kStallMs},              // a scanner: a stall may still come
      {{0, 3, 6, 206, 209, 212}, kBurstGapMs},       // one stall used up
      {{0, 3, 203, 206, 406, 409}, std::nullopt},    // two stalls
      {{0, 3, 6, 400, 403, 406}, std::nullopt},      // a pause no link makes
      {{0, 90, 180, 270, 360, 450}, std::nullopt},   // a fast typist
      {{0, 15, 105, 120, 210, 225}, std::nullopt},   // a typist rolling pairs of keys
      {{0, 200, 210, 220}, std::nullopt},            // a stall needs three fast gaps beside it
      {{0, 20}, kBurstGapMs},                        // two keys of a burst
      {{0, 60}, std::nullopt},
      {{0}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(BurstWait(c.arrivals), c.wait) << ::testing::PrintToString(c.arrivals);
}

TEST(ParseTicketLabel, TicketFromOneToSixDepartmentFromSevenALetterLast) {
  const std::vector<std::pair<std::string, std::optional<TicketLabel>>> cases = {
      {"0012345A", TicketLabel{"  1234", "5"}},
      {"9999990z", TicketLabel{"999999", "0"}},
      {"1234567", std::nullopt},    // too short
      {"0012345AB", std::nullopt},  // too long
      {"00123456", std::nullopt},   // no letter at the end
      {"001234XA", std::nullopt},   // no department digit
      {"00A2345A", std::nullopt},   // no ticket number
      {"0000005A", std::nullopt},   // ticket 0
  };
  for (const auto& [scan, label] : cases) {
    const std::optional<TicketLabel> got = ParseTicketLabel(scan);
    ASSERT_EQ(got.has_value(), label.has_value()) << scan;
    if (got) {
      EXPECT_EQ(std::pair(got->ticket, got->department), std::pair(label->ticket, label->department)) << scan;
    }
  }
}

class LabelEntryTest : public testing::PhyscntTest {
 protected:
  LabelEntryTest() { startUp(); }

  // Keys of a person, keys of a scanner with its Enter.
  void typed(const std::string& keys, int gap = kPerson) { console.type(keys, gap); }
  void scanned(const std::string& label) {
    console.pause(kReach);
    console.type(label + "\r", kScanner);
  }
  // Runs the program on what was queued, from the main menu.
  void go() { run(""); }

  int bellsAfter(const std::function<void()>& keys) {
    const int before = console.bells();
    keys();
    go();
    return console.bells() - before;
  }
};

TEST_F(LabelEntryTest, ALabelAtScannerSpeedIsTheLineAndTheNextLineIsAsked) {
  typed("11A1\r");
  scanned("0012345A");
  go();
  ASSERT_EQ(counted(), (std::vector<PhysicalRecord>{{"A1", "  1234", "5"}}));
  EXPECT_EQ(textAt(4, 27, 32), "1234  ");  // as if typed
  EXPECT_EQ(textAt(4, 44, 45), " 6");      // the legend number
  EXPECT_EQ(textAt(5, 2, 7), "    2 ");    // the next line waits at its location
  EXPECT_EQ(textAt(5, 12, 17), "______");
  EXPECT_EQ(console.bells(), 0);
}

TEST_F(LabelEntryTest, TheSameKeysAtAPersonsSpeedGiveWhatTypingGives) {
  for (const int gap : {kPerson, platform::VirtualConsole::kTypingGapMs, 400}) {
    static_cast<void>(files.remove(kPhysicalFileName));  // absent the first time
    typed("11A1\r");
    typed("0012345A\r", gap);
    go();
    EXPECT_EQ(counted(), (std::vector<PhysicalRecord>{{"A1", "001234", "4"}})) << gap;
  }
}

TEST_F(LabelEntryTest, AScannerHeldUpOnceByItsLinkIsStillAScanner) {
  typed("11A1\r");
  console.pause(kReach);
  console.type("001", kScanner);
  console.type("2345A\r", kStallMs - 50);  // 250 ms from key to key: a person's pace
  go();
  EXPECT_EQ(counted(), (std::vector<PhysicalRecord>{{"A1", "001234", "4"}}));
  ASSERT_TRUE(files.remove(kPhysicalFileName).ok());

  typed("11A1\r");
  console.pause(kReach);
  console.type("0012", kScanner);
  console.pause(kStallMs - 50);
  console.type("345A\r", kScanner);
  go();
  EXPECT_EQ(counted(), (std::vector<PhysicalRecord>{{"A1", "  1234", "5"}}));
}

TEST_F(LabelEntryTest, AnInvalidScanRingsWritesNothingAndAsksForTheTicketAgain) {
  for (const std::string bad : {"1234567", "0012345AB", "00123456", "001234XA", "0000005A"}) {
    static_cast<void>(files.remove(kPhysicalFileName));  // absent the first time
    const int bells = bellsAfter([&] {
      typed("11A1\r");
      scanned(bad);
    });
    EXPECT_EQ(bells, 1) << bad;
    EXPECT_TRUE(counted().empty()) << bad;
    EXPECT_EQ(textAt(4, 27, 32), "______") << bad;  // the ticket asked again
    EXPECT_EQ(textAt(4, 44, 45), "  ") << bad;      // the department never reached
    typed("11A1\r");
    scanned(bad);
    scanned("0000177C");
    go();
    EXPECT_EQ(counted(), (std::vector<PhysicalRecord>{{"A1", "    17", "7"}})) << bad;
  }
}

TEST_F(LabelEntryTest, AScanThatStopsWithoutEnterIsRefused) {
  typed("11A1\r");
  console.pause(kReach);
  console.type("0012345A", kScanner);
  console.pause(kStallMs + 200);
  typed("\x1b");
  go();
  EXPECT_TRUE(counted().empty());
  EXPECT_EQ(console.bells(), 1);
  EXPECT_NE(row(25).find("Select Option"), std::string::npos);  // the Esc was the ticket field's
}

TEST_F(LabelEntryTest, ABinLabelIsTheLocationAndATicketLabelThereIsRefused) {
  typed("11");
  scanned("0012345A");  // no bin
  scanned("417");
  scanned("0012345A");
  go();
  EXPECT_EQ(console.bells(), 1);
  EXPECT_EQ(counted(), (std::vector<PhysicalRecord>{{"417", "  1234", "5"}}));
}

TEST_F(LabelEntryTest, AScanAtTheDepartmentRingsAndTheDepartmentIsAskedAgain) {
  typed("11A1\r77\r");
  scanned("0012345A");
  typed("3\r");
  go();
  EXPECT_EQ(console.bells(), 1);
  EXPECT_EQ(counted(), (std::vector<PhysicalRecord>{{"A1", "    77", "2"}}));
}

TEST_F(LabelEntryTest, MethodTwoWithLabelsStoresTheFixedLocation) {
  typed("12b7\r");
  for (const std::string label : {"0012345A", "0987650Q", "0000199Z"}) scanned(label);
  go();
  EXPECT_EQ(counted(), (std::vector<PhysicalRecord>{{"B7", "  1234", "5"}, {"B7", " 98765", "0"}, {"B7", "    19", "9"}}));
}

TEST_F(LabelEntryTest, WithScanningOffALabelIsTypedKeys) {
  env.set("SHOP_SCAN_LABELS", "0");
  typed("11A1\r");
  scanned("0012345A");
  go();
  EXPECT_EQ(counted(), (std::vector<PhysicalRecord>{{"A1", "001234", "4"}}));
}

class LineWordTest : public LabelEntryTest {
 protected:
  LineWordTest() { addTickets({{"1234", 5, "A1"}, {"77", 2, "B2"}}); }
  std::string wordOn(int row) const { return textAt(row, 34, 42); }
};

TEST_F(LineWordTest, ATicketNotOnFileOrCountedBeforeIsSaidWithABellAndStoredAllTheSame) {
  addCounted({{"C3", "    77", "2"}});  // counted by an earlier entry
  typed("11A1\r");
  scanned("0012345A");  // on file
  typed("A1\r");
  scanned("0012344A");  // on file in another department only
  typed("A2\r5555\r1\r");
  typed("B2\r77\r3\r");  // counted before this entry
  typed("A1\r");
  scanned("0012345A");  // counted in this one
  go();
  const std::vector<std::string> words = {"         ", "Not Found", "Not Found", "Duplicate", "Duplicate"};
  for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(wordOn(static_cast<int>(5 + i)), words[i]) << i;
  EXPECT_EQ(attrAt(6, 34), attrAt(22, 40));  // in the colours of the message bar
  EXPECT_EQ(console.bells(), 4);
  EXPECT_EQ(counted(), (std::vector<PhysicalRecord>{{"C3", "    77", "2"},
                                                    {"A1", "  1234", "5"},
                                                    {"A1", "  1234", "4"},
                                                    {"A2", "  5555", "0"},
                                                    {"B2", "    77", "2"},
                                                    {"A1", "  1234", "5"}}));
  EXPECT_NE(row(22).find("Lines Entered: 5"), std::string::npos) << row(22);
}

TEST_F(LineWordTest, TheMessageBarCountsTheLinesOfThisEntryFromNone) {
  typed("11");
  go();
  EXPECT_NE(row(22).find("<Esc>=Stop"), std::string::npos) << row(22);
  EXPECT_NE(row(22).find("Lines Entered: 0"), std::string::npos) << row(22);
}

}  // namespace
}  // namespace shop::physcnt
