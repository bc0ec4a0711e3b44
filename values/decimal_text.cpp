/*
 * Converts between text and Decimal by way of a digit string and a power of ten, never through
 * binary floating point. Reading gathers digits into an integer and leaves rounding and range
 * limits to Decimal::FromParts. Writing strips the coefficient's trailing zeros and places the
 * point by the exponent that remains.
 */
#include "values/decimal_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace shop::values {
namespace {

// One digit beyond the 14 kept decides the rounding.
constexpr int kParsedDigits = Decimal::kDigits + 1;
// Far beyond the range of a Decimal, yet safe from overflow in FromParts.
constexpr long kExponentClamp = 10'000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Decimal NumericValue(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return Decimal();
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  std::uint64_t magnitude = 0;
  int significant = 0;
  long exponent = 0;
  bool seen_point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !seen_point) {
      seen_point = true;
      continue;
    }
    if (!IsDigit(c)) break;
    // Leading zeros use up none of the 15 digits, but those after the point still shift the
    // exponent: ".05" gives magnitude 5, exponent -2.
    if (significant == 0 && c == '0') {
      if (seen_point) --exponent;
      continue;
    }
    if (significant < kParsedDigits) {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
      ++significant;
      if (seen_point) --exponent;
    } else if (!seen_point) {
      // A whole digit past the 15th is dropped but still counts as a factor of ten; a dropped
      // decimal changes nothing.
      exponent = std::min(exponent + 1, kExponentClamp);
    }
  }
  exponent = std::max(exponent, -kExponentClamp);
  return Decimal::FromParts(negative, magnitude, static_cast<int>(exponent));
}

void AppendDecimalText(std::string& out, const Decimal& number) {
  out += number.isNegative() ? '-' : ' ';
  // Zero must leave here: the stripping loop below would remove its only digit and read before the
  // buffer.
  if (number.isZero()) {
    out += '0';
    return;
  }
  char text[24];
  const std::size_t count = static_cast<std::size_t>(std::to_chars(text, text + sizeof text, number.coefficient()).ptr - text);
  std::size_t kept = count;
  while (text[kept - 1] == '0') --kept;  // a coefficient above 0 has a digit that is not
  const std::string_view digits(text, kept);
  // Value = digits x 10^exponent once the trailing zeros are gone.
  const long exponent = number.exponent() + static_cast<long>(count - kept);
  // For 12.75 (digits 1275, exponent -2) this is 2; for 0.05 (digit 5, exponent -2) it is -1,
  // meaning one zero after the point.
  const long whole_digits = static_cast<long>(kept) + exponent;
  if (exponent >= 0) {
    out.append(digits).append(static_cast<std::size_t>(exponent), '0');
  } else if (whole_digits > 0) {
    const auto split = static_cast<std::size_t>(whole_digits);
    out.append(digits.substr(0, split)).append(1, '.').append(digits.substr(split));
  } else {
    out.append(1, '.').append(static_cast<std::size_t>(-whole_digits), '0').append(digits);
  }
}

std::string DecimalText(const Decimal& number) {
  std::string text;
  AppendDecimalText(text, number);
  return text;
}

}  // namespace shop::values
