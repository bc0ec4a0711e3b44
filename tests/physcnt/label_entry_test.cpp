// Keyboard entry with a scanner that types like a keyboard, on the virtual
// console with timed key scripts: labels told from typing by their shape,
// by their pace only where the shape cannot decide, typed keys never lost
// or moved, and the word at each line.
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

using Records = std::vector<PhysicalRecord>;

constexpr int kScanner = 3;    // ms from key to key
constexpr int kPerson = 90;    // a fast typist
constexpr int kSlow = 400;     // a slow one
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

TEST(AtScannerPace, OnlyABurstWhoseFirstKeyCameWhileTheProgramWaited) {
  const auto run = [](bool first_waited, std::vector<std::optional<int64_t>> times) {
    KeyRun keys;
    for (const auto& t : times) keys.push_back({'1', t, keys.empty() && first_waited});
    return keys;
  };
  EXPECT_TRUE(AtScannerPace(run(true, {0, 3, 6, 9})));
  EXPECT_FALSE(AtScannerPace(run(false, {0, 3, 6, 9})));  // the keys waited for the program: a stall
  EXPECT_FALSE(AtScannerPace(run(true, {0, 3, std::nullopt, 9})));  // a key not timed
  EXPECT_FALSE(AtScannerPace(run(true, {0, 90, 180})));
  EXPECT_FALSE(AtScannerPace({}));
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
  void scanned(const std::string& label, int gap = kScanner) {
    console.pause(kReach);
    console.type(label + "\r", gap);
  }
  // Runs the program on what was queued, from the main menu.
  void go() { run(""); }
  void restart() {
    static_cast<void>(files.remove(kPhysicalFileName));  // absent the first time
    run("");
  }
  // Rows 4 to 6 left of the legend, and the bells, after keys.
  struct Seen {
    Records records;
    std::string rows;
    int bells;
  };
  Seen seenAfter(const std::function<void()>& keys) {
    restart();
    const int before = console.bells();
    keys();
    go();
    return {counted(), textAt(4, 1, 50) + "|" + textAt(5, 1, 50) + "|" + textAt(6, 1, 50), console.bells() - before};
  }
};

TEST_F(LabelEntryTest, ALabelAtTheTicketFieldIsTakenByItsShapeAtAnyPace) {
  for (const int gap : {5, 60, 200, kSlow}) {
    restart();
    typed("11A1\r");
    scanned("0010017H", gap);
    go();
    EXPECT_EQ(counted(), (Records{{"A1", "  1001", "7"}})) << gap;
    EXPECT_EQ(textAt(4, 27, 32), "1001  ") << gap;  // as if typed
    EXPECT_EQ(textAt(4, 44, 45), " 8") << gap;      // the legend number
    EXPECT_EQ(textAt(5, 12, 17), "______") << gap;  // the next line waits at its location
    EXPECT_EQ(console.bells(), 0) << gap;
  }
}

TEST_F(LabelEntryTest, TypeAheadReleasedAfterAStallIsTypedLineForLine) {
  typed("11");
  console.holdUp(5000);  // the process is stopped while the keys are typed
  typed("A1\r1234563\rB2\r4567\r5\r", 100);
  go();
  EXPECT_EQ(counted(), (Records{{"A1", "123456", "2"}, {"B2", "  4567", "4"}}));
  EXPECT_EQ(console.bells(), 0);
}

TEST_F(LabelEntryTest, ABurstAtTheBinFieldAfterAStallIsTyping) {
  typed("11");
  console.holdUp(3000);
  console.type("0012345A\r3\r", kScanner);  // sent while the program was held up
  go();
  EXPECT_EQ(counted(), (Records{{"001234", "    5A", "2"}}));
}

