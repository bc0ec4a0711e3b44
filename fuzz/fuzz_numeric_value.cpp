// The numeric value of any text, and what follows from it: the decimal text
// reads back to the same number, the long stored form round-trips, the short
// form is stable once rounded, FormatDecimal gives the rounded number in a
// field of the width it reports. Any 8 bytes also decode without harm.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "values/bcd.h"
#include "values/decimal_text.h"
#include "values/justify.h"

using namespace shop::values;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The long form must hold the value exactly. The short form may round it, so its result is not
// compared with value but sent through a second round trip, which must change nothing more.
void CheckTextAndStoredForms(const Decimal& value) {
  Check(NumericValue(DecimalText(value)) == value);
  const StoredDecimal long_form = DecodeLongBcd(EncodeLongBcd(value));
  Check(!long_form.damaged && long_form.value == value);
  const StoredDecimal short_form = DecodeShortBcd(EncodeShortBcd(value));
  Check(!short_form.damaged);
  Check(DecodeShortBcd(EncodeShortBcd(short_form.value)).value == short_form.value);
  // Rounding must not flip the sign; zero is exempt.
  Check(value.isZero() || short_form.value.isNegative() == value.isNegative());
}

void CheckArithmetic(const Decimal& value) {
  Check((value - value).isZero());
  Check(value * Decimal(1) == value);
  Check(value / Decimal(1) == value);
  Check(-(-value) == value);
  Check(value.rounded(2) == value.rounded(2).rounded(2));
}

// toInt16 has to clamp outside the 16-bit range and round to a nearest whole number inside it. A
// tie may go either way: for 2.5 both 2 and 3 are exactly .5 off and pass.
void CheckInt16(const Decimal& value) {
  const Decimal whole(value.toInt16());
  if (value > Decimal(INT16_MAX)) {
    Check(whole == Decimal(INT16_MAX));
  } else if (value < Decimal(INT16_MIN)) {
    Check(whole == Decimal(INT16_MIN));
  } else {
    const Decimal off = whole - value;
    const Decimal half = NumericValue(".5");
    Check(off <= half && -off <= half);
  }
}

void CheckFormatDecimal(Decimal value, std::int16_t width, std::int16_t decimals) {
  // Worked out before the call, because FormatDecimal changes its arguments: value comes back
  // rounded and width may come back larger.
  const Decimal expected = value.rounded(decimals > 0 ? decimals : 0);
  const std::int16_t width_before = width;
  std::string text;
  FormatDecimal(text, width, decimals, value);
  Check(width >= width_before && width > 0);
  // width covers only the part before the decimal point; the point and the decimals are added to
  // it. Width 5 with 2 decimals makes 8 characters, and with 0 or fewer decimals there is no
  // point.
  Check(text.size() == static_cast<std::size_t>(width) + (decimals > 0 ? decimals + 1 : 0));
  Check(value == NumericValue(text) && value == expected);
}

void CheckStoredBytes(std::string_view data) {
  if (data.size() < kLongBcdSize) return;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  const StoredDecimal stored = DecodeLongBcd({bytes, kLongBcdSize});
  // Compares values, not bytes, so stored bytes need not be in the form the encoder writes.
  if (!stored.damaged) Check(DecodeLongBcd(EncodeLongBcd(stored.value)).value == stored.value);
  DecodeShortBcd({bytes, kShortBcdSize});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Decimal value = NumericValue(text);
  CheckTextAndStoredForms(value);
  CheckArithmetic(value);
  CheckInt16(value);
  // Widths run from -4 to 19 and decimals from -2 to 17, so zero and negative requests occur too.
  // Both come from the text's own first bytes: "12" (49 and 50) gives width -3 and 8 decimals.
  const std::int16_t width = size > 0 ? static_cast<std::int16_t>(data[0] % 24) - 4 : 3;
  const std::int16_t decimals = size > 1 ? static_cast<std::int16_t>(data[1] % 20) - 2 : 2;
  CheckFormatDecimal(value, width, decimals);
  CheckStoredBytes(text);
  return 0;
}
