/*
 * Checks the 8-byte and 4-byte stored forms of a Decimal: exact bytes, round trips, rounding and
 * malformed input. The top bit of the first byte is the sign and its other seven bits are a power
 * of ten offset by 64. The remaining bytes hold two digits each, read as a fraction: 14 digits in
 * the long form, 6 in the short. Decoding reports bad bytes through a damaged flag beside a zero
 * value, so the flag is what tells them from a stored zero.
 */
#include "values/bcd.h"

#include <gtest/gtest.h>

#include <vector>

#include "values/decimal_text.h"

namespace shop::values {
namespace {

using Bytes = std::vector<std::uint8_t>;

template <std::size_t N>
Bytes ToBytes(const std::array<std::uint8_t, N>& a) {
  return Bytes(a.begin(), a.end());
}

TEST(Bcd, EncodesTheDocumentedLayout) {
  struct Case {
    const char* value;
    Bytes long_form;
    Bytes short_form;
  };
  // -12.75 is -.1275 times 10^2, so the first byte is 0x80 for the sign plus 64 + 2, which makes
  // 0xC2. .05 is .5 times 10^-1, which gives 64 - 1 = 0x3F.
  const Case cases[] = {
      {"0", {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}},
      {"1", {0x41, 0x10, 0, 0, 0, 0, 0, 0}, {0x41, 0x10, 0, 0}},
      {"-12.75", {0xC2, 0x12, 0x75, 0, 0, 0, 0, 0}, {0xC2, 0x12, 0x75, 0}},
      {".05", {0x3F, 0x50, 0, 0, 0, 0, 0, 0}, {0x3F, 0x50, 0, 0}},
      {"12345678901234", {0x4E, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34}, {0x4E, 0x12, 0x34, 0x57}},
      // Rounding to six digits carries into the exponent.
      {"-9999995", {0xC7, 0x99, 0x99, 0x99, 0x50, 0, 0, 0}, {0xC8, 0x10, 0, 0}},
  };
  for (const auto& c : cases) {
    const Decimal value = NumericValue(c.value);
    EXPECT_EQ(ToBytes(EncodeLongBcd(value)), c.long_form) << c.value;
    EXPECT_EQ(ToBytes(EncodeShortBcd(value)), c.short_form) << c.value;
  }
}

TEST(Bcd, RoundTripsWithinEachFormsDigits) {
  const char* long_values[] = {"0", "-1", "10.5", "-.0001", "99999999999999", "-99999999999999",
                               "12345678901234", ".12345678901234"};
  for (const char* text : long_values) {
    const Decimal value = NumericValue(text);
    const StoredDecimal back = DecodeLongBcd(EncodeLongBcd(value));
    EXPECT_FALSE(back.damaged) << text;
    EXPECT_EQ(back.value, value) << text;
  }
  // These values stay within six significant digits; a seventh would be rounded away and the
  // comparison would fail.
  const char* short_values[] = {"0", "-1", "10.5", "999999", "-999999", "-123.456", ".000001"};
  for (const char* text : short_values) {
    const Decimal value = NumericValue(text);
    const StoredDecimal back = DecodeShortBcd(EncodeShortBcd(value));
    EXPECT_FALSE(back.damaged) << text;
    EXPECT_EQ(back.value, value) << text;
  }
  // The last value, -10^-65, is -.1 times 10^-64, so its exponent bits are all zero. Only its
  // digits tell it from zero, and a decoder that took a zero exponent for a zero value would lose
  // it.
  for (const Decimal& extreme : {Decimal::Max(), -Decimal::Max(), Decimal::FromParts(true, 1, -65)}) {
    EXPECT_EQ(DecodeLongBcd(EncodeLongBcd(extreme)).value, extreme) << DecimalText(extreme);
  }
}

TEST(Bcd, ShortFormRoundsHalfAwayFromZeroAndSaturates) {
  struct Case {
    Decimal value;
    Decimal expected;
  };
  // This is .999999 times 10^63, and 63 is the largest power that fits in seven bits after the
  // offset of 64. Decimal::Max() must stop here instead of carrying into a higher power.
  const Decimal short_max = Decimal::FromParts(false, 999999, 57);
  // Six digits are kept, so 1234565 becomes 1234570. 1234564.9 has to be rounded in one step:
  // going through 1234565 first would wrongly end at 1234570.
  const Case cases[] = {
      {NumericValue("1234565"), NumericValue("1234570")},
      {NumericValue("-1234565"), NumericValue("-1234570")},
      {NumericValue("1234564.9"), NumericValue("1234560")},
      {NumericValue("99.99995"), NumericValue("100")},
      {Decimal::Max(), short_max},
      {-Decimal::Max(), -short_max},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeShortBcd(EncodeShortBcd(c.value)).value, c.expected) << DecimalText(c.value);
  }
}

TEST(Bcd, ReadsOddStoredValues) {
  struct Case {
    Bytes bytes;
    const char* expected;
    bool damaged;
  };
  const Case cases[] = {
      {{0x41, 0x1A, 0, 0}, " 0", true},               // low nibble not a digit
      {{0x41, 0xF0, 0, 0}, " 0", true},               // high nibble not a digit
      {{0x41, 0x10, 0}, " 0", true},                  // too short
      {{0x80, 0, 0, 0}, " 0", false},                 // negative zero
      {{0x45, 0, 0, 0}, " 0", false},                 // zero digits, any exponent
      {{0x42, 0x01, 0x20, 0}, " 1.2", false},         // not normalised
      {{0x41, 0x10, 0, 0, 0x99}, " 1", false},        // bytes after the form are not read
      {{0x00, 0x00, 0x00, 0x01}, " 0", false},        // below the smallest Decimal
  };
  // The last row stands for .000001 times 10^-64, which is 10^-70. It is well formed but under the
  // smallest magnitude of 10^-65, so it reads as zero without being marked as damaged.
  for (const auto& c : cases) {
    const StoredDecimal stored = DecodeShortBcd(c.bytes);
    EXPECT_EQ(DecimalText(stored.value), c.expected);
    EXPECT_EQ(stored.damaged, c.damaged);
  }
  // The bad digit sits in the very last byte, so the check has to reach the end of the long form.
  // The input after it would be a good short form, but has too few bytes for the long one.
  const Bytes bad_long = {0x41, 0x10, 0, 0, 0, 0, 0, 0x0B};
  EXPECT_TRUE(DecodeLongBcd(bad_long).damaged);
  EXPECT_TRUE(DecodeLongBcd(Bytes{0x41, 0x10, 0, 0}).damaged);
}

}  // namespace
}  // namespace shop::values
