#pragma once
// Fitting values into fixed-width fields: the routines the screens, reports,
// record routines and field entry share. They change the caller's arguments
// as noted.
#include <cstdint>
#include <string>

#include "values/decimal.h"

namespace shop::values {

// mode 2: mode becomes 1, and a text whose numeric value is 0 becomes "0".
// mode 1: the source is the text; any other mode: the decimal text of number.
// The source loses its blanks at both ends and is then blank-padded or cut to
// exactly width characters (none for a width below 1): LeftJustify pads and
// cuts at the right, RightJustify at the left.
void LeftJustify(std::int16_t& mode, std::int16_t& width, std::int16_t& number, std::string& text);
void RightJustify(std::int16_t& mode, std::int16_t& width, std::int16_t& number, std::string& text);

// text = number rounded half away from zero to decimals places: the whole
// part right-justified in width ("0" for none, "-" alone for a negative number
// above -1: -0.27 gives "-.3"), then "." and exactly decimals digits when
// decimals > 0. A whole part longer than width makes width (the caller's
// variable) that long. number becomes the numeric value of text. A negative
// decimals counts as 0.
void FormatDecimal(std::string& text, std::int16_t& width, std::int16_t& decimals, Decimal& number);

}  // namespace shop::values
