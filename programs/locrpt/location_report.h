#pragma once
// The location/ticket report as printer bytes: every line pairs the next
// ticket in location order (left) with the next in ticket order (right),
// under a page heading every 27 lines, then the totals. Each piece gives
// its row (ui/report_rows.h) before its bytes.
#include <cstdint>
#include <string>

#include "print/report_page.h"
#include "ui/report_rows.h"
#include "values/decimal.h"

namespace shop::locrpt {

// Paging: a form feed and the heading after every 27 lines; the heading
// counts none.
inline constexpr print::Paging kLocationPaging{27, 0};
// The width the headings are centred in (the first heading line's length).
inline constexpr int kLineWidth = 123;

using print::ReportHead;

// A ticket in location order, its texts ready to print.
struct LocationSide {
  std::string location;  // as stored
  std::string department;
  std::string ticket_number;
  std::string customer_name;
  std::string drop_in;    // MM/DD/YY
  std::string operator_text;
  std::string completed;  // MM/DD/YY, empty when not complete
  int32_t pieces = 0;
  values::Decimal value;
  std::string drop_in_stamp, complete_stamp;  // MMDDYY..., as stored
};

// A ticket in ticket order.
struct TicketSide {
  std::string ticket_number;
  std::string customer_name;
  std::string location;
};

// The rows' columns: a row per printed line, the location-order ticket
// first (its location as stored, blank for none), the ticket-order ticket
// under order_ticket, order_customer and order_location; then the totals
// row with the pieces and value under theirs and the count under tickets.
extern const ui::RowCells kLocationColumns;

// The report, one piece at a time to out: begin, a line per ticket pair, end.
class LocationReport {
 public:
  LocationReport(ReportHead head, print::ReportSink out, ui::RowSink rows = {});

  // The header row; the printer set-up codes and the first page heading.
  void begin();
  // The pair's row; an empty line, then the pair; a new page after every
  // 27th.
  void line(const LocationSide& left, const TicketSide& right);
  // The totals row; the totals and the closing codes.
  void end();

 private:
  std::string heading(int page) const;
  std::string mark(const std::string& location) const;
  void row(ui::RowCells cells) const;

  ReportHead head_;
  ui::RowSink rows_;
  print::ReportPager pager_;
  std::string previous_location_ = "~~~~~";
  int32_t tickets_ = 0;
  int32_t pieces_ = 0;
  values::Decimal value_;
};

}  // namespace shop::locrpt
