/*
 * Lays a report out as bytes for a sink and breaks it into pages by counting lines. The caller
 * runs begin, then feed, whose callback prints through line, and end once feed has returned true;
 * feed checks for room before each entry. PagedReport holds references to its layout, identity and
 * sink, so all three must outlive it.
 */
#include "programs/physcnt/report_page.h"

#include <cmath>

#include "ui/print_line.h"

namespace shop::physcnt {
namespace {

using ui::kFormFeed;
using ui::kLineEnd;
constexpr const char* kClosingStars = "*  *  *  *  *  *";
constexpr int kRightFieldWidth = 14;  // "DATE: MM/DD/YY", and "PAGE: " under it

}  // namespace

std::string DepartmentText(const DepartmentNameList& names, int code) {
  const int entry = code + 1;
  return entry >= 0 && entry < static_cast<int>(names.size()) ? names[static_cast<size_t>(entry)] : std::string();
}

ReportIdentity IdentityOf(const Program& p) {
  return {p.shop.ShopConfig[frame::kShopName], p.shop.SystemDate, p.printer.PrinterCodes, p.records.DepartmentNames};
}

void PagedReport::begin() {
  out_(id_.codes.page_long);
  send(id_.codes.pitch_report);
}

void PagedReport::makeRoom() {
  // With the default layout lines_ starts at 55 against a limit of 50, so the first entry draws
  // page 1. The test runs per entry, not per line, so an entry of several lines stays on one page
  // even past the limit.
  if (lines_ >= layout_.page_full) heading();
}

void PagedReport::line(std::string_view text) {
  send(text);
  ++lines_;
}

void PagedReport::end(const std::vector<std::string>& totals) {
  send(std::string(static_cast<size_t>(layout_.width), '='));
  send("");
  send("");
  for (const std::string& total : totals) send(total);
  send("");
  send(ui::PrintLineBuilder().textAt(centred(std::string_view(kClosingStars).size()), kClosingStars).bytes());
  out_(id_.codes.pitch_reset + kFormFeed);
}

void PagedReport::heading() {
  ++page_;
  const int right = layout_.width - kRightFieldWidth;
  ui::PrintLineBuilder name;
  name.codes(kFormFeed).textAt(centred(id_.shop_name.size()), id_.shop_name).textAt(right, "DATE: " + id_.date);
  send(name.bytes());
  ui::PrintLineBuilder title;
  title.textAt(centred(layout_.title.size()), layout_.title).textAt(right, "PAGE: " + std::to_string(page_));
  send(title.bytes());
  send(id_.codes.underline_on + layout_.column_heading + id_.codes.underline_off);
  lines_ = layout_.heading_lines;
}

void PagedReport::send(std::string_view text) {
  out_(text);
  out_(kLineEnd);
}

// (width - length) / 2, a half column rounded up.
int PagedReport::centred(size_t length) const {
  // A width of 80 and a text of 27 give 26.5, hence column 27.
  return static_cast<int>(std::lround((layout_.width - static_cast<double>(length)) / 2.0));
}

}  // namespace shop::physcnt
