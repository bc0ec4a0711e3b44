#pragma once
// The cash-customer inactivity report: the cash customers without a ticket on
// file, in the order of the customer walk, turned into printer bytes. A
// customer is printed when the last payment lies more than InactiveDays back,
// or when there never was one.
#include <cstdint>
#include <string>
#include <vector>

#include "print/report_page.h"
#include "ui/report_rows.h"
#include "values/decimal.h"

namespace shop::inactrpt {

// What the report prints of a customer.
struct CashCustomer {
  std::string customer_code;
  std::string last_name;
  std::string first_name;
  std::string last_payment_date;  // MMDDYY; blank or zero: never paid
  values::Decimal ytd_sales, ytd_pieces, ptd_sales, ptd_pieces;
};

// Pages: a new page (form feed, then the heading) before a customer that
// finds 55 lines on the page, the heading's 3 included; the first page has
// no form feed.
inline constexpr print::Paging kInactivityPaging{55, 3};

// True when the date's numeric value is not above 0 (blank, zeros).
bool NeverPaid(const std::string& last_payment_date);

// last_name, or last_name + "," + first_name when there is a first name.
std::string CustomerName(const CashCustomer& c);

// The rows' columns: a row per customer printed, then the totals row with the
// count under inactive_customers.
extern const ui::RowCells kInactivityColumns;

// The whole report for the threshold: pitch_report, the pages, the count and
// the closing lines, pitch_normal and a form feed. Ages count to head.date;
// every page heading shows head.time. Each line's row goes to rows before
// the line is printed.
std::string InactivityReport(const print::ReportHead& head, int16_t inactive_days,
                             const std::vector<CashCustomer>& customers, const ui::RowSink& rows = {});

}  // namespace shop::inactrpt
