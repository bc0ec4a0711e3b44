/*
 * Checks the conversion between text and Decimal in both directions. Reading skips leading spaces,
 * takes the number that starts there and ignores the rest, with zero as the answer when there is
 * no number. Writing puts a space or a minus sign first, then plain digits with no exponent and no
 * zero before the point. Whatever is written has to read back as the same value.
 */
#include "values/decimal_text.h"

#include <gtest/gtest.h>

namespace shop::values {
namespace {

TEST(NumericValue, ReadsTheNumberAtTheStart) {
  struct Case {
    const char* text;
    const char* expected;  // decimal text of the value
  };
  // Only spaces are skipped, so a tab gives zero, and digits or a point must follow the sign
  // directly, so "- 5" gives zero too. Since bad text and a real 0 give the same value, a caller
  // that cares has to look at the text itself.
  const Case cases[] = {
      {"12", " 12"},           {"   12", " 12"},         {"12A", " 12"},
      {"-12.50", "-12.5"},     {"+7", " 7"},            {".5", " .5"},
      {"-.5", "-.5"},          {"1.2.3", " 1.2"},       {"0012", " 12"},
      {"12 34", " 12"},        {"", " 0"},              {"   ", " 0"},
      {"A1", " 0"},            {"-", " 0"},             {".", " 0"},
      {"- 5", " 0"},           {"0.000", " 0"},         {"-0", " 0"},
      {"1E5", " 1"},           {"\t5", " 0"},           {"000.0012", " .0012"},
      // Beyond 14 significant digits the value is rounded half away from zero.
      {"123456789012345", " 123456789012350"},
      {"1.23456789012344", " 1.2345678901234"},
      {"-9.99999999999995", "-10"},
      {"100000000000000000000", " 100000000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecimalText(NumericValue(c.text)), c.expected) << '"' << c.text << '"';
}

TEST(NumericValue, SaturatesBeyondTheRange) {
  // A 1 with 70 zeros is 10^70, too large, and stops at the limit. The last text is 10^-71, under
  // the smallest magnitude of 10^-65, and becomes zero.
  EXPECT_EQ(NumericValue("1" + std::string(70, '0')), Decimal::Max());
  EXPECT_EQ(NumericValue("-1" + std::string(70, '0')), -Decimal::Max());
  EXPECT_TRUE(NumericValue("." + std::string(70, '0') + "1").isZero());
}

TEST(DecimalText, WritesThePlainShortestForm) {
  struct Case {
    Decimal value;
    const char* expected;
  };
  // Places not covered by the digits are filled with zeros: 14 digits times 10^-16 need two zeros
  // after the point, and 1 times 10^20 needs twenty behind it.
  const Case cases[] = {
      {Decimal(0), " 0"},
      {Decimal(5), " 5"},
      {Decimal(-5), "-5"},
      {Decimal(1200), " 1200"},
      {Decimal::FromParts(false, 5, -1), " .5"},
      {Decimal::FromParts(true, 5, -1), "-.5"},
      {Decimal::FromParts(false, 1275, -2), " 12.75"},
      {Decimal::FromParts(false, 12345678901234, -16), " .0012345678901234"},
      {Decimal::FromParts(false, 1, 20), " 100000000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecimalText(c.value), c.expected);
}

TEST(DecimalText, ReadsBackToTheSameNumber) {
  // 10^-65 is written with 64 zeros between the point and the 1. The reader must count these for
  // the exponent but not as significant digits, or the 1 would be lost.
  const Decimal values[] = {Decimal::Max(), -Decimal::Max(), Decimal::FromParts(false, 1, -65),
                            Decimal::FromParts(true, 98765432109876, -40), Decimal(-32768)};
  for (const Decimal& v : values) EXPECT_EQ(NumericValue(DecimalText(v)), v) << DecimalText(v);
}

}  // namespace
}  // namespace shop::values
