#include "values/print_mask.h"

#include <cstdint>

#include "values/decimal_text.h"

namespace shop::values {
namespace {

using NumberField = PrintMask::NumberField;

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

// The whole digits onto line, with a comma every three where commas is set.
void AppendWhole(std::string& line, std::string_view digits, bool commas) {
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (commas && k > 0 && (digits.size() - k) % 3 == 0) line += ',';
    line += digits[k];
  }
}

// Whether the number has digits below the field's last decimal (its
// coefficient does not end in zeros down to that place).
bool NeedsRounding(const Decimal& number, int decimals) {
  const long drop = -long{decimals} - number.exponent();
  if (number.isZero() || drop <= 0) return false;
  if (drop >= Decimal::kDigits) return true;
  std::int64_t unit = 1;
  for (long k = 0; k < drop; ++k) unit *= 10;
  return number.coefficient() % unit != 0;
}

// A number laid out in its field from its digits: whole (none for a number
// below 1) and fraction, as the decimal text has them.
void AppendLaidOut(std::string& line, const NumberField& field, bool negative, std::string_view whole,
                   std::string_view fraction) {
  const std::size_t lead = (negative ? 1 : 0) + (field.dollar ? 1 : 0);
  if (whole.empty() && lead < field.whole_positions) whole = "0";
  const std::size_t whole_width = whole.size() + (field.commas && !whole.empty() ? (whole.size() - 1) / 3 : 0);
  const std::size_t body = lead + whole_width;
  if (body > field.whole_positions) {
    line += '%';
  } else {
    line.append(field.whole_positions - body, ' ');
  }
  if (negative) line += '-';
  if (field.dollar) line += '$';
  AppendWhole(line, whole, field.commas);
  if (!field.point) return;
  line += '.';
  const auto decimals = static_cast<std::size_t>(field.decimals);
  line.append(fraction.substr(0, decimals));
  if (fraction.size() < decimals) line.append(decimals - fraction.size(), '0');
}

void AppendNumber(std::string& line, const NumberField& field, const Decimal& number) {
  const Decimal value = NeedsRounding(number, field.decimals) ? number.rounded(field.decimals) : number;
  std::string text;
  AppendDecimalText(text, value);
  const std::string_view digits = std::string_view(text).substr(1);  // digits and point only
  const std::size_t point = digits.find('.');
  const std::string_view fraction = point == std::string_view::npos ? "" : digits.substr(point + 1);
  AppendLaidOut(line, field, value.isNegative(), digits.substr(0, point), fraction);
}

// The digits of a text that is a whole number as it stands (blanks, then at
// most 14 digits, then nothing or a character that ends the number), without
// its leading zeros; false for any other text.
bool PlainWholeDigits(std::string_view text, std::string_view* digits) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  std::size_t end = first;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == first || end - first > static_cast<std::size_t>(Decimal::kDigits)) return false;
  if (end < text.size() && (text[end] == '.' || (text[end] >= '0' && text[end] <= '9'))) return false;
  while (first + 1 < end && text[first] == '0') ++first;  // zero keeps its "0"
  *digits = text.substr(first, end - first);
  return true;
}

// A text given to a number field, as its numeric value.
void AppendTextAsNumber(std::string& line, const NumberField& field, const std::string& text) {
  std::string_view digits;
  if (PlainWholeDigits(text, &digits)) {
    AppendLaidOut(line, field, false, digits, "");
  } else {
    AppendNumber(line, field, NumericValue(text));
  }
}

// The text cut or blank-padded to width, onto line.
void AppendText(std::string& line, std::size_t width, std::string_view text) {
  const std::string_view cut = text.substr(0, width);
  line.append(cut);
  line.append(width - cut.size(), ' ');
}

void AppendField(std::string& line, std::size_t text_width, const NumberField& number, const MaskValue& value) {
  const auto* text = std::get_if<std::string>(&value);
  if (text_width > 0) {
    AppendText(line, text_width, text ? std::string_view(*text) : DecimalText(std::get<Decimal>(value)));
  } else {
    if (text) {
      AppendTextAsNumber(line, number, *text);
    } else {
      AppendNumber(line, number, std::get<Decimal>(value));
    }
  }
}

}  // namespace

PrintMask::PrintMask(std::string_view mask) {
  std::size_t i = 0;
  while (i < mask.size()) {
    const char c = mask[i];
    if (c == '_') {
      addLiteral(i + 1 < mask.size() ? mask[i + 1] : '_');
      i += 2;
    } else if (const std::size_t width = c == '\\' ? TextFieldWidth(mask, i) : 0; width > 0) {
      pieces_.push_back({Kind::kText, {}, width, {}});
      width_ += width;
      i += width;
    } else if (StartsNumberField(mask, i)) {
      const NumberField field = ReadNumberField(mask, i);
      pieces_.push_back({Kind::kNumber, {}, 0, field});
      width_ += field.whole_positions + (field.point ? 1 + static_cast<std::size_t>(field.decimals) : 0);
    } else {
      addLiteral(c);
      ++i;
    }
  }
}

void PrintMask::addLiteral(char c) {
  if (pieces_.empty() || pieces_.back().kind != Kind::kLiteral) pieces_.push_back({Kind::kLiteral, {}, 0, {}});
  pieces_.back().literal += c;
  ++width_;
}

std::string PrintMask::format(std::span<const MaskValue> values) const {
  std::string line;
  line.reserve(width_);
  std::size_t next_value = 0;
  for (const Piece& piece : pieces_) {
    if (piece.kind == Kind::kLiteral) {
      line += piece.literal;
      continue;
    }
    if (next_value == values.size()) break;
    AppendField(line, piece.kind == Kind::kText ? piece.width : 0, piece.number, values[next_value++]);
  }
  return line;
}

std::string FormatWithMask(std::string_view mask, const std::vector<MaskValue>& values) {
  return PrintMask(mask).format(values);
}

}  // namespace shop::values
