// The report's rows as CSV beside the print, for each choice: a row per
// printed ticket and per printed subtotal, in the printed order with the
// same tickets, ages and amounts, and the printed totals in the totals row.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/text.h"
#include "programs/agingrpt/aging_report.h"
#include "programs/agingrpt/report_run.h"
#include "tests/locrpt/ticket_shop.h"
#include "tests/support/csv_rows.h"
#include "tests/support/golden.h"

namespace shop::agingrpt {
namespace {

using shop::testing::CsvRows;
using shop::testing::Cut;
using shop::testing::IsoOfPrinted;

// Where the four age columns start in a detail line (from 0), and their widths.
constexpr std::array<size_t, 4> kAgeAt = {104, 111, 118, 124};
constexpr std::array<size_t, 4> kAgeWidth = {2, 2, 2, 6};
const std::array<const char*, 4> kAgeNames = {"current", "over30", "over60", "over90"};

// The cells a printed ticket line or subtotal line gives, under the CSV's
// column names; empty for any other line.
std::map<std::string, std::string> PrintedCells(const std::string& line) {
  std::smatch m;
  static const std::regex subtotal(R"(^ {28}<<  (.{16})  TOTALS +(\d+) +(-?[\d.]+) >>>>>$)");
  if (std::regex_match(line, m, subtotal)) {
    return {{"customer_code", "SUBTOTAL"}, {"customer_name", text::TrimBlanks(m[1].str())},
            {"pieces", m[2].str()},       {"total", m[3].str()}};
  }
  if (line.size() < 100 || line.substr(0, 4) == "<0C>" || Cut(line, 44, 6).empty() ||
      Cut(line, 44, 6).find_first_not_of("0123456789") != std::string::npos)
    return {};
  std::map<std::string, std::string> cells = {
      {"department", Cut(line, 28, 14)}, {"ticket", Cut(line, 44, 6)},         {"location", Cut(line, 52, 6)},
      {"pieces", Cut(line, 61, 4)},      {"total", Cut(line, 66, 8)},          {"operator", Cut(line, 76, 4)},
      {"drop_in", IsoOfPrinted(Cut(line, 82, 8))}, {"completed", IsoOfPrinted(Cut(line, 92, 8))}};
  for (size_t b = 0; b < kAgeAt.size(); ++b) {
    if (Cut(line, kAgeAt[b], kAgeWidth[b]).empty()) continue;
    cells["age_days"] = Cut(line, kAgeAt[b], kAgeWidth[b]);
    cells["age_column"] = kAgeNames[b];
  }
  if (!Cut(line, 13, 11).empty()) cells["printed_name"] = line.substr(13, 11);
  return cells;
}

// A row's cell by column name.
std::string CellOf(const std::vector<std::string>& row, const std::string& column) {
  const auto at = std::find(kAgingColumns.begin(), kAgingColumns.end(), column);
  return at == kAgingColumns.end() || static_cast<size_t>(at - kAgingColumns.begin()) >= row.size()
             ? "(none)"
             : row[static_cast<size_t>(at - kAgingColumns.begin())];
}

// The figures of a closing line, in the order printed.
std::vector<std::string> Figures(const std::string& bytes, const std::string& pattern) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(bytes, m, std::regex(pattern))) << pattern;
  std::vector<std::string> figures;
  for (size_t i = 1; i < m.size(); ++i) figures.push_back(m[i].str());
  return figures;
}

struct CsvCase {
  const char* name;
  AgingChoice choice;
  bool subtotals;  // a customer with two listed tickets
};

class AgingCsv : public shop::testing::TicketShopTest, public ::testing::WithParamInterface<CsvCase> {
 protected:
  AgingCsv() {
    startUp(app::kAgingrptStartUp, 8);
    p.os.csv = &csv;
  }
  platform::MemoryPrinter csv;
};

