/*
 * Checks how print masks turn numbers and texts into fixed-width fields. Three tables of cases
 * cover number fields, text fields with literals, and the pairing of values with fields. Each
 * table is run through FormatWithMask, then all of them again through PrintMask objects that are
 * built once and reused, so both ways must give the same text.
 */
#include "values/print_mask.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "values/decimal_text.h"

namespace shop::values {
namespace {

// Takes the number as text so that a case such as 2.345 is never a binary double on its way to the
// Decimal.
Decimal D(const char* text) { return NumericValue(text); }

struct MaskCase {
  const char* mask;
  std::vector<MaskValue> values;
  const char* expected;
};

const std::vector<MaskCase>& NumberFieldCases() {
  // Rounding comes before the fit is judged: 99.5 in "##" becomes 100, three digits for two
  // places, and prints whole behind a % sign. A minus sign uses up a place, so -15 overflows "##"
  // while -5 fits. In "#.##", -.5 drops its leading zero to make room, and -.004 loses its sign
  // once it rounds to zero.
  static const std::vector<MaskCase> cases = {
      {"#,###,###.##", {D("1234567.891")}, "1,234,567.89"},
      {"#,###,###.##", {D("12.5")}, "       12.50"},
      {"#,###,###.##", {D("-1234.5")}, "   -1,234.50"},
      {"$$########.##", {D("12.5")}, "       $12.50"},
      {"$$########.##", {D("-12.5")}, "      -$12.50"},
      {"$$####,###,###.##", {D("1234567")}, "    $1,234,567.00"},
      {"##", {D("145")}, "%145"},
      {"##.#", {D("-99.96")}, "%-100.0"},
      {"##", {D("99.5")}, "%100"},
      {"#,###", {D("12345")}, "%12,345"},
      {"##", {D("-5")}, "-5"},
      {"##", {D("-15")}, "%-15"},
      {"##", {D("0")}, " 0"},
      {"##.##", {D(".5")}, " 0.50"},
      {"#.##", {D("-.5")}, "-.50"},
      {".##", {D(".499")}, ".50"},
      {"##.##", {D("-.004")}, " 0.00"},
      {"###.", {D("12")}, " 12."},
      {"#####.##", {D("2.345")}, "    2.35"},
      {"##### ", {D("42")}, "   42 "},
  };
  return cases;
}

const std::vector<MaskCase>& TextFieldCases() {
  // The two backslashes count towards the width, so a pair around three blanks takes five
  // characters. An underscore makes the next character literal, and one at the very end prints as
  // itself.
  static const std::vector<MaskCase> cases = {
      {"\\   \\", {std::string("ABCDEFG")}, "ABCDE"},
      {"\\   \\|", {std::string("AB")}, "AB   |"},
      {"\\\\", {std::string("XYZ")}, "XY"},
      {"_-", {}, "-"},
      {"___#_\\", {}, "_#\\"},
      {"x_", {}, "x_"},
      {"\\ x", {}, "\\ x"},  // no closing backslash: literal
      {"TOTAL $ 5.", {}, "TOTAL $ 5."},
      {"###: \\    \\ ##", {D("7"), std::string("A1"), D("12")}, "  7: A1     12"},
      {"TOTAL MISSING DOLLARS #,###,###.##", {D("1500")}, "TOTAL MISSING DOLLARS     1,500.00"},
  };
  return cases;
}

const std::vector<MaskCase>& ValueOrderCases() {
  // Output stops at the first field without a value but keeps the literals before it; surplus
  // values are ignored. In the last case the 15th digit, 5, is rounded into the 14th, so ...345
  // becomes ...350.
  static const std::vector<MaskCase> cases = {
      {"## items at ###.##", {D("3"), D("19.5")}, " 3 items at  19.50"},
      {"## items at ###.##", {D("3")}, " 3 items at "},
      {"## items at ###.##", {}, ""},
      {"##", {D("1"), D("2")}, " 1"},
      {"no fields", {D("1")}, "no fields"},
      // A value of the other kind is converted.
      {"#### \\  \\", {std::string("12A"), D("-2.5")}, "  12 -2.5"},
      // A text in a number field is read as NumericValue reads it.
      {"####", {std::string(" 0012")}, "  12"},
      {"####", {std::string("000")}, "   0"},
      {".##", {std::string("0")}, "%0.00"},
      {"###", {std::string("12 3")}, " 12"},
      {"###", {std::string("12.6")}, " 13"},
      {"##", {std::string("-7")}, "-7"},
      {"####", {std::string("")}, "   0"},
      {"#,###", {std::string("123456789012345")}, "%123,456,789,012,350"},  // 14 digits kept
  };
  return cases;
}

TEST(FormatWithMask, FormatsNumberFields) {
  for (const auto& c : NumberFieldCases()) EXPECT_EQ(FormatWithMask(c.mask, c.values), c.expected) << c.mask;
}

TEST(FormatWithMask, FormatsTextFieldsAndLiterals) {
  for (const auto& c : TextFieldCases()) EXPECT_EQ(FormatWithMask(c.mask, c.values), c.expected) << c.mask;
}

TEST(FormatWithMask, TakesValuesInOrderAndStopsWhenTheyRunOut) {
  for (const auto& c : ValueOrderCases()) EXPECT_EQ(FormatWithMask(c.mask, c.values), c.expected) << c.mask;
}

// One mask read once formats every case of it, in turn and again, as each
// would be formatted alone: nothing of one line is kept for the next.
TEST(PrintMask, AMaskReadOnceFormatsEachLineAsItsOwn) {
  std::map<std::string, PrintMask> masks;
  // Masks such as "##" occur in more than one table; try_emplace keeps the first object, so cases
  // from different tables share it.
  for (const auto* cases : {&NumberFieldCases(), &TextFieldCases(), &ValueOrderCases()})
    for (const MaskCase& c : *cases) masks.try_emplace(c.mask, c.mask);
  // The second round meets masks that have already formatted other values, including lines cut
  // short for lack of values.
  for (int round = 1; round <= 2; ++round)
    for (const auto* cases : {&NumberFieldCases(), &TextFieldCases(), &ValueOrderCases()})
      for (const MaskCase& c : *cases) EXPECT_EQ(masks.at(c.mask).format(c.values), c.expected) << c.mask;
}

}  // namespace
}  // namespace shop::values
