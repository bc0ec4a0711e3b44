// The scan results' rows as CSV beside the print: a row per printed entry,
// over a page break too, and the printed counts in the totals row.
#include <gtest/gtest.h>

#include <regex>

#include "programs/physcnt/scan_results.h"
#include "tests/physcnt/physcnt_fixture.h"
#include "tests/support/csv_rows.h"
#include "tests/support/golden.h"

namespace shop::physcnt {
namespace {

using shop::testing::CsvRows;
using shop::testing::Cut;
using shop::testing::PrintedFigure;

TEST(ScanResultsCsv, RowsMatchThePrintedEntriesAndTheCounts) {
  // The printer codes are left empty, as the cuts below count columns from the start of the line.
  ReportIdentity identity{"Shop", "01/15/96", {}, {}};
  for (size_t i = 0; i < testing::kDepartments.size(); ++i) identity.departments[i + 1] = testing::kDepartments[i];
  ScanTable table;
  // Entry 53 falls on the second page. Every tenth is an error scan (9, 19, 29, 39 and 49), which
  // makes the 5 in the totals. A good scan is six ticket digits, a department digit and a letter:
  // 1001000A for the first.
  for (int i = 0; i < 53; ++i) {  // 52 a page
    const std::string department(1, static_cast<char>('0' + i % 10));
    table.push_back(i % 10 == 9 ? ScanEntry{"     3", "   00123", "Tk? 0012399"}
                                : ScanEntry{frame::RightJustified(std::to_string(i % 7 + 1), 6),
                                            std::to_string(100100 + i) + department + "A", ""});
  }
  std::string bytes, csv;
  PrintScanResults(table, " 2:05 PM", identity, [&](std::string_view b) { bytes += b; },
                   [&](const ui::RowCells& cells) { csv += ui::CsvLine(cells); });
  const auto rows = CsvRows(csv);
  std::vector<std::string> lines;
  for (std::string line : shop::testing::VisibleLines(bytes)) {
    line = line.substr(0, line.rfind("<0D>"));
    // Only entries start with a number and a colon, so the heading repeated after the page break
    // is left out.
    if (std::regex_search(line, std::regex(R"(^ *\d+: )"))) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), table.size());
  ASSERT_EQ(rows.size(), lines.size() + 2);
  EXPECT_EQ(rows.front(), kScanColumns);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    // The error text has its own column, and the last two cells belong to the totals row.
    EXPECT_EQ(rows[i + 1], (std::vector<std::string>{Cut(l, 0, 3), Cut(l, 5, 6), Cut(l, 14, 6), Cut(l, 23, 10),
                                                     Cut(l, 36, 13), "", ""}))
        << l;
  }
  // Row 0 holds the column names, so row 10 is entry 9, the first error scan.
  EXPECT_EQ(rows[10][4], "Tk? 0012399");
  EXPECT_EQ(rows[1][3], "Shirts");
  EXPECT_EQ(rows.back(), (std::vector<std::string>{"TOTAL", "", "", "", "", PrintedFigure(bytes, "TOTAL SCANS"),
                                                   PrintedFigure(bytes, "ERROR SCANS IGNORED")}));
  EXPECT_EQ(rows.back()[6], "5");
}

}  // namespace
}  // namespace shop::physcnt
