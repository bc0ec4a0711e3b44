#pragma once
// What a report keeps of each record between its one read of the file and
// its printing: texts and amounts in their stored sizes, no heap block a
// field, so that a report of every ticket stays small.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "values/bcd.h"
#include "values/decimal.h"

namespace shop::print {

// A text field as the record holds it, its N bytes.
template <size_t N>
class FieldText {
 public:
  explicit FieldText(std::string_view text) { std::copy_n(text.begin(), std::min(text.size(), N), chars_.begin()); }
  std::string text() const { return std::string(chars_.data(), N); }
  std::string_view view() const { return std::string_view(chars_.data(), N); }

 private:
  std::array<char, N> chars_{};
};

// A text of at most N bytes with its length, for a field read trimmed.
template <size_t N>
class ShortText {
  static_assert(N < 256, "the length is kept in a byte");

 public:
  explicit ShortText(const std::string& text) : size_(static_cast<uint8_t>(std::min(text.size(), N))) {
    std::copy_n(text.begin(), size_, chars_.begin());
  }
  std::string text() const { return std::string(chars_.data(), size_); }

 private:
  std::array<char, N> chars_{};
  uint8_t size_;
};

// An amount in the record's short stored form: every amount the record holds
// reads back as it was read.
class StoredAmount {
 public:
  // The record's own bytes.
  explicit StoredAmount(std::span<const uint8_t, values::kShortBcdSize> stored) {
    std::copy(stored.begin(), stored.end(), bytes_.begin());
  }
  values::Decimal value() const { return values::DecodeShortBcd(bytes_).value; }

 private:
  std::array<uint8_t, values::kShortBcdSize> bytes_;
};

// Starts reading a kept record that a walk in a sorted order reaches a few
// steps later, so that its wait on memory overlaps the lines before it (the
// order jumps about the records).
inline constexpr size_t kReadAhead = 8;
template <class T>
void ReadAhead(const T& kept) {
  __builtin_prefetch(&kept);
  __builtin_prefetch(reinterpret_cast<const char*>(&kept) + sizeof(T) - 1);
}

}  // namespace shop::print
