// The report's rows as CSV beside the print: the same customers, amounts
// and order as the printed detail lines, and the printed count as the total.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "programs/inactrpt/inactivity_report.h"
#include "programs/inactrpt/inactrpt.h"
#include "tests/inactrpt/inactrpt_test_support.h"
#include "tests/support/csv_rows.h"
#include "ui/printer.h"

namespace shop::inactrpt {
namespace {

using shop::testing::CsvRows;

class ReportCsvTest : public testing::InactivityShopTest {};

TEST_F(ReportCsvTest, RowsMatchThePrintedLinesAndTheCount) {
  platform::MemoryPrinter csv;
  p.os.csv = &csv;
  startUp();
  addCustomers({{"5550101", "Adams", "Amy", "C", "052088", "10", "1"},
                {"5550102", "Baker", "Brian", "C", "012088", "1234.56", "87", "45.5", "3"},
                {"5550105", "Ellis", "", "C", "", "12.5", "2"},
                {"JENSEN KAR", "Jensen", "Karen", "C", "020188", "-310", "25"}});
  ASSERT_TRUE(printer.open().ok());
  PrintInactivityReport(p, 30);
  ASSERT_TRUE(ui::EndReport(p));
  ASSERT_EQ(csv.jobs.size(), 1u);
  const auto rows = CsvRows(csv.jobs[0]);
  ASSERT_EQ(rows.size(), 5u);  // header, three customers, totals
  EXPECT_EQ(rows[0], kInactivityColumns);
  // The printed detail lines: after the three heading lines, up to the rule.
  std::vector<std::string> printed;
  std::istringstream in(printer.jobs.at(0));
  for (std::string line; std::getline(in, line) && line.rfind("---", 0) != 0;) printed.push_back(line);
  ASSERT_EQ(printed.size(), 3u + 3u);
  const std::regex detail(R"(^.{12}(\S+) +(\S+) +(\d+) +(-?[\d.]+) +(\d+) \| *(-?[\d.]+) +(\d+) *\r?$)");
  for (size_t i = 1; i <= 3; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(printed[2 + i], m, detail)) << printed[2 + i];
    const auto& r = rows[i];
    EXPECT_EQ(r[1], m[1].str());
    const std::string date = m[2].str() == "*None*" ? "" : "19" + m[2].str().substr(6, 2) + "-" +
                                                           m[2].str().substr(0, 2) + "-" + m[2].str().substr(3, 2);
    EXPECT_EQ(r[2], date);
    EXPECT_EQ(r[3], m[3].str());
    EXPECT_EQ(std::stod(r[4]), std::stod(m[4].str()));
    EXPECT_EQ(r[5], m[5].str());
    EXPECT_EQ(std::stod(r[6]), std::stod(m[6].str()));
    EXPECT_EQ(r[7], m[7].str());
  }
  EXPECT_EQ(rows[3][4], "-310.00");  // a point, two decimals, the sign
  EXPECT_EQ(rows[2][6], "0.00");     // a leading zero
  EXPECT_EQ(rows[4].front(), "TOTAL");
  EXPECT_NE(printer.jobs[0].find("Inactive Customer Count:         " + rows[4].back()), std::string::npos);
}

}  // namespace
}  // namespace shop::inactrpt
