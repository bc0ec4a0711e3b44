#pragma once
// Print masks: one mask formats a whole report line from several values.
//
// Fields of a mask:
//   "#"        a digit position; a number field is a run of "#", optionally
//              led by "$$", with "," among the positions left of the point
//              and one "." followed by "#" for the decimals (".##" alone is
//              a field too)
//   "$$"       two positions: a floating "$" directly before the number and
//              one digit position
//   ","        left of the point: one more position, and the whole part is
//              printed with a comma every three digits
//   "\  \"     a text field as wide as the backslashes and the blanks between
//              them; the text is cut or blank-padded on the right
//   "_c"       the character c itself (a "_" at the very end prints "_")
// Every other character is printed as it stands.
//
// A number is rounded half away from zero to the field's decimals and
// right-aligned; a "-" takes a digit position, and a lone "0" stands before
// the point when there is room for it. A number too wide for its field is
// printed in full after a "%" (never cut).
//
// Values are taken in order, one a field. Where the values run out, the line
// ends before the first field left without a value; values beyond the mask's
// fields are left out. A text given to a number field is printed as its
// numeric value; a number given to a text field as its decimal text.
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "values/decimal.h"

namespace shop::values {

using MaskValue = std::variant<std::string, Decimal>;

// A mask read once into its pieces, for a line printed again and again.
class PrintMask {
 public:
  explicit PrintMask(std::string_view mask);
  // The line of the values, as FormatWithMask gives it.
  std::string format(std::span<const MaskValue> values) const;
  std::string format(std::initializer_list<MaskValue> values) const { return format(std::span(values)); }
  std::string format(const std::vector<MaskValue>& values) const { return format(std::span(values)); }

  struct NumberField {
    std::size_t whole_positions = 0;  // left of the point, "$" and commas included
    int decimals = 0;
    bool point = false;
    bool commas = false;
    bool dollar = false;
  };

 private:
  enum class Kind { kLiteral, kText, kNumber };
  struct Piece {
    Kind kind;
    std::string literal;      // kLiteral: printed as it stands
    std::size_t width = 0;    // kText
    NumberField number;       // kNumber
  };
  void addLiteral(char c);

  std::vector<Piece> pieces_;
  std::size_t width_ = 0;  // of a line with every field filled and fitting
};

std::string FormatWithMask(std::string_view mask, const std::vector<MaskValue>& values);

}  // namespace shop::values
