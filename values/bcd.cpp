/*
 * Converts between Decimal and its packed record forms of 8 and 4 bytes. Encoding turns the
 * exponent into its stored form, cuts the digits to six for the short form, and lets Pack lay out
 * the bytes. Decoding goes through Unpack, which checks the nibbles and leaves normalising to
 * Decimal::FromParts.
 */
#include "values/bcd.h"

namespace shop::values {
namespace {

constexpr std::uint8_t kSignBit = 0x80;
constexpr int kExponentBias = 64;
constexpr int kMaxStoredExponent = 0x7f;

// The stored exponent of a normalised Decimal: coefficient x 10^e is
// 0.d1..d14 x 10^(e + 14).
int StoredExponent(const Decimal& value) {
  // The number 1 is 10^13 x 10^-13, so it stores -13 + 14 + 64 = 65. The Decimal range of -78 to
  // 49 maps to exactly 0 to 127, the seven bits available.
  return value.exponent() + Decimal::kDigits + kExponentBias;
}

template <std::size_t kSize>
std::array<std::uint8_t, kSize> Pack(bool negative, int stored_exponent, std::uint64_t digits) {
  std::array<std::uint8_t, kSize> bytes{};
  // Fills from the last byte back, two digits at a time: 123456 gives 56, 34, then 12. The loop
  // ends at 1 because byte 0 is for sign and exponent.
  for (std::size_t i = kSize - 1; i >= 1; --i) {
    const auto low = static_cast<std::uint8_t>(digits % 10);
    digits /= 10;
    const auto high = static_cast<std::uint8_t>(digits % 10);
    digits /= 10;
    bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  bytes[0] = static_cast<std::uint8_t>((negative ? kSignBit : 0) | stored_exponent);
  return bytes;
}

StoredDecimal Unpack(std::span<const std::uint8_t> bytes, std::size_t size) {
  if (bytes.size() < size) return {Decimal(), true};
  std::uint64_t digits = 0;
  for (std::size_t i = 1; i < size; ++i) {
    const int high = bytes[i] >> 4;
    const int low = bytes[i] & 0x0f;
    if (high > 9 || low > 9) return {Decimal(), true};
    digits = digits * 100 + static_cast<std::uint64_t>(high * 10 + low);
  }
  const bool negative = (bytes[0] & kSignBit) != 0;
  const int stored_exponent = bytes[0] & kMaxStoredExponent;
  const int digit_count = static_cast<int>(2 * (size - 1));
  // The digits were read as a whole number, not a fraction, so their count comes off the exponent:
  // 1 in the short form is 100000 x 10^(65 - 64 - 6).
  return {Decimal::FromParts(negative, digits, stored_exponent - kExponentBias - digit_count), false};
}

}  // namespace

std::array<std::uint8_t, kLongBcdSize> EncodeLongBcd(const Decimal& value) {
  // Zero would otherwise store an exponent of 78 instead of all zero bytes.
  if (value.isZero()) return {};
  return Pack<kLongBcdSize>(value.isNegative(), StoredExponent(value),
                            static_cast<std::uint64_t>(value.coefficient()));
}

std::array<std::uint8_t, kShortBcdSize> EncodeShortBcd(const Decimal& value) {
  constexpr std::uint64_t kDropped = 100'000'000;  // 10^(14 - 6): the digits left out
  constexpr std::uint64_t kShortLimit = 1'000'000;
  if (value.isZero()) return {};
  const auto coefficient = static_cast<std::uint64_t>(value.coefficient());
  // Coefficient 12345650000000 leaves a remainder of exactly half and rounds up to 123457.
  std::uint64_t digits = coefficient / kDropped + (coefficient % kDropped >= kDropped / 2 ? 1 : 0);
  int stored_exponent = StoredExponent(value);
  // Rounding 999999.5 up gives seven digits, one more than Pack has room for, so the value becomes
  // 100000 with the next exponent.
  if (digits == kShortLimit) {
    digits /= 10;
    ++stored_exponent;
  }
  if (stored_exponent > kMaxStoredExponent) {
    digits = kShortLimit - 1;
    stored_exponent = kMaxStoredExponent;
  }
  return Pack<kShortBcdSize>(value.isNegative(), stored_exponent, digits);
}

StoredDecimal DecodeLongBcd(std::span<const std::uint8_t> bytes) { return Unpack(bytes, kLongBcdSize); }

StoredDecimal DecodeShortBcd(std::span<const std::uint8_t> bytes) { return Unpack(bytes, kShortBcdSize); }

}  // namespace shop::values
