// Both reports, byte for byte against their goldens, on a small shop and
// physical file; and the sources' index work through the kit.
#include "programs/physcnt/discrepancy_report.h"
#include "programs/physcnt/missing_report.h"
#include "tests/physcnt/physcnt_fixture.h"
#include "tests/support/golden.h"

namespace shop::physcnt {
namespace {

using shop::testing::ExpectGolden;

constexpr const char* kEsc = "\x1b";

std::string GoldenPath(const std::string& name) { return std::string(SHOP_SOURCE_DIR) + "/tests/physcnt/golden/" + name; }

// Fields left out take the defaults of FileTicket: no amounts, one piece and key prefix 1.
// Together the rows cover whole and partly numeric locations, an empty one, and a key that the
// reports must not find.
const std::vector<testing::FileTicket> kShopTickets = {
    {"1001", 0, "12", "ANDERSOALI", "10.50", "2.25", 2},
    {"1002", 1, "12B", "BAKER  BRI"},
    {"1003", 2, "A1", "CARTER CAR"},
    {"1004", 3, "A1", "DAWSON DAV"},
    {"1005", 4, "", "ELLIS  EMM", "3"},
    {"1006", 5, "12", "FISCHERFRA"},
    {"1007", 6, "B4", "GARCIA GRA", "1234.56", "0", 3},
    {"1008", 8, "7", "HUGHES HEN", "10.50", "2.25", 2},
    {"1009", 9, "C3", "IVERSONIRE", "99", "0", 1, 2},  // filed under prefix 2 only
};

// The department digit belongs to the lookup: 1007 exists, but under department 6, so counting it
// under 7 finds nothing. The location is compared only once a ticket is found.
const std::vector<PhysicalRecord> kCounted = {
    {"    12", "  1001", "0"},  // OK: both read as 12
    {"12A", "  1002", "1"},     // OK: 12A and 12B both read as 12
    {"A1", "  1003", "2"},      // OK
    {"a1", "  1004", "3"},      // *DISCREPANT: case differs
    {"B4", "  1007", "7"},      // NOT ON FILE: filed under department 6
    {"5", "  9999", "0"},       // NOT ON FILE
    {"    12", "  1001", "0"},  // counted twice: OK twice
    {"X3", "  1006", "5"},      // *DISCREPANT
    {"C3", "  1009", "9"},      // NOT ON FILE: no prefix-1 key
};

class ReportTest : public testing::PhyscntTest {
 protected:
  ReportTest() {
    setStations("1", {"8,0,0,0,0,0"});
    startUp();
  }
  void fixedShop() {
    addTickets(kShopTickets);
    addCounted(kCounted);
  }
  // What either report must leave behind, however it ended: no lock held or logged, no work index
  // or map, and the ticket file closed. addTickets closes file 2 itself, so one still open here
  // would be the report's.
  void expectCleanEnd() {
    EXPECT_EQ(lock_table.holder(physicalLock()), 0);
    EXPECT_TRUE(p.net.logged_records.empty());
    EXPECT_FALSE(files.exists(kWorkIndexName));
    EXPECT_FALSE(files.exists(kWorkMapName));
    EXPECT_EQ(storage::RandomFileAt(p, 2), nullptr);
  }
};

TEST_F(ReportTest, DiscrepancyReportOfTheFixedShop) {
  fixedShop();
  run("3-" + std::string(kEsc));
  ASSERT_EQ(printer.jobs.size(), 1u);
  ExpectGolden(GoldenPath("discrepancy.prn"), printed());
  expectCleanEnd();
}

// Voided lines between the counted ones, each of which would change a
// report: both reports are those of the file without them.
TEST_F(ReportTest, VoidedLinesAreLeftOutOfBothReports) {
  addTickets(kShopTickets);
  const std::vector<PhysicalRecord> voided = {
      {"E1", "  1005", "4", true},  // would make 1005 counted
      {"Q9", "  1003", "2", true},  // would make 1003 discrepant
      {"9", "  4242", "0", true},   // would add a line not on file
  };
  for (size_t i = 0; i < kCounted.size(); ++i) {
    addCounted({kCounted[i]});
    if (i % 3 == 0) addCounted({voided[i / 3]});
  }
  for (const auto& [keys, golden] : {std::pair{"3-", "discrepancy.prn"}, std::pair{"41", "missing_all.prn"}}) {
    printer.jobs.clear();
    run(keys + std::string(kEsc));
    ASSERT_EQ(printer.jobs.size(), 1u) << keys;
    ExpectGolden(GoldenPath(golden), printed());
  }
}

TEST_F(ReportTest, EscOnThePrinterPromptPrintsNothing) {
  fixedShop();
  // The first Esc leaves the printer prompt, the second the main menu.
  run("3" + std::string(kEsc) + kEsc);
  EXPECT_TRUE(printer.jobs.empty());
  EXPECT_EQ(lock_table.holder(physicalLock()), 0);
}

TEST_F(ReportTest, MissingTicketsOfAllInventory) {
  fixedShop();
  run("41" + std::string(kEsc));
  ASSERT_EQ(printer.jobs.size(), 1u);
  ExpectGolden(GoldenPath("missing_all.prn"), printed());
  expectCleanEnd();
}

TEST_F(ReportTest, MissingTicketsOfRackedInventorySkipsTicketsWithoutALocation) {
  fixedShop();
  // 1005 has an empty location and is the ticket this format drops compared with all inventory.
  run("42" + std::string(kEsc));
  ASSERT_EQ(printer.jobs.size(), 1u);
  ExpectGolden(GoldenPath("missing_racked.prn"), printed());
}

// Tickets are walked but none is missing, so the heading is printed. With no tickets in the index
// at all, as in the next test, there is none.
TEST_F(ReportTest, EveryTicketCountedGivesOneHeadingAndZeroTotals) {
  addTickets({kShopTickets[0], kShopTickets[1]});
  addCounted({kCounted[0], kCounted[1]});
  run("41" + std::string(kEsc));
  ExpectGolden(GoldenPath("missing_none.prn"), printed());
}

TEST_F(ReportTest, AnEmptyTicketIndexPrintsTheTotalsWithoutAHeading) {
  // The fixture has already created the index; without addTickets it exists but holds no keys.
  addCounted(kCounted);
  run("41" + std::string(kEsc));
  ExpectGolden(GoldenPath("missing_empty_index.prn"), printed());
  expectCleanEnd();
}

// The golden is the one of an undisturbed run, so the old contents must have no influence, and
// both files must be gone afterwards.
TEST_F(ReportTest, AWorkIndexLeftBehindDoesNotStopTheReport) {
  fixedShop();
  files.put(kWorkIndexName, "left by a station that was killed");
  files.put(kWorkMapName, std::string(300, '\xff'));
  run("41" + std::string(kEsc));
  ExpectGolden(GoldenPath("missing_all.prn"), printed());
  expectCleanEnd();
}

TEST_F(ReportTest, AMissingReportOf40000LinesIsThatOfItsFirst30000LinesAndTheTicketsOfTheRest) {
  std::vector<testing::FileTicket> tickets;
  for (int t = 1; t <= 2000; ++t) tickets.push_back({std::to_string(t), static_cast<int16_t>(t % 10), "A" + std::to_string(t % 7)});
  addTickets(tickets);
  const auto line = [](int ticket) {
    return PhysicalRecord{"A1", frame::RightJustified(std::to_string(ticket), 6), std::to_string(ticket % 10)};
  };
  std::vector<PhysicalRecord> first, rest, rest_tickets;
  for (int n = 0; n < 30000; ++n) first.push_back(line(n % 1500 + 1));       // tickets 1 to 1500
  for (int n = 0; n < 10000; ++n) rest.push_back(line(1501 + n * 7 % 300));  // 1501 to 1800
  for (int t = 1501; t <= 1800; ++t) rest_tickets.push_back(line(t));
  addCounted(first);
  addCounted(rest_tickets);
  run("41" + std::string(kEsc));
  files.bytes(kPhysicalFileName).clear();
  addCounted(first);
  addCounted(rest);
  ASSERT_EQ(counted().size(), 40000u);
  run("41" + std::string(kEsc));
  ASSERT_EQ(printer.jobs.size(), 2u) << row(22);
  EXPECT_EQ(printer.jobs[1], printer.jobs[0]);
  EXPECT_NE(printer.jobs[1].find("TOTAL MISSING TICKETS  200"), std::string::npos);
  expectCleanEnd();
}

TEST_F(ReportTest, EscOnTheFormatMenuReleasesTheFile) {
  fixedShop();
  run("4" + std::string(kEsc) + kEsc);
  EXPECT_TRUE(printer.jobs.empty());
  expectCleanEnd();
}

TEST_F(ReportTest, AMissingTicketIndexEndsEitherReportWithOneMessage) {
  addCounted(kCounted);
  ASSERT_TRUE(files.remove("TICKETS.IDX").ok());
  for (const std::string keys : {"3-", "41"}) {
    run(keys + kEsc);  // one Esc for the one message, then the main menu
    EXPECT_NE(row(25).find("Select Option"), std::string::npos) << keys;
    expectCleanEnd();
  }
  EXPECT_TRUE(printer.named.empty());  // no job opened, not even an empty one
  EXPECT_TRUE(printer.jobs.empty());
}

// TICKETS.DAT cut short of the tickets its index names: the first counted
// ticket past the end is named once, with the file's count, and the report
// stops without totals; the missing tickets report the same.
TEST_F(ReportTest, ATicketFileShorterThanItsIndexStopsEitherReportWithOneMessage) {
  fixedShop();
  files.bytes("C:TICKETS.DAT").resize(2 * 256);
  const struct {
    const char* keys;
    const char* named;  // the first ticket the report reads past the end
  } cases[] = {{"3-", "Record 3"}, {"41", "Record 5"}};
  for (const auto& c : cases) {
    run(c.keys);  // left waiting at the message
    bool shown = false;
    for (int r = 1; r <= 25; ++r)
      shown = shown || row(r).find(std::string("TICKETS.DAT Holds 2 Records; The Index Names ") + c.named) !=
                           std::string::npos;
    EXPECT_TRUE(shown) << c.keys;
    run(kEsc);
  }
  for (const std::string& job : printer.jobs) EXPECT_EQ(job.find("TOTAL"), std::string::npos);
}

enum class Refusal { kLockedByAnotherStation, kEmptyPhysicalFile, kNoTicketIndex };

class RefusedReportTest : public ReportTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedReportTest, ADiscrepancyReportRefusedOpensNoPrintJob) {
  platform::MemoryLockService other_station{lock_table, 2};
  bool granted = false;
  switch (GetParam()) {
    case Refusal::kLockedByAnotherStation:
      fixedShop();
      ASSERT_TRUE(other_station.lockSet({physicalLock()}, false, &granted).ok() && granted);
      break;
    case Refusal::kEmptyPhysicalFile: addTickets(kShopTickets); break;
    case Refusal::kNoTicketIndex:
      addCounted(kCounted);
      ASSERT_TRUE(files.remove("TICKETS.IDX").ok());
      break;
  }
  run("3-" + std::string(kEsc));  // the Esc for the refusal's message
  EXPECT_NE(row(25).find("Select Option"), std::string::npos);
  EXPECT_TRUE(printer.named.empty());
  EXPECT_TRUE(printer.jobs.empty());
  EXPECT_FALSE(printer.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedReportTest,
                         ::testing::Values(Refusal::kLockedByAnotherStation, Refusal::kEmptyPhysicalFile,
                                           Refusal::kNoTicketIndex));

TEST_F(ReportTest, TheReportsHoldTheLockWhilePrinting) {
  fixedShop();
  // Starts at a value no station has, so a report that printed nothing cannot pass for one without
  // a lock.
  int holder = -1;
  // Sees who holds the physical file while the lines go out.
  class WatchingPrinter : public platform::MemoryPrinter {
   public:
    // Defined inside the test because physicalLock is protected, and a local class has the access
    // of the function around it.
    WatchingPrinter(platform::MemoryLockTable& table, int& seen) : table_(table), seen_(seen) {}
    platform::Status write(std::string_view bytes) override {
      // Taken anew at each write, so the value checked at the end belongs to the last bytes
      // printed.
      seen_ = table_.holder(testing::PhyscntTest::physicalLock());
      return MemoryPrinter::write(bytes);
    }

   private:
    platform::MemoryLockTable& table_;
    int& seen_;
  } watching(lock_table, holder);
  p.os.printer = &watching;
  run("3-" + std::string(kEsc));
  EXPECT_EQ(holder, 1);
  EXPECT_EQ(lock_table.holder(physicalLock()), 0);
}

// The report functions alone, on items made up in the test.
class PagingTest : public ::testing::Test {
 protected:
  // Readable marks stand in for the printer codes, so the golden shows where each one goes.
  // Department names are stored from 1, and digit 0 therefore finds Shirts.
  PagingTest() {
    id.shop_name = "Best Cleaners";
    id.date = "01/15/96";
    id.codes.page_long = "<PL>";
    id.codes.pitch_report = "<PR>";
    id.codes.pitch_reset = "<RS>";
    id.codes.underline_on = "<U>";
    id.codes.underline_off = "</U>";
    for (size_t i = 0; i < testing::kDepartments.size(); ++i) id.departments[i + 1] = testing::kDepartments[i];
  }
  ReportIdentity id;
  std::string out;
  Sink sink = [this](std::string_view bytes) { out += bytes; };
};

TEST_F(PagingTest, ANewPageStartsBeforeThe48thLine) {
  int n = 0;
  PrintDiscrepancyReport(
      id,
      [&](CountedTicket& item) {
        // Gives 48 items and ends on the 49th call, just enough to push one item onto a second
        // page.
        if (++n > 48) return Feed::End;
        item = {{"A1", frame::RightJustified(std::to_string(n), 6), "0"}, nullptr};
        return Feed::Item;
      },
      sink);
  ExpectGolden(GoldenPath("discrepancy_pages.prn"), out);
  const auto lines = shop::testing::VisibleLines(out);
  EXPECT_EQ(lines.at(1).substr(0, 4), "<0C>");
  EXPECT_EQ(lines.at(50).substr(0, 6), "Shirts");
  EXPECT_EQ(lines.at(51).substr(0, 4), "<0C>");  // after 3 heading lines and 47 report lines
}

// Stop differs from End: two items have gone out under the heading, but totals over half a walk
// would mislead, so none are printed.
TEST_F(PagingTest, AStoppedSourceEndsTheReportWithoutTotals) {
  int n = 0;
  PrintMissingTickets(id, MissingFormat::kAllInventory, [&](WalkedTicket&) { return ++n < 3 ? Feed::Item : Feed::Stop; },
                      sink);
  EXPECT_EQ(out.find("TOTAL"), std::string::npos);
  EXPECT_NE(out.find("MISSING TICKETS REPORT"), std::string::npos);
}

TEST(LocationsAgree, NumbersByValueOtherTextsExactly) {
  struct Case {
    const char* counted;
    const char* filed;
    bool agree;
  };
  // 12A and 12B both read as 12 and agree, as do 012 and 12. A1 and a1 have no leading number and
  // are compared as texts, without the spaces around them but with their case.
  const std::vector<Case> cases = {{"    12", "12", true}, {"12A", "12B", true}, {"A1", "A1", true}, {"A1", "a1", false},
                                   {"A1", "", false},       {"", "  ", true},     {"012", "    12", true}, {"0", "0", true},
                                   {"13", "12", false},     {" B4 ", "B4", true}};
  for (const Case& c : cases) EXPECT_EQ(LocationsAgree(c.counted, c.filed), c.agree) << c.counted << "|" << c.filed;
}

}  // namespace
}  // namespace shop::physcnt
