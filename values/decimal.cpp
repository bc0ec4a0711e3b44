/*
 * Does decimal arithmetic on a sign, a 14-digit coefficient and a power of ten. Sums, products and
 * quotients are formed as 128-bit integers and handed to Normalise, which rounds once, scales to
 * 14 digits and applies the range. FromParts stores a value already in that form and sends others
 * to Normalise. As each value has one form only, comparisons can work on the fields directly.
 */
#include "values/decimal.h"

#include <algorithm>

namespace shop::values {
namespace {

// Wide enough for a product of two coefficients (< 10^28) and for a
// coefficient scaled by 10^20 (< 10^34).
__extension__ typedef unsigned __int128 Wide;

// Exponent differences beyond this leave the larger addend unchanged after
// rounding to 14 digits, so they are never worked out.
constexpr int kMaxAlignShift = 20;

// The result fits 128 bits up to n = 38; the callers here stay at 20 or below.
constexpr Wide Pow10(int n) {
  Wide p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// Rounds magnitude x 10^exponent half away from zero to 14 digits and brings it
// into range.
Decimal Normalise(bool negative, Wide magnitude, long exponent) {
  // Zero has to leave here, as the scaling loop below would never end on it.
  if (magnitude == 0) return Decimal();
  const Wide limit = Pow10(Decimal::kDigits);
  // Stops at 15 digits so that a single digit is left to round on: 1234567890123456 becomes
  // 123456789012345, then 12345678901235 with the exponent raised by 2.
  while (magnitude >= limit * 10) {
    magnitude /= 10;
    ++exponent;
  }
  if (magnitude >= limit) {
    const bool up = magnitude % 10 >= 5;
    magnitude = magnitude / 10 + (up ? 1 : 0);
    ++exponent;
    // A carry out of 99999999999999 gives 10^14, one digit too many.
    if (magnitude == limit) {
      magnitude /= 10;
      ++exponent;
    }
  }
  while (magnitude < limit / 10) {
    magnitude *= 10;
    --exponent;
  }
  // Tested only now, because rounding and scaling have both moved the exponent.
  if (exponent > Decimal::kMaxExponent) return negative ? -Decimal::Max() : Decimal::Max();
  if (exponent < Decimal::kMinExponent) return Decimal();
  return Decimal::FromParts(negative, static_cast<std::uint64_t>(magnitude),
                            static_cast<int>(exponent));
}

struct Signed {
  bool negative;
  Wide magnitude;
};

// Magnitudes are unsigned, so the smaller is always taken from the larger. Equal ones of opposite
// sign give a zero whose sign Normalise drops.
Signed AddSigned(Signed a, Signed b) {
  if (a.negative == b.negative) return {a.negative, a.magnitude + b.magnitude};
  if (a.magnitude >= b.magnitude) return {a.negative, a.magnitude - b.magnitude};
  return {b.negative, b.magnitude - a.magnitude};
}

}  // namespace

Decimal::Decimal(std::int64_t value) {
  const bool negative = value < 0;
  // Complement plus one yields the magnitude even for the lowest int64 value, whose plain negation
  // would overflow.
  const std::uint64_t magnitude =
      negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  *this = Normalise(negative, magnitude, 0);
}

Decimal Decimal::FromParts(bool negative, std::uint64_t magnitude, int exponent) {
  const bool canonical = magnitude >= static_cast<std::uint64_t>(kCoefficientMin) &&
                         magnitude <= static_cast<std::uint64_t>(kCoefficientMax) &&
                         exponent >= kMinExponent && exponent <= kMaxExponent;
  // Normalise calls back only with values that pass this test, so the two cannot call each other
  // endlessly. A zero magnitude fails it and comes back as plain zero.
  if (!canonical) return Normalise(negative, magnitude, exponent);
  Decimal d;
  d.negative_ = negative;
  d.coefficient_ = static_cast<std::int64_t>(magnitude);
  d.exponent_ = exponent;
  return d;
}

Decimal Decimal::Max() { return FromParts(false, kCoefficientMax, kMaxExponent); }

Decimal Decimal::operator-() const {
  Decimal d = *this;
  // A negative zero would compare unequal to zero, since equality compares the fields.
  if (!d.isZero()) d.negative_ = !d.negative_;
  return d;
}

Decimal operator+(const Decimal& a, const Decimal& b) {
  if (a.isZero()) return b;
  if (b.isZero()) return a;
  const Decimal& high = a.exponent_ >= b.exponent_ ? a : b;
  const Decimal& low = a.exponent_ >= b.exponent_ ? b : a;
  const int shift = high.exponent_ - low.exponent_;
  if (shift > kMaxAlignShift) return high;
  // The addend with the higher exponent is scaled to the unit of the other: for 1 + 0.05 the shift
  // is 2, and 10^15 + 5 x 10^13 at 10^-15 makes 1.05.
  const Signed sum =
      AddSigned({high.negative_, static_cast<Wide>(high.coefficient_) * Pow10(shift)},
                {low.negative_, static_cast<Wide>(low.coefficient_)});
  return Normalise(sum.negative, sum.magnitude, low.exponent_);
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + -b; }

Decimal operator*(const Decimal& a, const Decimal& b) {
  const Wide product = static_cast<Wide>(a.coefficient_) * static_cast<Wide>(b.coefficient_);
  return Normalise(a.negative_ != b.negative_, product, long{a.exponent_} + b.exponent_);
}

Decimal operator/(const Decimal& a, const Decimal& b) {
  if (b.isZero()) {
    if (a.isZero()) return Decimal();
    return a.negative_ ? -Decimal::Max() : Decimal::Max();
  }
  // 16 extra digits give a quotient of at least 15 digits, enough to round.
  constexpr int kExtra = 16;
  // For 1 / 3 this is 3333333333333333 with exponent -16. The remainder can be dropped because
  // rounding half away from zero looks at one digit only.
  const Wide quotient = static_cast<Wide>(a.coefficient_) * Pow10(kExtra) /
                        static_cast<Wide>(b.coefficient_);
  return Normalise(a.negative_ != b.negative_, quotient,
                   long{a.exponent_} - b.exponent_ - kExtra);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  if (a.negative_ != b.negative_) return b.negative_ <=> a.negative_;
  std::strong_ordering magnitude = std::strong_ordering::equal;
  // Zero has exponent 0, above the -14 of 0.5, so exponents cannot be compared here. Between other
  // values the higher exponent wins, as all coefficients have 14 digits.
  if (a.isZero() || b.isZero()) {
    magnitude = a.coefficient_ <=> b.coefficient_;
  } else if (a.exponent_ != b.exponent_) {
    magnitude = a.exponent_ <=> b.exponent_;
  } else {
    magnitude = a.coefficient_ <=> b.coefficient_;
  }
  // Among negative values the larger magnitude is the smaller number.
  return a.negative_ ? 0 <=> magnitude : magnitude;
}

Decimal Decimal::rounded(int decimals) const {
  // Digits to drop below the unit 10^-decimals.
  const long drop = -long{decimals} - exponent_;
  if (isZero() || drop <= 0) return *this;
  // Past 14 dropped digits the value is under a tenth of the unit. At exactly 14 the first digit
  // still decides: 0.005 to two decimals gives 0.01.
  if (drop > kDigits) return Decimal();
  const Wide divisor = Pow10(static_cast<int>(drop));
  Wide kept = static_cast<Wide>(coefficient_) / divisor;
  // The highest dropped digit settles the rounding: 1.005 to two decimals keeps 100, drops a 5
  // first and becomes 1.01.
  const Wide first_dropped = static_cast<Wide>(coefficient_) / (divisor / 10) % 10;
  if (first_dropped >= 5) ++kept;
  return Normalise(negative_, kept, exponent_ + drop);
}

std::int16_t Decimal::toInt16() const {
  const Decimal whole = rounded(0);
  // Limiting the range first keeps the exponent of a non-zero whole between -13 and -9, so the
  // power of ten below is valid: 1234 is 12340000000000 / 10^10.
  if (whole > Decimal(INT16_MAX)) return INT16_MAX;
  if (whole < Decimal(INT16_MIN)) return INT16_MIN;
  // A whole number of at most 5 digits: the coefficient's leading digits.
  const std::int64_t magnitude =
      whole.isZero() ? 0 : whole.coefficient_ / static_cast<std::int64_t>(Pow10(-whole.exponent_));
  // The sign is applied in 64 bits, since 32768 itself does not fit in 16.
  return static_cast<std::int16_t>(whole.negative_ ? -magnitude : magnitude);
}

}  // namespace shop::values
