// Option 6: the kept counts listed newest first with their figures, without
// the lock at the prompt; "Missing Both Times" for a chosen one lists the
// tickets the missing-tickets report finds missing in the kept count and in
// the count now, in the report's order, and its golden.
#include "programs/physcnt/earlier_counts.h"

#include <gtest/gtest.h>

#include <sstream>

#include "programs/physcnt/count_history.h"
#include "tests/physcnt/physcnt_fixture.h"
#include "tests/support/csv_rows.h"
#include "tests/support/golden.h"
#include "ui/report_rows.h"

namespace shop::physcnt {
namespace {

using shop::testing::CsvRows;
using shop::testing::CsvTable;

// Drives option 6 through the fixture's console with six tickets on file and two sets of counted
// lines, kThen and kNow. A test lays down a kept count as a table row and a file of encoded
// records, types its keys, then looks at the screen, the lock and the print and CSV jobs. The list
// expected for "Missing Both Times" comes from the program itself: the missing-tickets report is
// run on each set and the tickets found in both are taken. By the two sets, 3004, 3005 and 3006
// have no unvoided line in either.
const std::vector<testing::FileTicket> kTickets = {
    {"3001", 0, "12", "ADAMS  AMY", "10.50", "2.25", 2}, {"3002", 1, "A1", "BAKER  BOB", "4"},
    {"3003", 2, "", "CARTER CAL", "3"},                  {"3004", 3, "B4", "DAWSON DEE", "1234.56", "0.07"},
    {"3005", 4, "7", "ELLIS  EVE", "0.05"},              {"3006", 5, "C2", "FOX    FAY", "8"},
};
// Then: 3001 and 3003 counted; 3005 counted only by a voided line.
const std::vector<PhysicalRecord> kThen = {
    {"12", "  3001", "0"}, {"X1", "  3003", "2"}, {"7", "  3005", "4", true}, {"Z9", "  9999", "0"}};
// Now: 3002 and 3003 counted.
const std::vector<PhysicalRecord> kNow = {{"A1", "  3002", "1"}, {"X1", "  3003", "2"}};

std::string GoldenPath(const std::string& name) { return std::string(SHOP_SOURCE_DIR) + "/tests/physcnt/golden/" + name; }

// The figures are made up from lines, not worked out from a file: 3 lines give 2 counted and 4
// missing. The name follows from date and time without the seconds, so 2026-12-30 and 17:05:09
// give TPhyscal-20261230-1705.INV.
KeptCount Kept(const std::string& date, const std::string& time, int32_t lines, const std::string& value) {
  KeptCount c;
  c.date = date;
  c.time = time;
  c.station = 1;
  c.lines = lines;
  c.counted = lines - 1;
  c.missing = 7 - lines;
  c.missing_value = values::NumericValue(value);
  c.not_on_file = 1;
  c.file = "TPhyscal-" + date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2) + "-" + time.substr(0, 2) +
           time.substr(3, 2) + ".INV";
  return c;
}

// The records stand end to end with nothing between them, so bytes cut off the end leave a short
// last record.
std::string Encoded(const std::vector<PhysicalRecord>& lines) {
  std::string bytes;
  for (const PhysicalRecord& line : lines) bytes += EncodePhysicalRecord(line);
  return bytes;
}

class EarlierCountsTest : public testing::PhyscntTest {
 protected:
  EarlierCountsTest() {
    // None of the codes is 21, so the station has no scanner and the line under the main menu
    // reads Keyboard Entry Only, as the last test expects.
    setStations("1", {"8,0,0,0,0,0"});
    startUp();
    p.os.csv = &csv;
    addTickets(kTickets);
  }
  void keep(const KeptCount& c, const std::string& bytes) {
    ASSERT_TRUE(files.makeFolder(kCountsFolder).ok());
    ASSERT_TRUE(AppendKeptCountRow(files, c).ok());
    files.folderBytes(kCountsFolder, c.file).assign(bytes.begin(), bytes.end());
  }
  void countNow(const std::vector<PhysicalRecord>& lines) {
    // The file is emptied first so that it holds these lines and no others; missingWith comes here
    // twice in one test.
    files.put(kPhysicalFileName, "");
    addCounted(lines);
  }
  // The tickets of the last CSV job's rows, the totals row left out.
  std::vector<std::string> listedTickets() const {
    std::vector<std::string> tickets;
    const CsvTable rows = csv.jobs.empty() ? CsvTable{} : CsvRows(csv.jobs.back());
    // Starts at 1 to pass over the heading row. The bound is written i + 1 < size because size() -
    // 1 would wrap round to a huge number for an empty table.
    for (size_t i = 1; i + 1 < rows.size(); ++i) tickets.push_back(rows[i][1]);
    return tickets;
  }
  // The tickets the missing-tickets report lists for a physical file.
  std::vector<std::string> missingWith(const std::vector<PhysicalRecord>& lines) {
    countNow(lines);
    run("41\x1b");
    // Reads the newest CSV job, so the list has to be taken before another report runs.
    return listedTickets();
  }
  // The words of a row, commas taken out.
  std::vector<std::string> words(int r) const {
    std::istringstream in(row(r));
    std::vector<std::string> all;
    for (std::string w; in >> w;) all.push_back(w);
    // Lets an amount shown as 1,234.56 compare equal to the text 1234.56.
    for (std::string& w : all) std::erase(w, ',');
    return all;
  }
  platform::MemoryPrinter csv;
};

TEST_F(EarlierCountsTest, TheKeptCountsAreListedNewestFirstWithTheirFiguresWithoutTheLock) {
  // The first row says 3 lines while its file holds the four of kThen, so the figures checked
  // below can only be those of the row.
  const std::vector<KeptCount> kept = {Kept("2026-12-30", "17:05:09", 3, "1234.56"),
                                       Kept("2027-01-01", "08:15:00", 4, "12.75")};
  for (const KeptCount& c : kept) keep(c, Encoded(kThen));
  run("6");  // left at the prompt
  EXPECT_EQ(lock_table.holder(physicalLock()), 0);
  for (size_t i = 0; i < kept.size(); ++i) {
    // The counts were kept oldest first and are listed newest first: screen row 5 shows kept[1] as
    // number 1, row 6 shows kept[0].
    const KeptCount& c = kept[kept.size() - 1 - i];
    EXPECT_EQ(words(static_cast<int>(5 + i)),
              (std::vector<std::string>{std::to_string(i + 1), c.date, c.time.substr(0, 5), std::to_string(c.station),
                                        std::to_string(c.lines), std::to_string(c.counted), std::to_string(c.missing),
                                        ui::AmountText(c.missing_value), std::to_string(c.not_on_file)}))
        << row(static_cast<int>(5 + i));
  }
  EXPECT_NE(row(25).find("Count # To Print"), std::string::npos) << row(25);
}

TEST_F(EarlierCountsTest, MissingBothTimesListsTheTicketsMissingThenAndNow) {
  const std::vector<std::string> then = missingWith(kThen);
  const std::vector<std::string> now = missingWith(kNow);
  std::vector<std::string> both;
  // Walks the earlier list and uses the later one only as a filter, which keeps the report's
  // order.
  for (const std::string& t : then) {
    if (std::find(now.begin(), now.end(), t) != now.end()) both.push_back(t);
  }
  // Two empty lists would match below and prove nothing.
  ASSERT_FALSE(both.empty());
  keep(Kept("2027-01-01", "08:15:00", 3, "0"), Encoded(kThen));
  countNow(kNow);
  // Drops whatever the two runs above printed, so that the single job checked below is the one of
  // this option.
  printer.jobs.clear();
  run("61\r\x1b");
  EXPECT_EQ(listedTickets(), both);
  ASSERT_EQ(printer.jobs.size(), 1u);
  shop::testing::ExpectGolden(GoldenPath("missing_both.prn"), printer.jobs.back());
  EXPECT_EQ(lock_table.holder(physicalLock()), 0);
  EXPECT_EQ(storage::RandomFileAt(p, 2), nullptr);
}

struct Refusal {
  const char* name;
  bool kept;          // a count is kept
  size_t cut;         // bytes taken off its file's end
  const char* shown;  // on the bottom line
  const char* detail;  // on the message bar
};

class EarlierCountsRefusal : public EarlierCountsTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(EarlierCountsRefusal, NamesTheCauseAndPrintsNothing) {
  const Refusal& r = GetParam();
  if (r.kept) {
    const std::string bytes = Encoded(kThen);
    // Four records of 128 bytes make 512; with 28 cut off, three whole ones and 100 bytes remain,
    // the figure the message names.
    keep(Kept("2027-01-01", "08:15:00", 3, "0"), bytes.substr(0, bytes.size() - r.cut));
  }
  bool shown = false, locked_while_shown = false;
  // The lock is looked at while the message is on the screen. After the run it would tell nothing,
  // since an option that held it may have let it go by then.
  console.onPresent([&](const platform::VideoMemory& screen) {
    if (screen.rowText(25).find(r.shown) == std::string::npos) return;
    shown = true;
    locked_while_shown = lock_table.holder(physicalLock()) != 0;
  });
  run("61\r");
  EXPECT_TRUE(shown) << row(25);
  EXPECT_FALSE(locked_while_shown);
  EXPECT_NE(row(22).find(r.detail), std::string::npos) << row(22);
  EXPECT_TRUE(printer.jobs.empty());
}

// The name of each case becomes part of its test's name, so it must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Cases, EarlierCountsRefusal,
                         ::testing::Values(Refusal{"NoneKept", false, 0, "No Earlier Counts Kept", ""},
                                           Refusal{"ShortRecord", true, 28, "Kept Count Cannot Be Read",
                                                   "ends in a short record of 100 bytes"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(EarlierCountsTest, TheMainMenuHoldsOptionSixAboveTheEntryMethodLine) {
  run("");
  EXPECT_EQ(textAt(15, 4, 20), "6  Earlier Counts");
  EXPECT_EQ(textAt(17, 4, 24), " Keyboard Entry Only ");
  EXPECT_NE(charAt(16, 3), ' ');  // the window's bottom, above that line
}

}  // namespace
}  // namespace shop::physcnt
