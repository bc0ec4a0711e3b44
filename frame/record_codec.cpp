/*
 * Converts the fields of a binary record between their stored bytes and int16_t, Decimal and
 * string values. The routines work on the buffer they are handed and keep no state between calls;
 * no file is touched. Get routines turn bytes into a value and Put routines do the reverse, with
 * texts passing through AsRead after reading and through Fitted before writing. A number must lie
 * wholly inside the buffer to be read, while a text may be read in part.
 */
#include "frame/record_codec.h"

#include <algorithm>
#include <cctype>

#include "values/bcd.h"
#include "values/decimal_text.h"
#include "values/justify.h"
#include "platform/text.h"

namespace shop::frame {
namespace {

constexpr size_t kCodeNumberPart = 7;

// Written with a subtraction because offset + width could wrap; the first test keeps that
// subtraction from going below zero.
bool Fits(std::span<const uint8_t> bytes, size_t offset, size_t width) {
  return offset <= bytes.size() && width <= bytes.size() - offset;
}

std::string Justified(const std::string& text, size_t width, bool right) {
  int16_t mode = 1;
  int16_t w = static_cast<int16_t>(width);
  int16_t unused = 0;
  std::string result = text;
  if (right) {
    values::RightJustify(mode, w, unused, result);
  } else {
    values::LeftJustify(mode, w, unused, result);
  }
  return result;
}

std::string Fitted(const std::string& text, size_t width, TextWrite rule) {
  switch (rule) {
    case TextWrite::Right: return RightJustified(text, width);
    case TextWrite::Location:
      // A value of 0 or less is left-justified, the same as under the Left rule.
      if (values::NumericValue(text) > values::Decimal(0)) return RightJustified(text, width);
      return LeftJustified(text, width);
    case TextWrite::Left: break;
  }
  return LeftJustified(text, width);
}

std::string AsRead(const std::string& stored, TextRead rule) {
  switch (rule) {
    case TextRead::Trimmed: return text::TrimBlanks(stored);
    case TextRead::TrimTrailing: return text::TrimTrailingBlanks(stored);
    case TextRead::CustomerCode:
      if (values::NumericValue(stored.substr(0, kCodeNumberPart)) > values::Decimal(0)) return text::TrimBlanks(stored);
      // Returned with its blanks, since padding stays part of a code whose first 7 characters are
      // no positive number.
      return stored;
    case TextRead::AsStored: break;
  }
  return stored;
}

}  // namespace

int16_t GetInt16(std::span<const uint8_t> bytes, size_t offset) {
  if (!Fits(bytes, offset, 2)) return 0;
  // Bytes 2C 01 join to 012C, which is 300; 8000 and up come out negative.
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
}

void PutInt16(std::span<uint8_t> bytes, size_t offset, int16_t value) {
  if (!Fits(bytes, offset, 2)) return;
  const auto v = static_cast<uint16_t>(value);
  bytes[offset] = static_cast<uint8_t>(v & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(v >> 8);
}

values::Decimal GetAmount(std::span<const uint8_t> bytes, size_t offset) {
  if (!Fits(bytes, offset, values::kShortBcdSize)) return {};
  return values::DecodeShortBcd(bytes.subspan(offset, values::kShortBcdSize)).value;
}

void PutAmount(std::span<uint8_t> bytes, size_t offset, const values::Decimal& value) {
  if (!Fits(bytes, offset, values::kShortBcdSize)) return;
  const auto stored = values::EncodeShortBcd(value);
  std::copy(stored.begin(), stored.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::string GetText(std::span<const uint8_t> bytes, size_t offset, size_t width, TextRead rule) {
  std::string stored(width, '\0');
  // The second test ends the copy at the buffer's end, leaving zero bytes in the rest of stored.
  for (size_t i = 0; i < width && offset + i < bytes.size(); ++i) stored[i] = static_cast<char>(bytes[offset + i]);
  return AsRead(stored, rule);
}

void PutText(std::span<uint8_t> bytes, size_t offset, size_t width, const std::string& text, TextWrite rule) {
  if (!Fits(bytes, offset, width)) return;
  const std::string fitted = Fitted(text, width, rule);
  for (size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<uint8_t>(fitted[i]);
}

std::string LeftJustified(const std::string& text, size_t width) { return Justified(text, width, false); }
std::string RightJustified(const std::string& text, size_t width) { return Justified(text, width, true); }

}  // namespace shop::frame
