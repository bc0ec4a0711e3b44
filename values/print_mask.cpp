/*
 * Builds a print line by walking a mask once from left to right. FormatWithMask copies literal
 * characters and, at the start of a field, takes the next value, converts it to the kind the field
 * needs and appends the formatted result. ReadNumberField turns the mask characters into a
 * NumberField, which FormatNumber then uses for width, sign, commas and decimals. The mask index
 * moves past a whole field at a time, while a second index counts the values used.
 */
#include "values/print_mask.h"

#include "values/decimal_text.h"

namespace shop::values {
namespace {

struct NumberField {
  std::size_t whole_positions = 0;  // left of the point, "$" and commas included
  int decimals = 0;
  bool point = false;
  bool commas = false;
  bool dollar = false;
};

// Reads a number field starting at mask[i]; i is left just after it.
NumberField ReadNumberField(std::string_view mask, std::size_t& i) {
  NumberField field;
  if (mask.substr(i, 2) == "$$") {
    field.dollar = true;
    field.whole_positions = 2;
    i += 2;
  }
  for (; i < mask.size() && (mask[i] == '#' || mask[i] == ','); ++i) {
    field.commas = field.commas || mask[i] == ',';
    ++field.whole_positions;
  }
  // The point belongs to the field even with no "#" after it, so 12 in "##." prints "12.".
  if (i < mask.size() && mask[i] == '.') {
    field.point = true;
    for (++i; i < mask.size() && mask[i] == '#'; ++i) ++field.decimals;
  }
  return field;
}

// A single "$", a "," or a "." without "#" after it starts no field and is printed as it stands.
// Near the end of the mask substr returns fewer characters, so the comparisons simply fail.
bool StartsNumberField(std::string_view mask, std::size_t i) {
  return mask[i] == '#' || mask.substr(i, 2) == "$$" || mask.substr(i, 2) == ".#";
}

// The width of a text field starting at mask[i], or 0 when the backslash
// there opens none.
std::size_t TextFieldWidth(std::string_view mask, std::size_t i) {
  const std::size_t close = mask.find_first_not_of(' ', i + 1);
  if (close == std::string_view::npos || mask[close] != '\\') return 0;
  return close - i + 1;
}

std::string GroupThousands(const std::string& digits) {
  std::string grouped;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // A comma goes in where the digits still to come are a multiple of three: "1234567" gets one
    // before the 2 and one before the 5.
    if (k > 0 && (digits.size() - k) % 3 == 0) grouped += ',';
    grouped += digits[k];
  }
  return grouped;
}

std::string FormatNumber(const NumberField& field, const Decimal& number) {
  const Decimal value = number.rounded(field.decimals);
  const std::string text = DecimalText(value).substr(1);  // digits and point only
  const std::size_t point = text.find('.');
  std::string whole = text.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  fraction.resize(static_cast<std::size_t>(field.decimals), '0');
  if (field.commas) whole = GroupThousands(whole);

  std::string lead = value.isNegative() ? "-" : "";
  if (field.dollar) lead += '$';
  // A value below 1 has no whole digits. The sign and "$" claim their positions first: in "#.#",
  // 0.5 prints "0.5" but -0.5 prints "-.5".
  if (whole.empty() && lead.size() < field.whole_positions) whole = "0";
  std::string body = lead + whole;
  if (body.size() > field.whole_positions) {
    body.insert(0, "%");
  } else {
    // The blanks go before the sign and "$", which keeps both next to the digits: 12.5 in
    // "$$##.##" gives " $12.50".
    body.insert(0, field.whole_positions - body.size(), ' ');
  }
  if (field.point) body += "." + fraction;
  return body;
}

std::string FormatText(std::size_t width, const std::string& text) {
  std::string cut = text.substr(0, width);
  cut.resize(width, ' ');
  return cut;
}

Decimal AsNumber(const MaskValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return NumericValue(*text);
  return std::get<Decimal>(value);
}

std::string AsText(const MaskValue& value) {
  if (const auto* number = std::get_if<Decimal>(&value)) return DecimalText(*number);
  return std::get<std::string>(value);
}

}  // namespace

std::string FormatWithMask(std::string_view mask, const std::vector<MaskValue>& values) {
  std::string line;
  std::size_t next_value = 0;
  std::size_t i = 0;
  while (i < mask.size()) {
    const char c = mask[i];
    if (c == '_') {
      line += i + 1 < mask.size() ? mask[i + 1] : '_';
      i += 2;
    } else if (const std::size_t width = c == '\\' ? TextFieldWidth(mask, i) : 0; width > 0) {
      if (next_value == values.size()) break;
      line += FormatText(width, AsText(values[next_value++]));
      i += width;
    } else if (StartsNumberField(mask, i)) {
      // Literals before the unfilled field are already in the line: "# kg #" with the single value
      // 5 gives "5 kg ".
      if (next_value == values.size()) break;
      const NumberField field = ReadNumberField(mask, i);
      line += FormatNumber(field, AsNumber(values[next_value++]));
    } else {
      line += c;
      ++i;
    }
  }
  return line;
}

}  // namespace shop::values
