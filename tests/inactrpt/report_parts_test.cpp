// The parts of a report line: the never-paid rule, the name column and the
// heading's centred texts.
#include <gtest/gtest.h>

#include "programs/inactrpt/inactivity_report.h"

namespace shop::inactrpt {
namespace {

// The cases treat the date as a number, not as a calendar day: blanks, letters and 000000 count as
// never paid, while 000001, which names no day, counts as a payment because it is above zero.
struct PaidCase {
  const char* date;
  bool never;
};

class NeverPaidTest : public ::testing::TestWithParam<PaidCase> {};

TEST_P(NeverPaidTest, OnlyADateAboveZeroIsAPayment) { EXPECT_EQ(NeverPaid(GetParam().date), GetParam().never); }

INSTANTIATE_TEST_SUITE_P(Dates, NeverPaidTest,
                         ::testing::Values(PaidCase{"", true}, PaidCase{"      ", true}, PaidCase{"000000", true},
                                           PaidCase{"ABCDEF", true}, PaidCase{"010100", false},
                                           PaidCase{"000001", false}));

// An empty first name leaves the last name without a trailing comma; a given one is joined by a
// comma and no space.
TEST(CustomerNameTest, TheFirstNameFollowsAfterACommaWhenThereIsOne) {
  CashCustomer c;
  c.last_name = "Young";
  EXPECT_EQ(CustomerName(c), "Young");
  c.first_name = "Olga";
  EXPECT_EQ(CustomerName(c), "Young,Olga");
}

struct HeadingCase {
  std::string shop_name;
  std::string first_line;  // up to the date
};

class HeadingTest : public ::testing::TestWithParam<HeadingCase> {};

// Only the text before the first CR LF is compared. For the names that fit, DATE: starts at column
// 79: 14 characters of time, 26 spaces, 12 of name and 26 spaces make 78. The 70 letters end at
// column 84, so the date follows at once.
TEST_P(HeadingTest, CentresTheShopNameOnTheReportWidthAHalfColumnUp) {
  const std::string report = InactivityReport({GetParam().shop_name, "06/15/88", " 8:07 AM", {}}, 30, {});
  EXPECT_EQ(report.substr(0, report.find("\r\n")), GetParam().first_line + "DATE: 06/15/88");
}

INSTANTIATE_TEST_SUITE_P(
    Names, HeadingTest,
    ::testing::Values(
        // 46.5 - 6 = 40.5: column 41
        HeadingCase{"Demo Shop Co", "TIME:  8:07 AM" + std::string(26, ' ') + "Demo Shop Co" + std::string(26, ' ')},
        // 46.5 - 6.5 = 40
        HeadingCase{"Best Cleaners", "TIME:  8:07 AM" + std::string(25, ' ') + "Best Cleaners" + std::string(26, ' ')},
        // past the columns: each text follows directly
        HeadingCase{std::string(70, 'N'), "TIME:  8:07 AM" + std::string(70, 'N')}));

}  // namespace
}  // namespace shop::inactrpt
