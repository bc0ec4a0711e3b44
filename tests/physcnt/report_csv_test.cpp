// Both reports' rows as CSV beside the print: a row per printed line with
// the same tickets in the same order, and the printed totals in the totals
// row; the missing tickets' pieces and amounts add up to the printed totals.
#include <gtest/gtest.h>

#include <regex>

#include "platform/text.h"
#include "programs/physcnt/discrepancy_report.h"
#include "programs/physcnt/missing_report.h"
#include "tests/physcnt/physcnt_fixture.h"
#include "tests/support/csv_rows.h"
#include "tests/support/golden.h"

namespace shop::physcnt {
namespace {

using shop::testing::CsvRows;
using shop::testing::CsvTable;
using shop::testing::Cut;
using shop::testing::PrintedFigure;

// Departments are stored from 0, so 3 is the fourth name, Pressing. The two amounts are kept apart
// here and added by the missing tickets report.
const std::vector<testing::FileTicket> kTickets = {
    {"2001", 0, "12", "ADAMS  AMY", "10.50", "2.25", 2},
    {"2002", 1, "A1", "BAKER  BOB", "0.40", "0", 1},
    {"2003", 2, "", "CARTER CAL", "3", "0", 3},  // not racked
    {"2004", 3, "B4", "DAWSON DEE", "1234.56", "0.07", 4},
    {"2005", 4, "7", "ELLIS  EVE", "0.05", "0", 1},
};
// The third text is the department digit and must match the filed ticket's department. The second
// row differs from the filed A1 only in case, which is enough to make it discrepant.
const std::vector<PhysicalRecord> kCountedTickets = {
    {"12", "  2001", "0"},  // OK
    {"a1", "  2002", "1"},  // *DISCREPANT
    {"C9", "  9999", "2"},  // NOT ON FILE
    {"12", "  2001", "0"},  // counted twice
};

class ReportCsvTest : public testing::PhyscntTest {
 protected:
  ReportCsvTest() {
    setStations("1", {"8,0,0,0,0,0"});
    startUp();
    // A printer of its own, so that the print and the CSV are collected as separate jobs and can
    // be compared.
    p.os.csv = &csv;
    addTickets(kTickets);
    addCounted(kCountedTickets);
  }
  // The rows of the one CSV job, and the printed lines between the column
  // heading and the rule under the last.
  CsvTable rows() const {
    // An ASSERT cannot be used in a function that returns a value, so after a failed count the
    // next line guards against an empty job list.
    EXPECT_EQ(csv.jobs.size(), 1u);
    return csv.jobs.empty() ? CsvTable{} : CsvRows(csv.jobs[0]);
  }
  std::vector<std::string> printedLines() const {
    std::vector<std::string> lines;
    bool in_body = false;
    // The flag is set after the line is stored, so the underlined column heading, known by its
    // printer code, opens the body without being part of it. The rule of equal signs ends it
    // before the totals.
    for (std::string line : shop::testing::VisibleLines(printed())) {
      line = line.substr(0, line.rfind("<0D>"));
      if (line.rfind("====", 0) == 0) break;
      if (in_body) lines.push_back(line);
      in_body = in_body || line.find("<ESC>-0") != std::string::npos;
    }
    return lines;
  }
  platform::MemoryPrinter csv;
};

TEST_F(ReportCsvTest, DiscrepancyRowsMatchThePrintedLinesAndTotals) {
  run("3-\x1b");
  const CsvTable table = rows();
  const std::vector<std::string> lines = printedLines();
  ASSERT_EQ(lines.size(), kCountedTickets.size());
  // One row for the column names and one for the totals come on top of the printed lines, which is
  // why line i is compared with row i + 1.
  ASSERT_EQ(table.size(), lines.size() + 2);
  EXPECT_EQ(table.front(), kDiscrepancyColumns);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    // Each cell is cut from its fixed print position. The last three columns are filled in the
    // totals row only.
    EXPECT_EQ(table[i + 1], (std::vector<std::string>{Cut(l, 0, 14), Cut(l, 21, 6), Cut(l, 40, 6), Cut(l, 53, 11),
                                                       Cut(l, 68, 6), Cut(l, 79, 11), "", "", ""}))
        << l;
  }
  EXPECT_EQ(table[2][3], "*DISCREPANT");
  const auto& totals = table.back();
  EXPECT_EQ(totals[0], "TOTAL");
  EXPECT_EQ(totals[6], PrintedFigure(printed(), "TOTAL FOUND OK"));
  EXPECT_EQ(totals[7], PrintedFigure(printed(), "TOTAL NOT ON FILE"));
  EXPECT_EQ(totals[8], PrintedFigure(printed(), "TOTAL DISCREPANT LOCATIONS"));
  // These are texts, so the sum joins them: 2 found OK (ticket 2001 counted twice), 1 not on file
  // and 1 discrepant.
  EXPECT_EQ(totals[6] + totals[7] + totals[8], "211");
}

// Keys for the report and its format, with the tickets that format should list.
struct MissingCase {
  const char* keys;
  std::vector<std::string> tickets;  // listed, in the printed order
};

class MissingCsv : public ReportCsvTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingCsv, RowsMatchThePrintedLinesAndAddUpToThePrintedTotals) {
  run(std::string(GetParam().keys) + "\x1b");
  const CsvTable table = rows();
  const std::vector<std::string> lines = printedLines();
  ASSERT_EQ(lines.size(), GetParam().tickets.size());
  ASSERT_EQ(table.size(), lines.size() + 2);
  EXPECT_EQ(table.front(), kMissingColumns);
  // Exactly two decimals and at least one digit before the point, so .05 would fail.
  const std::regex amount(R"(\d+\.\d\d)");
  int pieces = 0;
  double dollars = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    const auto& r = table[i + 1];
    ASSERT_EQ(r.size(), kMissingColumns.size());
    EXPECT_EQ(r[1], GetParam().tickets[i]);
    // Only the first four cells are cut from the print. Pieces and dollars are summed over the
    // rows instead and checked against the printed totals.
    EXPECT_EQ(std::vector<std::string>(r.begin(), r.begin() + 4),
              (std::vector<std::string>{Cut(l, 0, 14), Cut(l, 20, 6), Cut(l, 36, 6), Cut(l, 48, 11)}))
        << l;
    EXPECT_TRUE(std::regex_match(r[5], amount)) << r[5];
    pieces += std::stoi(r[4]);
    dollars += std::stod(r[5]);
  }
  const auto& totals = table.back();
  EXPECT_EQ(totals[0], "TOTAL");
  EXPECT_EQ(totals[6], PrintedFigure(printed(), "TOTAL MISSING TICKETS"));
  EXPECT_EQ(totals[7], PrintedFigure(printed(), "TOTAL MISSING PIECES"));
  EXPECT_EQ(totals[7], std::to_string(pieces));
  EXPECT_DOUBLE_EQ(std::stod(totals[8]), std::stod(PrintedFigure(printed(), "TOTAL MISSING DOLLARS")));
  // The rows are added as binary fractions, which cannot hold cents exactly, so a small tolerance
  // is needed.
  EXPECT_NEAR(std::stod(totals[8]), dollars, 0.001);
}