TEST_P(AgingCsv, RowsMatchThePrintedLinesSubtotalsAndTotals) {
  writeShop();  // 49 tickets, two pages of All
  ASSERT_TRUE(printer.open().ok());
  RunAgingReport(p, GetParam().choice);
  ASSERT_TRUE(printer.close().ok());
  ASSERT_EQ(csv.jobs.size(), 1u);
  const auto rows = CsvRows(csv.jobs[0]);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows.front(), kAgingColumns);

  std::vector<std::map<std::string, std::string>> printed_lines;
  for (std::string line : shop::testing::VisibleLines(printed())) {
    line = line.substr(0, line.rfind("<0D>"));
    if (auto cells = PrintedCells(line); !cells.empty()) printed_lines.push_back(cells);
  }
  ASSERT_EQ(rows.size(), printed_lines.size() + 2);  // the header, a row a line, the totals
  const std::regex amount(R"(-?\d+\.\d\d)");
  int subtotals = 0;
  for (size_t i = 0; i < printed_lines.size(); ++i) {
    const auto& row = rows[i + 1];
    ASSERT_EQ(row.size(), kAgingColumns.size());
    for (const auto& [column, value] : printed_lines[i]) {
      if (column == "printed_name") {
        const std::string name = CellOf(row, "customer_name");  // the fixture's names fill their 10 characters
        ASSERT_EQ(name.size(), 10u) << name;
        EXPECT_EQ(value, name.substr(0, 7) + "," + name.substr(7)) << i;
        continue;
      }
      EXPECT_EQ(CellOf(row, column), value) << "line " << i << " column " << column;
    }
    EXPECT_TRUE(std::regex_match(CellOf(row, "total"), amount)) << CellOf(row, "total");
    subtotals += CellOf(row, "customer_code") == "SUBTOTAL";
  }
  EXPECT_EQ(subtotals > 0, GetParam().subtotals);

  const auto& totals = rows.back();
  EXPECT_EQ(CellOf(totals, "customer_code"), "TOTAL");
  const std::vector<std::string> averages =
      Figures(printed(), R"(AVERAGE DAYS OLD +(\d+) +(\d+) +(\d+) +(\d+) +(\d+))");
  const std::vector<std::string> values =
      Figures(printed(), R"(AGED INV\. VALUE +\$([\d.]+) +\$(\d+) +(\d+) +(\d+) +(\d+))");
  const std::vector<std::string> counts =
      Figures(printed(), R"(AGED TICKETS +(\d+) +IN-PROCESS +(\d+) +COMPLETE +(\d+) +(\d+) +(\d+) +(\d+) +(\d+))");
  ASSERT_EQ(averages.size(), 5u);
  ASSERT_EQ(values.size(), 5u);
  ASSERT_EQ(counts.size(), 7u);
  EXPECT_EQ(CellOf(totals, "average_days"), averages[0]);
  EXPECT_EQ(CellOf(totals, "total"), values[0]);
  EXPECT_EQ(CellOf(totals, "aged_tickets"), counts[0]);
  EXPECT_EQ(CellOf(totals, "in_process"), counts[1]);
  EXPECT_EQ(CellOf(totals, "complete"), counts[2]);
  for (size_t b = 0; b < 4; ++b) {
    const std::string name = kAgeNames[b];
    EXPECT_EQ(CellOf(totals, name + "_average_days"), averages[b + 1]) << name;
    EXPECT_EQ(CellOf(totals, name + "_tickets"), counts[b + 3]) << name;
    const std::string value = CellOf(totals, name + "_value");  // to the cent; printed in whole dollars
    EXPECT_TRUE(std::regex_match(value, amount)) << value;
    EXPECT_LE(std::fabs(std::stod(value) - std::stod(values[b + 1])), 0.5) << name << " " << value;
  }
}

INSTANTIATE_TEST_SUITE_P(Choices, AgingCsv,
                         ::testing::Values(CsvCase{"over30", AgingChoice::Over30, true},
                                           CsvCase{"over60", AgingChoice::Over60, true},
                                           CsvCase{"over90", AgingChoice::Over90, false},
                                           CsvCase{"all", AgingChoice::All, true}),
                         [](const ::testing::TestParamInfo<CsvCase>& param_info) { return param_info.param.name; });

// A customer's subtotal row sits after the customer's last ticket row and
// sums them; codes, names and dates are as stored, dates ISO.
TEST_F(AgingCsv, ASubtotalRowFollowsTheCustomersTicketsAndSumsThem) {
  writeShop(shop::testing::SpecialTickets());
  ASSERT_TRUE(printer.open().ok());
  RunAgingReport(p, AgingChoice::Over60);
  const auto rows = CsvRows(csv.jobs.at(0));
  ASSERT_GE(rows.size(), 4u);
  // ADAMS: 102 (90 days) and 103 (91) listed, 101 (60) not.
  EXPECT_EQ(std::vector<std::string>(rows[1].begin(), rows[1].begin() + 12),
            (std::vector<std::string>{"5550101", "ADAMS  BOB", "Dry Clean", "102", "12", "1", "8.56", "BRIA",
                                      "2026-03-15", "2026-03-18", "90", "over60"}));
  EXPECT_EQ(CellOf(rows[2], "ticket"), "103");
  EXPECT_EQ(CellOf(rows[2], "age_column"), "over90");
  EXPECT_EQ(std::vector<std::string>(rows[3].begin(), rows[3].begin() + 7),
            (std::vector<std::string>{"SUBTOTAL", "ADAMS  BOB", "", "", "", "4", "40.66"}));
  // ELLIS, dropped in 1999 and completed in 2000, has one ticket and no subtotal.
  const auto ellis = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.at(0) == "ELLIS  KAY"; });
  ASSERT_NE(ellis, rows.end());
  EXPECT_EQ(CellOf(*ellis, "drop_in"), "1999-12-31");
  EXPECT_EQ(CellOf(*ellis, "completed"), "2000-01-05");
  EXPECT_NE((ellis + 1)->at(0), "SUBTOTAL");
}

// Two tickets of 50,000 pieces (ten item lines of 5,000): past 16 bits in
// the subtotal line and in the rows.
TEST_F(AgingCsv, PiecesPastSixteenBitsAddUpInTheSubtotal) {
  writeShop({{1, "5550101", "101", "ADAMS  BOB", 1, "041526", "", "", 1, 50000, 1250, 88},
             {1, "5550101", "102", "ADAMS  BOB", 1, "031526", "", "", 1, 50000, 800, 56}});
  ASSERT_TRUE(printer.open().ok());
  RunAgingReport(p, AgingChoice::All);
  const auto rows = CsvRows(csv.jobs.at(0));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(CellOf(rows[1], "pieces"), "50000");
  EXPECT_EQ(std::vector<std::string>(rows[3].begin(), rows[3].begin() + 6),
            (std::vector<std::string>{"SUBTOTAL", "ADAMS  BOB", "", "", "", "100000"}));
  EXPECT_NE(printed().find("TOTALS 100000"), std::string::npos);
}

}  // namespace
}  // namespace shop::agingrpt