TEST_F(LabelEntryTest, FieldsSentWholeGoWhereTypedKeysGo) {
  typed("11");
  for (const std::string field : {"999\r", "888888", "5\r", "122\r"}) {
    console.pause(150);
    console.type(field, 2);
  }
  go();
  EXPECT_EQ(counted(), (Records{{"999", "888888", "4"}}));
  EXPECT_EQ(textAt(5, 12, 17), "122   ");  // the next bin
  EXPECT_EQ(textAt(5, 27, 32), "______");
  EXPECT_EQ(console.bells(), 0);
}

TEST_F(LabelEntryTest, AFullFieldAndItsEnterInOneBurstAreTakenAsTyped) {
  typed("11");
  for (const std::string field : {"A12345\r", "123456\r", "10\r", "B1\r", "7\r", "2\r"}) {
    console.pause(150);
    console.type(field, 2);
  }
  go();
  EXPECT_EQ(counted(), (Records{{"A12345", "123456", "9"}, {"B1", "     7", "1"}}));
  EXPECT_EQ(console.bells(), 0);
}

TEST_F(LabelEntryTest, AnEnterTypedAfterAFieldFilledItselfIsThatFieldsEnter) {
  typed("11A12345\r123456\r3\r");
  go();
  EXPECT_EQ(counted(), (Records{{"A12345", "123456", "2"}}));
  EXPECT_EQ(console.bells(), 0);
}

TEST_F(LabelEntryTest, ATicketLabelAtTheBinFieldCountsAtTheBinOfTheLineBefore) {
  typed("11");
  scanned("417");
  scanned("0012345A");
  scanned("0098765B");  // at the bin field of the second line
  scanned("0000177C");
  typed("B2\r33\r4\r");
  scanned("0000199D");
  go();
  EXPECT_EQ(counted(), (Records{{"417", "  1234", "5"}, {"417", "  9876", "5"}, {"417", "    17", "7"},
                                {"B2", "    33", "3"}, {"B2", "    19", "9"}}));
  EXPECT_EQ(textAt(5, 12, 32), "417            9876  ");
  EXPECT_EQ(textAt(5, 44, 45), " 6");
  EXPECT_EQ(console.bells(), 0);
}

TEST_F(LabelEntryTest, ATicketLabelAtTheFirstBinRingsAndAsksForTheBin) {
  typed("11");
  scanned("0012345A");
  go();
  EXPECT_EQ(console.bells(), 1);
  EXPECT_TRUE(counted().empty());
  EXPECT_EQ(textAt(4, 12, 17), "______");
  EXPECT_EQ(textAt(4, 27, 32), "      ");  // the ticket never reached

  restart();
  typed("11");
  scanned("0012345A");
  scanned("417");
  scanned("0012345A");
  go();
  EXPECT_EQ(counted(), (Records{{"417", "  1234", "5"}}));
}

TEST_F(LabelEntryTest, AtTheBinFieldAScannerHeldUpOnceByItsLinkIsStillAScannerAPersonNever) {
  typed("11417\r");
  scanned("0012345A");
  console.pause(kReach);
  console.type("001", kScanner);
  console.type("2345A\r", kStallMs - 50);  // 250 ms from key to key: a person's pace
  typed("3\r");
  console.pause(kReach);
  console.type("0098", kScanner);
  console.pause(kStallMs - 50);
  console.type("765B\r", kScanner);
  go();
  EXPECT_EQ(counted(), (Records{{"417", "  1234", "5"}, {"001234", "    5A", "2"}, {"001234", "  9876", "5"}}));
}

// Bursts that are no whole valid label, each with the keys that end its
// line, and what typing them gives.
struct InvalidBurst {
  std::string burst, after;
  Records records;
  int bells;
};