// 2001 and 2002 are left out of both lists because they were counted, even though 2002 was found
// at a discrepant place. 2003 has no location and drops out of the racked format.
INSTANTIATE_TEST_SUITE_P(Formats, MissingCsv,
                         ::testing::Values(MissingCase{"41", {"2003", "2004", "2005"}},  // all inventory
                                           MissingCase{"42", {"2004", "2005"}}));        // racked only

// For 2004 the row shows 1234.56 + 0.07 = 1234.63. The totals are 3 tickets, 3 + 4 + 1 = 8 pieces
// and 3.00 + 1234.63 + 0.05 = 1237.68 dollars.
TEST_F(ReportCsvTest, AMissingTicketsAmountIsItsTwoAmountsWithALeadingZero) {
  run("41\x1b");
  const CsvTable table = rows();
  ASSERT_EQ(table.size(), 5u);
  EXPECT_EQ(table[2], (std::vector<std::string>{"Pressing", "2004", "B4", "DAWSON DEE", "4", "1234.63", "", "", ""}));
  EXPECT_EQ(table[3][5], "0.05");
  EXPECT_EQ(table[4], (std::vector<std::string>{"TOTAL", "", "", "", "", "", "3", "8", "1237.68"}));
}

}  // namespace
}  // namespace shop::physcnt
