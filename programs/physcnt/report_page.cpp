/*
 * Lays out paged reports and sends their bytes to the printer in blocks. IdentityOf gathers the
 * heading data, PagedReport frames the body through its pager between begin and end, and
 * PrintInBlocks supplies the sink a report writes to.
 */
#include "programs/physcnt/report_page.h"

#include "print/report_columns.h"
#include "storage/keyed_access.h"
#include "ui/print_line.h"
#include "ui/print_progress.h"
#include "ui/printer.h"

namespace shop::physcnt {
namespace {

using ui::kFormFeed;
using ui::kLineEnd;
constexpr const char* kClosingStars = "*  *  *  *  *  *";
constexpr size_t kPrintBlock = 32 * 1024;

}  // namespace

std::string DepartmentText(const DepartmentNameList& names, int code) {
  // Entry 0 belongs to code -1, so code 0 reads names[1]; a code outside the list gives an empty
  // text.
  const int entry = code + 1;
  return entry >= 0 && entry < static_cast<int>(names.size()) ? names[static_cast<size_t>(entry)] : std::string();
}

ReportIdentity IdentityOf(Program& p) {
  ui::StartPageCount(p);
  return {p.shop.ShopConfig[frame::kShopName], p.shop.SystemDate, p.printer.PrinterCodes, p.records.DepartmentNames,
          [&p](int page) { ui::ShowPrintingPage(p, page); }};
}

// head_ must be set up before pager_, which takes on_page from it. The heading callback holds
// this, so the pager works only while the object stays where it was built.
PagedReport::PagedReport(const PageLayout& layout, const ReportIdentity& identity, const Sink& out)
    : layout_(layout),
      head_{identity.shop_name, identity.date, "", identity.codes, identity.on_page},
      pager_(layout.paging, [this](int page) { return heading(page); }, out, head_.on_page) {}

void PagedReport::begin() { pager_.open(head_.codes.page_long + head_.codes.pitch_report + kLineEnd); }

void PagedReport::end(const std::vector<std::string>& totals) {
  std::string closing;
  for (const std::string& text : {std::string(static_cast<size_t>(layout_.width), '='), std::string(), std::string()}) {
    closing += text + kLineEnd;
  }
  for (const std::string& total : totals) closing += total + kLineEnd;
  closing += kLineEnd;
  closing += ui::PrintLineBuilder()
                 .textAt(print::CentredColumn(layout_.width, std::string_view(kClosingStars).size()), kClosingStars)
                 .bytes();
  pager_.close(closing + kLineEnd + head_.codes.pitch_reset + kFormFeed);
}

std::string PagedReport::heading(int page) const {
  return print::TitleLines(head_, layout_.width, layout_.title, std::to_string(page)) + head_.codes.underline_on +
         layout_.column_heading + head_.codes.underline_off + kLineEnd;
}

void PrintInBlocks(Program& p, const std::function<void(const Sink&)>& report) {
  std::string block;
  const Sink sink = [&](std::string_view bytes) {
    block += bytes;
    // Pieces go in whole, so a block can pass 32768 bytes: of seven pieces of 10000, the first
    // four print as 40000 and the other 30000 wait for the last call.
    if (block.size() < kPrintBlock) return;
    // Closed before each print, so that the lock batch does not stay open while the text goes to
    // the printer.
    storage::CloseLockBatch(p);
    ui::PrintText(p, block);
    block.clear();
  };
  report(sink);
  storage::CloseLockBatch(p);
  if (!block.empty()) ui::PrintText(p, block);
}

}  // namespace shop::physcnt