TEST_F(LabelEntryTest, BurstsThatMakeNoValidLabelGiveWhatTypingTheirKeysGives) {
  const std::vector<InvalidBurst> cases = {
      {"1234567\r", "", {{"A1", "123456", "6"}}, 0},    // too short: the 7 is the department
      {"0012345AB\r", "", {{"A1", "001234", "4"}}, 0},  // too long: both letters refused there
      {"00123456\r", "2\r", {{"A1", "001234", "1"}}, 1},  // department 56, its Enter its own
      {"001234XA\r", "2\r", {{"A1", "001234", "1"}}, 1},  // no department digit: an empty one
      {"0000005A\r", "2\r", {{"A1", "    5A", "1"}}, 1},  // ticket 0, then the ticket 5A
  };
  for (const InvalidBurst& c : cases) {
    const auto keys = [&](int gap) {
      return [&, gap] {
        typed("11A1\r");
        console.pause(kReach);
        console.type(c.burst, gap);
        typed(c.after);
      };
    };
    const Seen burst = seenAfter(keys(kScanner));
    EXPECT_EQ(burst.records, c.records) << c.burst;
    EXPECT_EQ(burst.bells, c.bells) << c.burst;
    const Seen typing = seenAfter(keys(kSlow));
    EXPECT_EQ(burst.records, typing.records) << c.burst;
    EXPECT_EQ(burst.rows, typing.rows) << c.burst;
    EXPECT_EQ(burst.bells, typing.bells) << c.burst;
  }
}

TEST_F(LabelEntryTest, ALabelScannedAtTheDepartmentRingsAndTheDepartmentIsAskedAgain) {
  typed("11A1\r77\r");
  scanned("0212345A");  // "02" alone would be a department
  typed("3\r");
  go();
  EXPECT_EQ(console.bells(), 1);
  EXPECT_EQ(counted(), (Records{{"A1", "    77", "2"}}));
}

TEST_F(LabelEntryTest, AFastDepartmentWithKeysAfterItThatAreNoLabelLosesNone) {
  typed("11A1\r77\r");
  console.pause(kReach);
  console.type("10B2\r", kScanner);  // a department and the next bin in one burst
  typed("5\r3\r");
  go();
  EXPECT_EQ(counted(), (Records{{"A1", "    77", "9"}, {"B2", "     5", "2"}}));
  EXPECT_EQ(console.bells(), 0);
}

TEST_F(LabelEntryTest, MethodTwoWithLabelsStoresTheFixedLocation) {
  typed("12b7\r");
  for (const std::string label : {"0012345A", "0987650Q", "0000199Z"}) scanned(label);
  go();
  EXPECT_EQ(counted(), (Records{{"B7", "  1234", "5"}, {"B7", " 98765", "0"}, {"B7", "    19", "9"}}));
}

TEST_F(LabelEntryTest, WithScanningOffALabelIsTypedKeys) {
  env.set("SHOP_SCAN_LABELS", "0");
  typed("11A1\r");
  scanned("0012345A");
  go();
  EXPECT_EQ(counted(), (Records{{"A1", "001234", "4"}}));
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
  typed("A2\r5555\r1\r");
  typed("B2\r77\r3\r");  // counted before this entry
  typed("A1\r");
  scanned("0012345A");  // counted in this one
  go();
  const std::vector<std::string> words = {"         ", "Not Found", "Duplicate", "Duplicate"};
  for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(wordOn(static_cast<int>(5 + i)), words[i]) << i;
  EXPECT_EQ(attrAt(6, 34), attrAt(22, 40));  // in the colours of the message bar
  EXPECT_EQ(console.bells(), 3);
  EXPECT_EQ(counted(), (Records{{"C3", "    77", "2"},
                                {"A1", "  1234", "5"},
                                {"A2", "  5555", "0"},
                                {"B2", "    77", "2"},
                                {"A1", "  1234", "5"}}));
  EXPECT_NE(row(22).find("Lines Entered: 4"), std::string::npos) << row(22);
  EXPECT_EQ(textAt(20, 12, 29), "Line 5: Duplicate ");
}

