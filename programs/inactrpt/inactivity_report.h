#pragma once
// The cash-customer inactivity report: the cash customers without a ticket on
// file, in the order of the customer walk, turned into printer bytes. A
// customer is printed when the last payment lies more than InactiveDays back,
// or when there never was one.
#include <cstdint>
#include <string>
#include <vector>

#include "frame/context.h"
#include "ui/printer_state.h"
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

// Pages: a new page (form feed, then the heading) once a page holds
// lines_per_page lines, the heading's included; the first page has no form feed.
struct Paging {
  int16_t lines_per_page;
  int16_t heading_lines;
};
inline constexpr Paging kInactivityPaging{55, 3};

// The report's variables while it prints.
struct InactivityState {
  int16_t InactiveDays = 0;  // 30, 60 or 90
  int16_t InactiveCount = 0;
  int16_t LineCount = 0;
  int16_t PageNumber = 0;
};

// True when the date's numeric value is not above 0 (blank, zeros).
bool NeverPaid(const std::string& last_payment_date);

// Days from the last payment (MMDDYY) to SystemDate (MM/DD/YY): 365 a year
// between the windowed four-digit years, 30 days a month. Only meaningful for
// a real payment date (see NeverPaid).
int32_t AgeDays(const std::string& system_date, const std::string& last_payment_date);

// The 11-character code column: a telephone code as NNN-NNNN and three
// blanks, a name code as its first 7 characters, "," and its last 3.
std::string CustomerCodeColumn(const std::string& customer_code);

// last_name, or last_name + "," + first_name when there is a first name.
std::string CustomerName(const CashCustomer& c);

// The rows' columns: a row per customer printed, then the totals row with the
// count under inactive_customers.
extern const ui::RowCells kInactivityColumns;

// The whole report for the threshold: pitch_report, the pages, the count and
// the closing lines, pitch_normal and a form feed. Dates, the clock (read for
// every page heading), SystemDate and the shop name come from p. Each line's
// row goes to rows before the line is printed.
std::string InactivityReport(FrameContext& p, const ui::PrinterCodeSet& codes, int16_t inactive_days,
                             const std::vector<CashCustomer>& customers, const Paging& paging = kInactivityPaging,
                             const ui::RowSink& rows = {});

}  // namespace shop::inactrpt
