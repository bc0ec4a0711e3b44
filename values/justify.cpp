/*
 * Fits text and numbers into fixed-width fields, writing results back through the caller's
 * arguments. LeftJustify and RightJustify share JustifySource to pick and trim the source, and
 * differ in the padding helper they apply. FormatDecimal goes from number to text and back, so the
 * number ends up equal to what the field shows.
 */
#include "values/justify.h"

#include <algorithm>

#include "values/decimal_text.h"
#include "platform/text.h"

namespace shop::values {
namespace {

std::string JustifySource(std::int16_t& mode, std::int16_t number, const std::string& text) {
  std::string source = text;
  if (mode == 2) {
    // Must come before the test below, which would otherwise replace the text with number.
    mode = 1;
    if (NumericValue(source).isZero()) source = "0";
  }
  if (mode != 1) source = DecimalText(Decimal(number));
  return text::TrimBlanks(source);
}

// A negative width becomes 0 first, since the cast alone would turn it into a huge size.
std::size_t FieldWidth(std::int16_t width) { return static_cast<std::size_t>(std::max<int>(width, 0)); }

std::string PadRight(const std::string& source, std::size_t width) {
  std::string padded = source.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}

std::string PadLeft(const std::string& source, std::size_t width) {
  // Keeps the rightmost characters: "12345" in width 3 gives "345".
  if (source.size() >= width) return source.substr(source.size() - width);
  return std::string(width - source.size(), ' ') + source;
}

}  // namespace

void LeftJustify(std::int16_t& mode, std::int16_t& width, std::int16_t& number, std::string& text) {
  text = PadRight(JustifySource(mode, number, text), FieldWidth(width));
}

void RightJustify(std::int16_t& mode, std::int16_t& width, std::int16_t& number, std::string& text) {
  text = PadLeft(JustifySource(mode, number, text), FieldWidth(width));
}

void FormatDecimal(std::string& text, std::int16_t& width, std::int16_t& decimals, Decimal& number) {
  const int places = std::max<int>(decimals, 0);
  std::string s = DecimalText(number.rounded(places));
  if (s.front() == ' ') s.erase(0, 1);
  const std::size_t point = s.find('.');
  std::string whole = s.substr(0, point);
  if (whole.empty()) whole = "0";
  // A whole part holds at most 64 characters, so it fits the 16-bit width.
  if (FieldWidth(width) < whole.size()) width = static_cast<std::int16_t>(whole.size());
  text = PadLeft(whole, FieldWidth(width));
  if (places > 0) {
    std::string fraction = point == std::string::npos ? "" : s.substr(point + 1);
    // DecimalText drops trailing zeros, so they are put back here: 12.5 with 2 places gets the
    // fraction "50".
    fraction.resize(static_cast<std::size_t>(places), '0');
    text += "." + fraction;
  }
  number = NumericValue(text);
}

}  // namespace shop::values
