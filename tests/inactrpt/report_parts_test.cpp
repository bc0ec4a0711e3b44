// The parts of a report line: ages, the never-paid rule, the code and name
// columns, and the heading's centred texts.
#include <gtest/gtest.h>

#include "app/program.h"
#include "programs/inactrpt/inactivity_report.h"
#include "tests/support/test_machine.h"

namespace shop::inactrpt {
namespace {

struct AgeCase {
  const char* today;  // SystemDate
  const char* paid;
  int32_t age;
};

class AgeTest : public ::testing::TestWithParam<AgeCase> {};

// The expected ages are 365 for each year, 30 for each month and 1 for each day of difference.
// From 12/20/87 to 01/10/88 that is 365 - 330 - 10 = 25. Two-digit years are placed in a century
// first: 87 is 1987, but 05 is 2005 and 79 is 2079.
TEST_P(AgeTest, CountsThirtyDayMonthsAndYearsOfTheWindow) {
  EXPECT_EQ(AgeDays(GetParam().today, GetParam().paid), GetParam().age);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, AgeTest,
    ::testing::Values(AgeCase{"06/15/88", "052088", 25}, AgeCase{"06/15/88", "012088", 145},
                      AgeCase{"01/10/88", "122087", 25},
                      // 05 is 2005, after today: a negative age, never over a threshold
                      AgeCase{"06/15/88", "051505", -6175},
                      AgeCase{"03/15/26", "031525", 365}, AgeCase{"03/15/26", "123199", 9569},
                      AgeCase{"01/01/00", "123179", -29195},  // 79 is 2079
                      // blanks in a part count as 0
                      AgeCase{"06/15/88", " 1 588", 160}));

struct PaidCase {
  const char* date;
  bool never;
};

class NeverPaidTest : public ::testing::TestWithParam<PaidCase> {};

// The date is judged by its value as a number, not as a calendar date: letters count as 0, while
// "000001" is a payment although its month and day are zero.
TEST_P(NeverPaidTest, OnlyADateAboveZeroIsAPayment) { EXPECT_EQ(NeverPaid(GetParam().date), GetParam().never); }

INSTANTIATE_TEST_SUITE_P(Dates, NeverPaidTest,
                         ::testing::Values(PaidCase{"", true}, PaidCase{"      ", true}, PaidCase{"000000", true},
                                           PaidCase{"ABCDEF", true}, PaidCase{"010100", false},
                                           PaidCase{"000001", false}));

struct CodeCase {
  const char* code;
  const char* column;
};

class CodeColumnTest : public ::testing::TestWithParam<CodeCase> {};

// A telephone code gets a hyphen after its third digit and is padded to 11. A name code shows its
// first seven characters, a comma and its last three, each part padded. "AB" is shorter than both
// parts and so appears in both.
TEST_P(CodeColumnTest, TelephoneAndNameCodesTakeElevenColumns) {
  EXPECT_EQ(CustomerCodeColumn(GetParam().code), GetParam().column);
}

INSTANTIATE_TEST_SUITE_P(Codes, CodeColumnTest,
                         ::testing::Values(CodeCase{"5551234", "555-1234   "}, CodeCase{"555123", "555-123    "},
                                           CodeCase{"2175551234", "217-5551234"},
                                           CodeCase{"SMITH  JOH", "SMITH  ,JOH"}, CodeCase{"AB", "AB     ,AB "},
                                           CodeCase{"0000000ABC", "0000000,ABC"}, CodeCase{"", "       ,   "}));

TEST(CustomerNameTest, TheFirstNameFollowsAfterACommaWhenThereIsOne) {
  CashCustomer c;
  c.last_name = "Young";
  // An empty first name must not leave a comma at the end.
  EXPECT_EQ(CustomerName(c), "Young");
  c.first_name = "Olga";
  EXPECT_EQ(CustomerName(c), "Young,Olga");
}

struct HeadingCase {
  std::string shop_name;
  std::string first_line;  // up to the date
};

// TestMachine supplies the clock and the devices that wire() connects to the program; no start-up
// runs, so the test sets the date and shop name itself.
class HeadingTest : public ::testing::TestWithParam<HeadingCase>, protected shop::testing::TestMachine {};

// The time takes columns 1 to 14 and the date starts at column 79. A name of 12 starts at column
// 41: 14 + 26 blanks + 12 + 26 blanks = 78. A name of 70 would start left of column 15 and ends
// past 78, so no blanks are put on either side.
TEST_P(HeadingTest, CentresTheShopNameOnTheReportWidthAHalfColumnUp) {
  Program p;
  wire(p);
  clock.set("06-15-1988", "08:07:00");
  p.shop.SystemDate = "06/15/88";
  p.shop.ShopConfig[frame::kShopName] = GetParam().shop_name;
  const std::string report = InactivityReport(p, {}, 30, {});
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
