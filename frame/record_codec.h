#pragma once
// Field codecs shared by the binary record modules: each record layout is a
// set of tables (offset, width, variable, text rules) and these routines move
// the variables in and out of the record buffer byte by byte. Integers are
// 16-bit two's complement, low byte first; amounts the 4-byte BCD short form;
// texts fixed width and blank-padded. A field that reaches past the buffer
// reads as zero bytes and is not written.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "values/decimal.h"

namespace shop::frame {

using RecordBytes = std::vector<uint8_t>;

// How a stored text becomes its variable.
enum class TextRead {
  AsStored,      // every byte, padding included
  Trimmed,       // blanks at both ends removed
  TrimTrailing,  // trailing blanks removed
  CustomerCode,  // trimmed when its first 7 characters are a number above 0
};

// How a variable is fitted to its width when written.
enum class TextWrite {
  Left,      // left-justified
  Right,     // right-justified
  Location,  // right-justified when its numeric value is above 0, else left
};

template <class R>
struct TextField {
  size_t offset;
  size_t width;
  std::string R::*member;
  TextRead read;
  TextWrite write;
};

template <class R>
struct IntField {
  size_t offset;
  int16_t R::*member;
};

template <class R>
struct AmountField {
  size_t offset;
  values::Decimal R::*member;
};

int16_t GetInt16(std::span<const uint8_t> bytes, size_t offset);
void PutInt16(std::span<uint8_t> bytes, size_t offset, int16_t value);
values::Decimal GetAmount(std::span<const uint8_t> bytes, size_t offset);
void PutAmount(std::span<uint8_t> bytes, size_t offset, const values::Decimal& value);
std::string GetText(std::span<const uint8_t> bytes, size_t offset, size_t width, TextRead rule);
void PutText(std::span<uint8_t> bytes, size_t offset, size_t width, const std::string& text, TextWrite rule);

// The text blanks trimmed, then blank-padded or cut to width at the right
// (Left) or at the left (Right).
std::string LeftJustified(const std::string& text, size_t width);
std::string RightJustified(const std::string& text, size_t width);

template <class R>
void DecodeFields(std::span<const uint8_t> bytes, R& record, std::span<const TextField<R>> texts,
                  std::span<const IntField<R>> ints, std::span<const AmountField<R>> amounts) {
  for (const auto& f : texts) record.*f.member = GetText(bytes, f.offset, f.width, f.read);
  for (const auto& f : ints) record.*f.member = GetInt16(bytes, f.offset);
  for (const auto& f : amounts) record.*f.member = GetAmount(bytes, f.offset);
}

template <class R>
void EncodeFields(std::span<uint8_t> bytes, const R& record, std::span<const TextField<R>> texts,
                  std::span<const IntField<R>> ints, std::span<const AmountField<R>> amounts) {
  for (const auto& f : texts) PutText(bytes, f.offset, f.width, record.*f.member, f.write);
  for (const auto& f : ints) PutInt16(bytes, f.offset, record.*f.member);
  for (const auto& f : amounts) PutAmount(bytes, f.offset, record.*f.member);
}

}  // namespace shop::frame
