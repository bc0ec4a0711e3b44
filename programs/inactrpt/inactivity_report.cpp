/*
 * Turns the list of cash customers into one string of printer bytes, with the same data sent as
 * rows to an optional sink. InactivityReport() drives a ReportWriter through start(), one
 * printCustomer() per customer and finish(). The writer keeps page, line and customer counts in
 * one state; printCustomer() leaves out those who paid recently enough and breaks full pages, and
 * finish() prints the count of those listed.
 */
#include "programs/inactrpt/inactivity_report.h"

#include <cmath>

#include "frame/dates.h"
#include "frame/shop_state.h"
#include "ui/print_line.h"
#include "values/decimal_text.h"
#include "values/print_mask.h"

namespace shop::inactrpt {
namespace {

using values::Decimal;
using values::FormatWithMask;
using values::NumericValue;

constexpr int kReportWidth = 93;
// "DATE: " and a date as MM/DD/YY take 14 characters, so the text runs from 79 to 92.
constexpr int kRightColumn = kReportWidth - 14;
const std::string kColumnHeading =
    "CUST CODE   CUSTOMER NAME          LST PYMNT AGE/DAY  YTD SALES  YTD PCS | PTD SALES  PTD PCS";
// Follows the code column, 11 characters wide in either form: 3 + 1 + 7 or 7 + 1 + 3.
const std::string kDetailMask = " \\                     \\ \\      \\ ####### #######.## ######## |#######.## ######## ";
const std::string kTelephoneCodeMask = "\\ \\_-\\     \\";
const std::string kNameCodeMask = "\\     \\_,\\ \\";
const std::string kCountMask = "Inactive Customer Count:  ########";
const std::string kClosingStars = "*   *   *   *   *";
const std::string kNeverPaid = "*None* ";
using ui::kFormFeed;
using ui::kLineEnd;

// Characters pos (from 1) to pos + len - 1, as far as the text goes.
std::string Mid(const std::string& text, size_t pos, size_t len) {
  // Also empty for pos 0, where pos - 1 wraps to the largest size_t.
  return pos - 1 < text.size() ? text.substr(pos - 1, len) : std::string();
}

int PartValue(const std::string& text, size_t pos) { return NumericValue(Mid(text, pos, 2)).toInt16(); }

// 30 days a month, from the start of the year.
int MonthDays(int month, int day) { return 30 * month + day - 30; }

// The column that centres a text on the report's width, an exact half rounded up.
int CentredColumn(size_t length) {
  // The cast to double keeps a text longer than the line from wrapping as unsigned. A 30-character
  // text gives 31.5 + 0.5, so column 32.
  return static_cast<int>(std::floor((kReportWidth - static_cast<double>(length)) / 2 + 0.5));
}

std::string Title(int16_t inactive_days) {
  return "CASH CUSTOMER INACTIVITY - OVER" + values::DecimalText(inactive_days) + " DAYS";
}

// Holds references to most of its arguments, so these must outlive it; it lives only within
// InactivityReport().
class ReportWriter {
 public:
  ReportWriter(FrameContext& p, const ui::PrinterCodeSet& codes, int16_t inactive_days, const Paging& paging,
               const ui::RowSink& rows)
      : p_(p), codes_(codes), paging_(paging), rows_(rows) {
    state_.InactiveDays = inactive_days;
  }

  void start() {
    row(kInactivityColumns);
    bytes_ += codes_.pitch_report;
    printHeading();
  }
  void printCustomer(const CashCustomer& c);
  void finish();
  std::string& bytes() { return bytes_; }

 private:
  void line(const std::string& text) { bytes_ += text + kLineEnd; }
  void row(const ui::RowCells& cells) const {
    if (rows_) rows_(cells);
  }
  void printHeading();

