// The page engine: where the form feeds and headings fall, and the closing
// block's page.
#include <gtest/gtest.h>

#include <string>

#include "print/report_page.h"

namespace shop::print {
namespace {

// n lines "Ln", each after a break point, then the closing "END";
// headings print as "[Hp]" and count their lines.
std::string Printed(const Paging& paging, int n) {
  std::string out;
  ReportPager pager(paging, [](int page) { return "[H" + std::to_string(page) + "]"; },
                    [&](std::string_view b) { out += b; });
  pager.open("<codes>");
  for (int i = 1; i <= n; ++i) {
    pager.breakIfFull();
    pager.line("L" + std::to_string(i));
  }
  pager.close("END");
  std::string shown;
  for (char c : out) shown += c == '\f' ? std::string("<FF>") : c == '\r' ? std::string() : c == '\n' ? std::string("|") : std::string(1, c);
  return shown;
}

struct PagingCase {
  const char* what;
  Paging paging;
  int lines;
  const char* printed;
};

class PagingTest : public ::testing::TestWithParam<PagingCase> {};

TEST_P(PagingTest, PrintsTheFormFeedsAndHeadingsWhereThePagingSays) {
  EXPECT_EQ(Printed(GetParam().paging, GetParam().lines), GetParam().printed) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PagingTest,
    ::testing::Values(
        PagingCase{"two lines a page, the heading counts none", {2, 0}, 5,
                   "<codes>[H1]L1|L2|<FF>[H2]L3|L4|<FF>[H3]L5|END"},
        PagingCase{"the heading counts one of three", {3, 1}, 4, "<codes>[H1]L1|L2|<FF>[H2]L3|L4|END"},
        PagingCase{"a fed first page waits for the first break point", {3, 1, true}, 2,
                   "<codes><FF>[H1]L1|L2|END"},
        PagingCase{"a fed first page without lines prints no heading", {3, 1, true}, 0, "<codes>END"},
        PagingCase{"the closing block needs two free lines", {5, 0, false, 3}, 3,
                   "<codes>[H1]L1|L2|L3|<FF>[H2]END"},
        PagingCase{"the closing block fits", {5, 0, false, 3}, 2, "<codes>[H1]L1|L2|END"}));

TEST(TitleLines, CentresTheNameAndTitleAndPutsDateAndPageFourteenFromTheRight) {
  const ReportHead head{"Shop", "06/15/88", " 8:07 AM", {}};
  EXPECT_EQ(TitleLines(head, 40, "TITLE", "3"),
            std::string(17, ' ') + "Shop    DATE: 06/15/88\r\n" + std::string(17, ' ') + "TITLE   PAGE: 3\r\n");
  // the page text, too, follows a text that has passed its column
  EXPECT_EQ(TitleLines(head, 30, "A LONG TITLE", "1", "TIME:"),
            "TIME:" + std::string(7, ' ') + "ShopDATE: 06/15/88\r\n" + std::string(8, ' ') + "A LONG TITLEPAGE: 1\r\n");
}

}  // namespace
}  // namespace shop::print
