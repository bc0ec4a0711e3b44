/*
 * Builds a printer line in bytes_ while column_ counts only what prints, so control codes do not
 * shift the columns that at() pads to.
 */
#include "ui/print_line.h"

namespace shop::ui {

PrintLineBuilder& PrintLineBuilder::text(std::string_view printed) {
  bytes_ += printed;
  column_ += static_cast<int>(printed.size());
  return *this;
}

PrintLineBuilder& PrintLineBuilder::codes(std::string_view control) {
  bytes_ += control;
  return *this;
}

PrintLineBuilder& PrintLineBuilder::at(int col) {
  if (col > column_) {
    bytes_.append(static_cast<size_t>(col - column_), ' ');
    column_ = col;
  }
  return *this;
}

}  // namespace shop::ui