  FrameContext& p_;
  const ui::PrinterCodeSet& codes_;
  const Paging& paging_;
  const ui::RowSink& rows_;
  InactivityState state_;
  std::string bytes_;
};

void ReportWriter::printHeading() {
  ++state_.PageNumber;
  state_.LineCount = paging_.heading_lines;
  // The clock is read again for each page, so the times can differ from page to page.
  frame::ReadClock(p_);
  const std::string& shop_name = p_.shop.ShopConfig[frame::kShopName];
  const std::string title = Title(state_.InactiveDays);
  ui::PrintLineBuilder first, second, third;
  first.text("TIME: " + p_.dates.ClockTime)
      .textAt(CentredColumn(shop_name.size()), shop_name)
      .textAt(kRightColumn, "DATE: " + p_.shop.SystemDate);
  second.textAt(CentredColumn(title.size()), title)
      .textAt(kRightColumn, "PAGE: " + values::DecimalText(state_.PageNumber) + " ");
  third.codes(codes_.underline_on).text(kColumnHeading).codes(codes_.underline_off);
  for (const auto* b : {&first, &second, &third}) line(b->bytes());
}

void ReportWriter::printCustomer(const CashCustomer& c) {
  const bool never_paid = NeverPaid(c.last_payment_date);
  const int32_t age = never_paid ? 0 : AgeDays(p_.shop.SystemDate, c.last_payment_date);
  // The limit is strict: with 90 inactive days, an age of 90 is left out and 91 is listed. A
  // customer who never paid is listed at any limit, with age 0.
  if (!never_paid && state_.InactiveDays >= age) return;
  // Checked only once a customer is to be printed, so a full last page is not followed by a bare
  // heading.
  if (state_.LineCount >= paging_.lines_per_page) {
    bytes_ += kFormFeed;
    printHeading();
  }
  std::string date = c.last_payment_date;
  std::string date_text = kNeverPaid;
  if (!never_paid) {
    frame::FormatDate(p_, date);
    date_text = p_.dates.FormattedDate;
  }
  // Nine cells in the order of kInactivityColumns; the last, the customer count, is filled only in
  // the totals row.
  row({c.customer_code, CustomerName(c), ui::IsoDate(never_paid ? "" : c.last_payment_date), std::to_string(age),
       ui::AmountText(c.ytd_sales), values::DecimalText(c.ytd_pieces), ui::AmountText(c.ptd_sales),
       values::DecimalText(c.ptd_pieces), ""});
  line(CustomerCodeColumn(c.customer_code) +
       FormatWithMask(kDetailMask, {CustomerName(c), date_text, Decimal(age), c.ytd_sales, c.ytd_pieces,
                                    c.ptd_sales, c.ptd_pieces}));
  ++state_.InactiveCount;
  ++state_.LineCount;
}

void ReportWriter::finish() {
  ui::RowCells totals(kInactivityColumns.size());
  // The label and the count go into the first and last cells, so kInactivityColumns must keep
  // customer_code first and inactive_customers last.
  totals.front() = ui::kTotalsLabel;
  totals.back() = std::to_string(state_.InactiveCount);
  row(totals);
  line(std::string(kReportWidth, '-'));
  line(FormatWithMask(kCountMask, {Decimal(state_.InactiveCount)}));
  line("");
  line("");
  line(ui::PrintLineBuilder().textAt(CentredColumn(kClosingStars.size()), kClosingStars).bytes());
  bytes_ += codes_.pitch_normal + kFormFeed;
}

}  // namespace

const ui::RowCells kInactivityColumns = {"customer_code", "customer_name", "last_payment", "age_days", "ytd_sales",
                                         "ytd_pieces", "ptd_sales", "ptd_pieces", "inactive_customers"};

bool NeverPaid(const std::string& last_payment_date) { return !(NumericValue(last_payment_date) > Decimal(0)); }

// Positions differ because the system date has slashes and the payment date has none. 03/15/24
// against 010524 gives 75 - 5 = 70 days.
int32_t AgeDays(const std::string& system_date, const std::string& last_payment_date) {
  const int today_year = frame::WindowedYear(PartValue(system_date, 7));
  const int paid_year = frame::WindowedYear(PartValue(last_payment_date, 5));
  return 365 * (today_year - paid_year) + MonthDays(PartValue(system_date, 1), PartValue(system_date, 4)) -
         MonthDays(PartValue(last_payment_date, 1), PartValue(last_payment_date, 3));
}

std::string CustomerCodeColumn(const std::string& customer_code) {
  // The first seven characters alone decide the form: 1234567890 prints as 123-4567890.
  if (NumericValue(Mid(customer_code, 1, 7)) > Decimal(0)) {
    return FormatWithMask(kTelephoneCodeMask, {customer_code, Mid(customer_code, 4, 7)});
  }
  const std::string last_three = customer_code.size() <= 3 ? customer_code : customer_code.substr(customer_code.size() - 3);
  return FormatWithMask(kNameCodeMask, {customer_code, last_three});
}

std::string CustomerName(const CashCustomer& c) {
  return c.first_name.empty() ? c.last_name : c.last_name + "," + c.first_name;
}

std::string InactivityReport(FrameContext& p, const ui::PrinterCodeSet& codes, int16_t inactive_days,
                             const std::vector<CashCustomer>& customers, const Paging& paging,
                             const ui::RowSink& rows) {
  ReportWriter report(p, codes, inactive_days, paging, rows);
  report.start();
  for (const CashCustomer& c : customers) report.printCustomer(c);
  report.finish();
  // bytes() returns a reference, so without the move the whole text would be copied.
  return std::move(report.bytes());
}

}  // namespace shop::inactrpt
