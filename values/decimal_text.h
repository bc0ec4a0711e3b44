#pragma once
// A number read from text and written as text, the way the programs do it.
#include <string>
#include <string_view>

#include "values/decimal.h"

namespace shop::values {

// The number at the start of a text: leading blanks skipped, an optional "+"
// or "-", digits with at most one ".", up to the first character that does
// not fit ("12A" is 12, "1.2.3" is 1.2). A text that does not start with a
// number is 0. More than 14 significant digits are rounded to 14.
Decimal NumericValue(std::string_view text);

// The decimal text of a number: a blank for 0 or more, "-" for a negative
// number, then the shortest plain form without exponent: no leading zero
// before the point (" .5", "-.5"), no trailing zeros after it, at most 14
// significant digits (" 0", " 12.75", " 1200"). NumericValue reads it back to
// the same number.
std::string DecimalText(const Decimal& number);
// The same text, appended to out.
void AppendDecimalText(std::string& out, const Decimal& number);

}  // namespace shop::values
