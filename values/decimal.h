#pragma once
// Decimal numbers of 14 significant digits, exact in decimal.
//
// A value is sign x coefficient x 10^exponent with a coefficient of exactly 14
// digits (10^13 <= coefficient < 10^14), or zero (coefficient 0, exponent 0,
// never negative). The exponent range is that of the 8-byte stored form
// (values from 10^-65 to just under 10^63), so every Decimal can be stored.
//
// Every result is rounded half away from zero to 14 digits. A result beyond
// the range saturates to the largest magnitude with its sign (kMax or -kMax);
// a result below the smallest magnitude becomes zero. x / 0 gives the largest
// magnitude with x's sign, 0 / 0 gives zero.
//
// From text: NumericValue (values/decimal_text.h).
#include <compare>
#include <concepts>
#include <cstdint>

namespace shop::values {

class Decimal {
 public:
  static constexpr int kDigits = 14;
  static constexpr std::int64_t kCoefficientMin = 10'000'000'000'000;  // 10^13
  static constexpr std::int64_t kCoefficientMax = 99'999'999'999'999;  // 10^14 - 1
  static constexpr int kMinExponent = -78;
  static constexpr int kMaxExponent = 49;

  constexpr Decimal() = default;
  // An integer; one of more than 14 digits is rounded to 14.
  Decimal(std::int64_t value);  // NOLINT: implicit, so 5 reads as a Decimal
  // No binary floating point ever becomes an amount.
  template <std::floating_point F>
  Decimal(F) = delete;

  // sign x magnitude x 10^exponent, rounded and normalised as above.
  static Decimal FromParts(bool negative, std::uint64_t magnitude, int exponent);
  // The largest magnitude, 0.99999999999999 x 10^63.
  static Decimal Max();

  bool isZero() const { return coefficient_ == 0; }
  bool isNegative() const { return negative_; }
  // 0 or a 14-digit coefficient, and its exponent.
  std::int64_t coefficient() const { return coefficient_; }
  int exponent() const { return exponent_; }

  Decimal operator-() const;
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  friend Decimal operator/(const Decimal& a, const Decimal& b);
  Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
  Decimal& operator-=(const Decimal& b) { return *this = *this - b; }

  friend bool operator==(const Decimal& a, const Decimal& b) = default;
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

  // Rounded half away from zero to the given number of decimals (a negative
  // count rounds to tens, hundreds ...).
  Decimal rounded(int decimals) const;
  // Rounded half away from zero to a whole number, then saturated to
  // -32768 .. 32767.
  std::int16_t toInt16() const;

 private:
  bool negative_ = false;
  std::int64_t coefficient_ = 0;
  int exponent_ = 0;
};

}  // namespace shop::values
