/*
 * Passes report bytes straight to the sink while keeping just a page number and a line count, from
 * which it decides when to put out a form feed and a heading. open() has to come first, since it
 * sets the count the later break tests rely on.
 */
#include "print/report_page.h"

#include "print/report_columns.h"
#include "ui/print_line.h"

namespace shop::print {
namespace {
constexpr int kRightFieldWidth = 14;  // "DATE: MM/DD/YY", and "PAGE: " under it
}  // namespace

void ReportPager::open(std::string_view codes) {
  out_(codes);
  if (paging_.feed_first_page) {
    // The page counts as full from the start, so the first breakIfFull() feeds the sheet and
    // prints heading 1; until then page() is 0.
    lines_ = paging_.page_full;
  } else {
    heading();
  }
}

void ReportPager::line(std::string_view text, int count) {
  out_(text);
  out_(ui::kLineEnd);
  lines_ += count;
}

bool ReportPager::breakIfFull() {
  if (lines_ < paging_.page_full) return false;
  newPage();
  return true;
}

void ReportPager::close(std::string_view closing) {
  if (paging_.closing_page_full > 0 && lines_ >= paging_.closing_page_full) newPage();
  out_(closing);
}

void ReportPager::newPage() {
  out_(ui::kFormFeed);
  heading();
}

void ReportPager::heading() {
  out_(heading_(++page_));
  // The count restarts at the configured figure, not at the lines found in the heading text, so
  // heading_lines must be kept in step with the heading.
  lines_ = paging_.heading_lines;
  if (on_page_) on_page_(page_);
}

std::string TitleLines(const ReportHead& head, int width, const std::string& title, const std::string& page_text,
                       const std::string& left) {
  const int right = width - kRightFieldWidth;
  ui::PrintLineBuilder first, second;
  first.text(left).textAt(CentredColumn(width, head.shop_name.size()), head.shop_name).textAt(right, "DATE: " + head.date);
  second.textAt(CentredColumn(width, title.size()), title).textAt(right, "PAGE: " + page_text);
  return first.bytes() + ui::kLineEnd + second.bytes() + ui::kLineEnd;
}

}  // namespace shop::print
