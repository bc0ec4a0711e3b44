#pragma once
// The location/ticket report as printer bytes: every line pairs the next
// ticket in location order (left) with the next in ticket order (right),
// under a page heading every 27 lines, then the totals.
#include <cstdint>
#include <string>

#include "app/ticket_sort.h"
#include "values/decimal.h"

namespace shop::locrpt {

// Paging: a form feed and the heading after every this many lines.
inline constexpr int kLinesPerPage = 27;
// The width the headings are centred in (the first heading line's length).
inline constexpr int kLineWidth = 123;

using app::ReportHead;

// A ticket in location order, its texts ready to print.
struct LocationSide {
  std::string location;  // as stored
  std::string department;
  std::string ticket_number;
  std::string customer_name;
  std::string drop_in;    // MM/DD/YY
  std::string operator_text;
  std::string completed;  // MM/DD/YY, empty when not complete
  int16_t pieces = 0;
  values::Decimal value;
};

// A ticket in ticket order.
struct TicketSide {
  std::string ticket_number;
  std::string customer_name;
  std::string location;
};

// The report, one piece at a time: begin, a line per ticket pair, end.
class LocationReport {
 public:
  explicit LocationReport(ReportHead head) : head_(std::move(head)) {}

  // The printer set-up codes and the first page heading.
  std::string begin();
  // An empty line, then the pair; a new page after every kLinesPerPage.
  std::string line(const LocationSide& left, const TicketSide& right);
  // The totals and the closing codes.
  std::string end() const;

 private:
  std::string heading();
  std::string mark(const std::string& location) const;

  ReportHead head_;
  int page_ = 1;
  int lines_ = 0;
  std::string previous_location_ = "~~~~~";
  int32_t tickets_ = 0;
  int32_t pieces_ = 0;
  values::Decimal value_;
};

}  // namespace shop::locrpt
