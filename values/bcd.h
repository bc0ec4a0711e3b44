#pragma once
// The stored forms of a decimal number in data records.
//
//   OFFSET  SIZE  DESCRIPTION
//   0       1     bit 7: sign (set for negative); bits 0-6: exponent E, excess 64
//   1       3|7   packed BCD digits d1 d2 ..., two a byte, d1 in the high nibble
//
// Value = 0.d1d2... x 10^(E - 64). The long form (8 bytes) holds 14 digits,
// the short form (4 bytes) 6. Written values are normalised (d1 is not 0);
// zero is all zero bytes.
//
// Writing rounds half away from zero to the form's digits. Every Decimal fits
// the long form's exponent range; a value that rounding to 6 digits carries
// past it (0.9999995 x 10^63 and above) is written as the short form's largest
// magnitude, 0.999999 x 10^63, with its sign.
//
// Reading accepts any exponent and unnormalised digits; all-zero digits read
// as zero whatever the first byte holds. A value below the smallest Decimal
// (only unnormalised digits with a very small exponent) reads as zero. A
// nibble above 9, or fewer bytes than the form needs, reads as zero with
// `damaged` set.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "values/decimal.h"

namespace shop::values {

inline constexpr std::size_t kLongBcdSize = 8;
inline constexpr std::size_t kShortBcdSize = 4;

struct StoredDecimal {
  Decimal value;
  bool damaged = false;
};

std::array<std::uint8_t, kLongBcdSize> EncodeLongBcd(const Decimal& value);
std::array<std::uint8_t, kShortBcdSize> EncodeShortBcd(const Decimal& value);

// Read the first 8 (long) or 4 (short) bytes of bytes.
StoredDecimal DecodeLongBcd(std::span<const std::uint8_t> bytes);
StoredDecimal DecodeShortBcd(std::span<const std::uint8_t> bytes);

}  // namespace shop::values
