#pragma once
// The page engine every report prints on: paging as data, one heading value
// handed in, the bytes handed on. A report calls line() for what it prints,
// breakIfFull() where it may start a new page, and close() with its closing
// block; the engine counts the lines and prints the form feeds and headings.
#include <functional>
#include <string>
#include <string_view>

#include "ui/printer_state.h"

namespace shop::print {

// What a report prints in its headings, taken once before it starts, so that
// no report reads the clock or the program's state.
struct ReportHead {
  std::string shop_name;
  std::string date;  // MM/DD/YY
  std::string time;  // the 12-hour clock time, " 1:05 PM"
  ui::PrinterCodeSet codes;
  // Told the number of each page as it starts, for the progress on screen.
  std::function<void(int page)> on_page = {};
};

// Where a report's bytes go (the print job, or a test's text).
using ReportSink = std::function<void(std::string_view bytes)>;

// A report's paging.
struct Paging {
  // A break point that finds this many lines on the page starts a new one:
  // a form feed, then the heading.
  int page_full;
  // The lines a heading counts on its page.
  int heading_lines;
  // The first page, too, starts with a form feed; its heading then waits for
  // the first break point. Otherwise open() prints the first heading.
  bool feed_first_page = false;
  // The closing block starts a new page when this many lines are on the
  // page; 0: it follows on the page it is on.
  int closing_page_full = 0;
};

// The heading of page n (from 1), its lines with their line ends.
using PageHeading = std::function<std::string(int page)>;

class ReportPager {
 public:
  ReportPager(Paging paging, PageHeading heading, ReportSink out, std::function<void(int page)> on_page = {})
      : paging_(paging), heading_(std::move(heading)), out_(std::move(out)), on_page_(std::move(on_page)) {}

  // The set-up codes, then the first heading unless the first page is fed.
  void open(std::string_view codes);
  // Bytes as they are; they count no line.
  void send(std::string_view bytes) { out_(bytes); }
  // A report line and its line end; it counts count lines on the page.
  void line(std::string_view text, int count = 1);
  // A new page when the page is full; true when one was started.
  bool breakIfFull();
  // The closing block, on a new page when the paging asks for one.
  void close(std::string_view closing);

  int page() const { return page_; }
  int lines() const { return lines_; }

 private:
  void newPage();
  void heading();

  Paging paging_;
  PageHeading heading_;
  ReportSink out_;
  std::function<void(int page)> on_page_;
  int page_ = 0;
  int lines_ = 0;
};

// The two title lines most reports head a page with: the shop name centred
// in width and "DATE: " + date at width - 14, then the title centred and
// "PAGE: " + page_text under the date; left, when given, starts the first.
std::string TitleLines(const ReportHead& head, int width, const std::string& title, const std::string& page_text,
                       const std::string& left = "");

}  // namespace shop::print
