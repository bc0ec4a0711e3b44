// The column helpers the reports share: ages, centring, the code column.
#include <gtest/gtest.h>

#include "print/report_columns.h"

namespace shop::print {
namespace {

struct AgeCase {
  const char* today;  // MM/DD/YY
  const char* date;   // MMDDYY
  int age;
};

class AgeTest : public ::testing::TestWithParam<AgeCase> {};

TEST_P(AgeTest, CountsThirtyDayMonthsAndYearsOfTheWindow) {
  EXPECT_EQ(AgeDays(GetParam().today, GetParam().date), GetParam().age);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, AgeTest,
    ::testing::Values(AgeCase{"06/15/88", "051688", 29}, AgeCase{"06/15/88", "051588", 30},
                      AgeCase{"06/15/88", "012088", 145}, AgeCase{"01/10/88", "122087", 25},
                      AgeCase{"01/05/00", "122599", 15},  // 1999 to 2000
                      // 05 is 2005, after today: a negative age, never over a threshold
                      AgeCase{"06/15/88", "051505", -6175}, AgeCase{"06/15/26", "062026", -5},
                      AgeCase{"03/15/26", "031525", 365}, AgeCase{"06/15/26", "123199", 9659},
                      AgeCase{"01/01/00", "123179", -29195},  // 79 is 2079
                      // blanks in a part count as 0
                      AgeCase{"06/15/88", " 1 588", 160},
                      // a part read as a number: "1 " is 1, ".5" rounds to 1
                      AgeCase{"06/15/88", "1 1588", 150}, AgeCase{"06/15/88", ".51588", 150}));

TEST(CentredColumn, AnExactHalfGoesUpAndALongTextStartsLeftOfTheFirstColumn) {
  EXPECT_EQ(CentredColumn(93, 12), 41);  // 40.5
  EXPECT_EQ(CentredColumn(93, 13), 40);
  EXPECT_EQ(CentredColumn(132, 13), 60);
  EXPECT_EQ(CentredColumn(90, 90), 0);   // 0.5 rounded down
  EXPECT_EQ(CentredColumn(10, 13), -1);  // -1.5 rounded down
}

struct CodeCase {
  const char* code;
  const char* whole_code;   // the aging report's column
  const char* first_seven;  // the inactivity report's
};

class CodeColumnTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodeColumnTest, TelephoneAndNameCodesTakeElevenColumns) {
  EXPECT_EQ(CustomerCodeColumn(GetParam().code, TelephoneTest::kWholeCode), GetParam().whole_code);
  EXPECT_EQ(CustomerCodeColumn(GetParam().code, TelephoneTest::kFirstSeven), GetParam().first_seven);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, CodeColumnTest,
    ::testing::Values(CodeCase{"5551234", "555-1234   ", "555-1234   "}, CodeCase{"555123", "555-123    ", "555-123    "},
                      CodeCase{"2175551234", "217-5551234", "217-5551234"},
                      CodeCase{"SMITH  JOH", "SMITH  ,JOH", "SMITH  ,JOH"}, CodeCase{"AB", "AB     ,AB ", "AB     ,AB "},
                      CodeCase{"0000000ABC", "0000000,ABC", "0000000,ABC"}, CodeCase{"", "       ,   ", "       ,   "},
                      // the two tests part: seven zeros, then digits
                      CodeCase{"0000000123", "000-0000123", "0000000,123"}));

}  // namespace
}  // namespace shop::print
