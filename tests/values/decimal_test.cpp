/*
 * Pins the arithmetic, comparison, rounding and integer conversion of a decimal number that keeps
 * 14 significant digits. Operands and most results are given as text, so the expected values are
 * exact. Results above the range stop at plus or minus Decimal::Max() and results that are too
 * small become zero, which means even division by zero yields a value. In the expected text a
 * leading space stands where a minus sign would go.
 */
#include "values/decimal.h"

#include <gtest/gtest.h>

#include <string>

#include "values/decimal_text.h"

namespace shop::values {
namespace {

Decimal D(const char* text) { return NumericValue(text); }

struct ArithmeticCase {
  const char* a;
  char op;
  const char* b;
  const char* expected;  // decimal text of the result
};

// Division is the default case, so the tables may hold only the four operators +, -, * and / for
// their expected results to apply.
Decimal Apply(const ArithmeticCase& c) {
  switch (c.op) {
    case '+': return D(c.a) + D(c.b);
    case '-': return D(c.a) - D(c.b);
    case '*': return D(c.a) * D(c.b);
    default: return D(c.a) / D(c.b);
  }
}

TEST(Decimal, ArithmeticIsExactInDecimal) {
  const ArithmeticCase cases[] = {
      {"10.50", '+', "2.25", " 12.75"},
      {"0.1", '+', "0.2", " .3"},
      {"1", '-', "1", " 0"},
      {"2.25", '-', "10.50", "-8.25"},
      {"-3", '+', "-4", "-7"},
      {"19.99", '*', "3", " 59.97"},
      {"-0.5", '*', "0.5", "-.25"},
      {"1", '/', "3", " .33333333333333"},
      {"2", '/', "3", " .66666666666667"},
      {"-10", '/', "4", "-2.5"},
      // Carry out of the 14th digit, rounded half away from zero.
      {"99999999999999", '+', "0.5", " 100000000000000"},
      {"-99999999999999", '-', "0.5", "-100000000000000"},
      // A tiny addend below the last digit leaves the sum unchanged.
      {"12345678901234", '+', "0.0000000001", " 12345678901234"},
      {"10000000000000", '-', "0.00000000001", " 10000000000000"},
      // Cancellation keeps every remaining digit.
      {"1.0000000000001", '-', "1", " .0000000000001"},
  };
  // The exact result of 10000000000000 - 0.00000000001 is 9999999999999.99999999999; cut to 14
  // digits it rounds back up to the first operand. 2 / 3 ends in 7 for the same reason: the 15th
  // digit is a 6.
  for (const auto& c : cases) {
    EXPECT_EQ(DecimalText(Apply(c)), c.expected) << c.a << ' ' << c.op << ' ' << c.b;
  }
}

TEST(Decimal, OutOfRangeResultsAreDefined) {
  // FromParts takes a minus flag, the digits as a whole number and a power of ten.
  const Decimal big = Decimal::FromParts(false, 1, 62);  // 10^62
  EXPECT_EQ(big * Decimal(10), Decimal::Max());
  EXPECT_EQ(-big * Decimal(10), -Decimal::Max());
  EXPECT_EQ(Decimal::Max() + Decimal::Max(), Decimal::Max());
  const Decimal tiny = Decimal::FromParts(false, 1, -65);  // the smallest magnitude
  EXPECT_FALSE(tiny.isZero());
  EXPECT_TRUE((tiny / Decimal(10)).isZero());
  // The quotient takes the sign of the dividend, and zero by zero gives zero. A caller that must
  // know about a zero divisor has to test for it before dividing.
  EXPECT_EQ(Decimal(7) / Decimal(), Decimal::Max());
  EXPECT_EQ(Decimal(-7) / Decimal(), -Decimal::Max());
  EXPECT_TRUE((Decimal() / Decimal()).isZero());
}

TEST(Decimal, ComparesByValue) {
  const char* ascending[] = {"-1000", "-2.5", "-.001", "0", ".001", "1", "1.5", "10", "99999"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(D(ascending[i]), D(ascending[i + 1])) << ascending[i];
    EXPECT_GT(D(ascending[i + 1]), D(ascending[i])) << ascending[i];
  }
  EXPECT_EQ(D("12.50"), D("12.5"));
  // Zero has no sign: a separate negative zero would make equal amounts compare as different.
  EXPECT_EQ(D("-0"), Decimal());
  EXPECT_EQ(-Decimal(), Decimal());
}

TEST(Decimal, RoundsHalfAwayFromZero) {
  struct Case {
    const char* value;
    int decimals;
    const char* expected;
  };
  // A negative count rounds to the left of the point: 125 to -1 gives 130, while 0.5 to -1 is less
  // than half of ten and gives 0. When -0.004 rounds to zero the minus sign goes too.
  const Case cases[] = {
      {"2.345", 2, " 2.35"},  {"-2.345", 2, "-2.35"}, {"2.344", 2, " 2.34"},
      {"0.5", 0, " 1"},       {"-0.5", 0, "-1"},      {"0.49", 0, " 0"},
      {"-0.004", 2, " 0"},    {"125", -1, " 130"},    {"7", 3, " 7"},
      {"99.995", 2, " 100"},  {".05", 0, " 0"},       {"0.5", -1, " 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecimalText(D(c.value).rounded(c.decimals)), c.expected) << c.value << " to " << c.decimals;
  }
}

TEST(Decimal, ConvertsToAndFromSixteenBitIntegers) {
  struct Case {
    const char* value;
    int expected;
  };
  // Rounding comes before the limit: 32767.5 would round to 32768 and is held at 32767. The text
  // 1E9 gives 1 because reading stops at the E.
  const Case cases[] = {
      {"0", 0},          {"12.5", 13},       {"-12.5", -13},     {"12.49", 12},
      {"32767", 32767},  {"32767.4", 32767}, {"32767.5", 32767}, {"1E9", 1},
      {"-32768", -32768}, {"-40000", -32768}, {"100000", 32767},
  };
  for (const auto& c : cases) EXPECT_EQ(D(c.value).toInt16(), c.expected) << c.value;
  for (int i : {-32768, -1, 0, 1, 255, 32767}) {
    EXPECT_EQ(Decimal(i).toInt16(), i);
  }
  // The magnitude of INT64_MIN does not fit in an int64_t, so a plain negation would overflow. Its
  // 19 digits are then rounded to 14: 92233720368547|75808 ends in 48 followed by five zeros.
  EXPECT_EQ(DecimalText(Decimal(INT64_MIN)), "-9223372036854800000");
}

}  // namespace
}  // namespace shop::values
