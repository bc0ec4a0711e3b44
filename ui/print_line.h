#pragma once
// A printer line built left to right: texts take columns, control codes take
// none, and a text can be placed at a given column after a partial line.
#include <string>
#include <string_view>

namespace shop::ui {

// What ends a printed line, and what ends a page.
inline const std::string kLineEnd = "\r\n";
inline const std::string kFormFeed = "\f";

class PrintLineBuilder {
 public:
  // Characters that print, one column each.
  PrintLineBuilder& text(std::string_view printed);
  // Control codes (pitch, bold, underline): sent as they are, no column.
  PrintLineBuilder& codes(std::string_view control);
  // Blanks up to column col (1 is the first); a column the line has reached
  // or passed adds nothing, so the line only moves forward.
  PrintLineBuilder& at(int col);
  // text(printed) at column col.
  PrintLineBuilder& textAt(int col, std::string_view printed) { return at(col).text(printed); }

  // The column the next character prints in.
  int column() const { return column_; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  int column_ = 1;
};

}  // namespace shop::ui
