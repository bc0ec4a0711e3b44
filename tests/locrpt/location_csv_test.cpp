// The report's rows as CSV beside the print: a row per printed line with the
// same tickets, customers, pieces and amounts in the same order, and the
// printed totals in the totals row.
#include <gtest/gtest.h>

#include <regex>

#include "platform/text.h"
#include "programs/locrpt/location_report.h"
#include "programs/locrpt/report_run.h"
#include "tests/locrpt/ticket_shop.h"
#include "tests/support/csv_rows.h"
#include "tests/support/golden.h"

namespace shop::locrpt {
namespace {

using shop::testing::CsvRows;
using shop::testing::Cut;
using shop::testing::IsoOfPrinted;
using shop::testing::PrintedFigure;

class LocationCsvTest : public shop::testing::TicketShopTest {
 protected:
  LocationCsvTest() {
    startUp(app::kLocrptStartUp, 8);
    p.os.csv = &csv;
  }
  // The printed ticket lines (those with the bar between the sides).
  std::vector<std::string> printedLines() const {
    std::vector<std::string> lines;
    for (std::string line : shop::testing::VisibleLines(printed())) {
      line = line.substr(0, line.rfind("<0D>"));
      if (line.size() == 122 && line[90] == '|') lines.push_back(line);
    }
    return lines;
  }
  platform::MemoryPrinter csv;
};

TEST_F(LocationCsvTest, RowsMatchThePrintedLinesAndTheTotals) {
  writeShop();  // 49 tickets on two pages, blank and repeated locations among them
  ASSERT_TRUE(printer.open().ok());
  RunLocationReport(p);
  ASSERT_TRUE(printer.close().ok());
  ASSERT_EQ(csv.jobs.size(), 1u);
  const auto rows = CsvRows(csv.jobs[0]);
  const std::vector<std::string> lines = printedLines();
  ASSERT_EQ(lines.size(), 49u);
  ASSERT_EQ(rows.size(), lines.size() + 2);  // the header, a row a line, the totals
  EXPECT_EQ(rows.front(), kLocationColumns);
  const std::regex amount(R"(-?\d+\.\d\d)");
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    const auto& r = rows[i + 1];
    ASSERT_EQ(r.size(), kLocationColumns.size()) << l;
    const std::string mark = Cut(l, 0, 7);
    const std::string location = mark == "*None*" ? "" : text::TrimBlanks(mark[0] == '*' ? mark.substr(1) : mark);
    const std::vector<std::string> expected = {location,          Cut(l, 9, 14),  Cut(l, 25, 6),   Cut(l, 34, 10),
                                              IsoOfPrinted(Cut(l, 46, 8)), Cut(l, 56, 4), IsoOfPrinted(Cut(l, 62, 8)),
                                              Cut(l, 72, 4),     Cut(l, 79, 8),  Cut(l, 93, 6),   Cut(l, 104, 10),
                                              Cut(l, 116, 6),    ""};
    EXPECT_EQ(r, expected) << l;
    EXPECT_TRUE(std::regex_match(r[8], amount)) << r[8];
  }
  const auto& totals = rows.back();
  EXPECT_EQ(totals[0], "TOTAL");
  EXPECT_EQ(totals[12], PrintedFigure(printed(), "Total Tickets:"));
  EXPECT_EQ(totals[7], PrintedFigure(printed(), "Total Pieces:"));
  EXPECT_EQ(totals[8], PrintedFigure(printed(), "Total Inventory :"));
  EXPECT_EQ(totals[12], "49");
}

// Dates in the rows are ISO with the year windowed; a ticket not complete
// has none; an amount under a dollar keeps its leading zero.
TEST_F(LocationCsvTest, DatesAreIsoAndSmallAmountsHaveALeadingZero) {
  writeShop({{1, "ELLIS  KAY", "109", "ELLIS  KAY", 5, "123199", "010500", "9", 1, 5, 9999, 700},
             {1, "5550303", "105", "CARTER JIM", 0, "061026", "", "", 1, 1, 40, 3}});
  ASSERT_TRUE(printer.open().ok());
  RunLocationReport(p);
  ASSERT_EQ(csv.jobs.size(), 1u);
  const auto rows = CsvRows(csv.jobs[0]);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{"", "Shirts", "105", "CARTER JIM", "2026-06-10", "ALIC", "", "1",
                                               "0.43", "105", "CARTER JIM", "", ""}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"9", "Leather", "109", "ELLIS  KAY", "1999-12-31", "ALIC", "2000-01-05",
                                               "5", "106.99", "109", "ELLIS  KAY", "9", ""}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"TOTAL", "", "", "", "", "", "", "6", "107.42", "", "", "", "2"}));
}

// Ten item lines of 5,000 pieces on a ticket: 50,000, past 16 bits, in the
// line, the total and the rows.
TEST_F(LocationCsvTest, PiecesPastSixteenBitsAddUpInTheLineTheTotalAndTheRows) {
  writeShop({{1, "5550303", "105", "CARTER JIM", 0, "061026", "", "", 1, 50000, 40, 3},
             {1, "5550404", "106", "DAWSON LEE", 0, "061026", "", "", 1, 50000, 40, 3}});
  ASSERT_TRUE(printer.open().ok());
  RunLocationReport(p);
  ASSERT_EQ(csv.jobs.size(), 1u);
  const auto rows = CsvRows(csv.jobs[0]);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1][7], "50000");
  EXPECT_EQ(rows[3][7], "100000");
  EXPECT_EQ(PrintedFigure(printed(), "Total Pieces:"), "100000");
  EXPECT_NE(printed().find("  %50000   "), std::string::npos);  // wider than its four places
}

}  // namespace
}  // namespace shop::locrpt