TEST_F(LineWordTest, ALineVoidedEarlierDoesNotMakeATicketCountedBefore) {
  addCounted({{"C3", "    77", "2", true}, {"C4", "  1234", "5"}});  // 77 voided, 1234 not
  typed("11B2\r77\r3\rA1\r1234\r6\r");
  go();
  EXPECT_EQ(wordOn(6), "         ");  // file lines 3 and 4
  EXPECT_EQ(wordOn(7), "Duplicate");
}

TEST_F(LineWordTest, ATicketOnFileUnderAnotherDepartmentSaysThatDepartmentAndIsStoredAsTyped) {
  typed("11A1\r1234\r3\r");  // on file under department 6
  typed("A1\r");
  scanned("0012344A");       // the same ticket in department 5 by its label
  typed("A3\r77\r3\r");     // on file under 3
  go();
  EXPECT_EQ(textAt(4, 34, 42), "In Dept 6");
  EXPECT_EQ(textAt(5, 34, 42), "In Dept 6");
  EXPECT_EQ(textAt(6, 34, 42), "         ");
  EXPECT_EQ(counted(), (Records{{"A1", "  1234", "2"}, {"A1", "  1234", "4"}, {"A3", "    77", "2"}}));
  EXPECT_EQ(console.bells(), 2);

  restart();
  typed("11A1\r1234\r3\r");
  go();
  EXPECT_EQ(textAt(20, 12, 36), "Line 1: On File As Dept 6");
  typed("11A1\r99\r3\r");
  go();
  EXPECT_EQ(textAt(20, 12, 36), "Line 2: Not Found        ");
}

TEST_F(LineWordTest, EveryPagesLastLineKeepsItsWordUntilTheNextLineIsBegun) {
  std::string lines;
  for (int n = 1; n <= 29; ++n) lines += "Z" + std::to_string(n) + "\r9" + std::to_string(n) + "\r1\r";
  const std::string first_page = lines.substr(0, lines.find("Z15\r")), second_page = lines.substr(first_page.size());
  typed("11" + first_page);  // records 1 to 14
  go();
  EXPECT_EQ(textAt(17, 2, 7), "   14 ");
  EXPECT_EQ(wordOn(17), "Not Found");
  EXPECT_EQ(textAt(20, 12, 29), "Line 14: Not Found");
  EXPECT_NE(row(25).find("Next Line On A New Page"), std::string::npos) << row(25);

  restart();
  typed("11" + first_page + "Z");  // the next line begun: a new page
  go();
  EXPECT_EQ(textAt(4, 2, 7), "   15 ");
  EXPECT_EQ(textAt(4, 12, 17), "Z_____");
  EXPECT_EQ(textAt(17, 1, 50), std::string(50, ' '));

  typed("11" + second_page);  // records 15 to 29 on the next entry's page
  go();
  EXPECT_EQ(textAt(18, 2, 7), "   29 ");
  EXPECT_EQ(textAt(18, 12, 13), "Z2");
  EXPECT_EQ(wordOn(18), "Not Found");
  EXPECT_EQ(textAt(20, 12, 29), "Line 29: Not Found");
}

TEST_F(LineWordTest, TheMessageBarCountsTheLinesOfThisEntryFromNone) {
  typed("11");
  go();
  EXPECT_NE(row(22).find("<Esc>=Stop"), std::string::npos) << row(22);
  EXPECT_NE(row(22).find("Lines Entered: 0"), std::string::npos) << row(22);
}

TEST_F(LineWordTest, FromThirtyTwoThousandLinesInTheFileTheMessageBarWarns) {
  addCountedTickets(31998);
  typed("11A1\r5\r1\r");
  go();
  EXPECT_EQ(row(22).find("Physical File Holds"), std::string::npos) << row(22);
  typed("11A1\r6\r1\r");
  go();
  EXPECT_NE(row(22).find("* Physical File Holds 32000 Lines *"), std::string::npos) << row(22);
  EXPECT_EQ(counted().size(), 32000u);
}

}  // namespace
}  // namespace shop::physcnt
