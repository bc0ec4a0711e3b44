#pragma once
// What the two reports share: their input fed entry by entry, their output
// handed on as bytes through the page engine (print/report_page.h), the page
// heading every so many lines and the closing totals.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "frame/record_state.h"
#include "print/report_page.h"
#include "ui/printer_state.h"

namespace shop::physcnt {

// Where a report's bytes go (the printer, or a test's text).
using Sink = print::ReportSink;

// What a report's source gives for each step: an entry, the end of the
// input, or a stop (a failure already shown): the report then ends at once,
// without totals.
enum class Feed { Item, End, Stop };

using DepartmentNameList = std::array<std::string, frame::kDepartmentNameEntries>;

// The name of department code d, entry d + 1; empty outside the list.
std::string DepartmentText(const DepartmentNameList& names, int code);

// What every report takes from the program run.
struct ReportIdentity {
  std::string shop_name;
  std::string date;  // MM/DD/YY
  ui::PrinterCodeSet codes;
  DepartmentNameList departments;
  std::function<void(int page)> on_page = {};  // told each page as it starts
};

// The identity, its pages counted on the message bar (ui/print_progress.h).
ReportIdentity IdentityOf(Program& p);

// A report's page. A page heading (form feed, shop and date, title and
// page number, the column heading underlined) comes before an entry that
// finds 50 lines or more on its page, the heading counting 3; the first
// entry starts the first page, form feed included.
struct PageLayout {
  int width;
  std::string title;
  std::string column_heading;
  print::Paging paging{50, 3, true};
};

class PagedReport {
 public:
  PagedReport(const PageLayout& layout, const ReportIdentity& identity, const Sink& out);

  // The page length and the report pitch, with a line end.
  void begin();
  // Hands every entry next gives to each, a page heading first when the
  // page is full; false when the source stopped.
  template <class Item, class Each>
  bool feed(const std::function<Feed(Item&)>& next, Each each) {
    Item item;
    for (Feed f = next(item); f != Feed::End; f = next(item)) {
      if (f == Feed::Stop) return false;
      pager_.breakIfFull();
      each(item);
    }
    return true;
  }
  // A report line; it counts on the page.
  void line(std::string_view text) { pager_.line(text); }
  // A rule as wide as the report, two empty lines, the totals, an empty
  // line, the closing stars centred, the pitch reset and a form feed.
  void end(const std::vector<std::string>& totals);

 private:
  std::string heading(int page) const;

  const PageLayout& layout_;
  print::ReportHead head_;
  print::ReportPager pager_;
};

// Runs the report with its bytes gathered into blocks: one write to the
// print job a block, not one a line. A write can block: the sources' batch
// of index commands is closed first.
void PrintInBlocks(Program& p, const std::function<void(const Sink&)>& report);

// A source stops too once the printer has failed.
template <class Source, class Item>
Feed WhilePrinting(Program& p, Source& source, Item& item) {
  return p.printer.job_status.ok() ? source.next(item) : Feed::Stop;
}

}  // namespace shop::physcnt
