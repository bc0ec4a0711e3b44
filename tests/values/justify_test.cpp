/*
 * Checks fitting a value to a column width and writing a number with a given count of decimals.
 * The calls work on the caller's variables: the justify calls replace the text and turn mode 2
 * into 1, while FormatDecimal replaces the text, may raise the width and rounds the number itself.
 * The tests therefore check the arguments afterwards as well as the text.
 */
#include "values/justify.h"

#include <gtest/gtest.h>

#include "values/decimal_text.h"

namespace shop::values {
namespace {

struct JustifyCase {
  bool right;
  std::int16_t mode;
  std::int16_t width;
  std::int16_t number;
  const char* text;
  const char* expected;
  std::int16_t mode_after;
};

TEST(Justify, FitsTheSourceToTheWidth) {
  // Mode 0 takes the number and mode 1 the text; mode 2 also takes the text but shows a value of
  // zero as a single 0, so blanks, 00 and A1 all give 0. Text that is too long keeps its right end
  // when right-justified (123456 to 3456) and its left end when left-justified (ABCDEF to ABCD). A
  // width of zero or less gives empty text.
  const JustifyCase cases[] = {
      {true, 2, 3, 0, "  ", "  0", 1},
      {true, 2, 5, 0, "12 ", "   12", 1},
      {true, 2, 3, 0, "00", "  0", 1},
      {true, 2, 4, 0, "A1", "   0", 1},  // not a number: value 0
      {true, 1, 4, 0, "123456", "3456", 1},
      {true, 1, 6, 0, " 42 ", "    42", 1},
      {false, 0, 3, 7, "ignored", "7  ", 0},
      {false, 0, 4, -12, "", "-12 ", 0},
      {true, 0, 4, -12, "", " -12", 0},
      {false, 1, 4, 0, "ABCDEF", "ABCD", 1},
      {false, 2, 4, 0, "", "0   ", 1},
      {false, 1, 0, 0, "ABC", "", 1},
      {true, 1, -3, 0, "ABC", "", 1},
  };
  for (const auto& c : cases) {
    std::int16_t mode = c.mode, width = c.width, number = c.number;
    std::string text = c.text;
    (c.right ? RightJustify : LeftJustify)(mode, width, number, text);
    EXPECT_EQ(text, c.expected) << (c.right ? "right " : "left ") << c.mode << " '" << c.text << "'";
    EXPECT_EQ(mode, c.mode_after);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(number, c.number);
  }
}

TEST(FormatDecimal, RoundsAndGrowsTheWidth) {
  struct Case {
    const char* number;
    std::int16_t width;
    std::int16_t decimals;
    const char* expected;
    std::int16_t width_after;
  };
  // The width covers the places before the point, sign included; the point and decimals are added
  // to it, so 5 with width 3 and 2 decimals takes 3 + 1 + 2 = 6 characters. 99.96 rounds to 100.0
  // first and then needs width 3 instead of 2. Negative decimals count as none, though the
  // caller's variable keeps its value.
  const Case cases[] = {
      {"5", 3, 2, "  5.00", 3},
      {"1234.5", 2, 1, "1234.5", 4},
      {"0.27", 3, 1, "  0.3", 3},
      {"-2.46", 3, 1, " -2.5", 3},
      {"12.7", 3, 0, " 13", 3},
      {"12.347", 3, 2, " 12.35", 3},
      {"12.345", 3, 2, " 12.35", 3},
      {"-0.27", 3, 1, "  -.3", 3},
      {"0.04", 2, 1, " 0.0", 2},
      {"99.96", 2, 1, "100.0", 3},
      {"123456", 2, 0, "123456", 6},
      {"7", 0, 0, "7", 1},
      {"3.14159", 1, -2, "3", 1},
      {"0.5", 1, 12, "0.500000000000", 1},
      // All 14 digits 9: rounding carries into a new whole digit.
      {"0.99999999999999", 1, 1, "1.0", 1},
  };
  for (const auto& c : cases) {
    std::string text = "old";
    std::int16_t width = c.width, decimals = c.decimals;
    Decimal number = NumericValue(c.number);
    FormatDecimal(text, width, decimals, number);
    EXPECT_EQ(text, c.expected) << c.number << " width " << c.width << " decimals " << c.decimals;
    EXPECT_EQ(width, c.width_after) << c.number;
    EXPECT_EQ(decimals, c.decimals);
    // The number is rounded in place to what the text shows: 12.347 comes back as 12.35, so later
    // sums agree with the printed figures.
    EXPECT_EQ(number, NumericValue(text)) << c.number;
  }
}

}  // namespace
}  // namespace shop::values
