/*
 * Builds the whole inactivity report as one string of printer bytes. InactivityReport drives a
 * ReportWriter through start, then printCustomer for each gathered customer, then finish; start
 * must come first because it opens the first page, and finish last because it prints the count the
 * customers built up. The pager appends its output to bytes_ and calls heading for the top of a
 * page, while the CSV rows go straight to the row sink.
 */
#include "programs/inactrpt/inactivity_report.h"

#include "frame/dates.h"
#include "print/report_columns.h"
#include "ui/print_line.h"
#include "values/decimal_text.h"
#include "values/print_mask.h"

namespace shop::inactrpt {
namespace {

using values::Decimal;
using values::FormatWithMask;
using values::NumericValue;

// The length of kColumnHeading, 93 characters. The title, the closing rule and the stars are laid
// out to it, so change the two together.
constexpr int kReportWidth = 93;
const std::string kColumnHeading =
    "CUST CODE   CUSTOMER NAME          LST PYMNT AGE/DAY  YTD SALES  YTD PCS | PTD SALES  PTD PCS";
const std::string kDetailMask = " \\                     \\ \\      \\ ####### #######.## ######## |#######.## ######## ";
const std::string kCountMask = "Inactive Customer Count:  ########";
const std::string kClosingStars = "*   *   *   *   *";
const std::string kNeverPaid = "*None* ";
using ui::kFormFeed;
using ui::kLineEnd;

std::string Title(int16_t inactive_days) {
  return "CASH CUSTOMER INACTIVITY - OVER" + values::DecimalText(inactive_days) + " DAYS";
}

class ReportWriter {
 public:
  // head and rows are kept as references and the pager's callbacks capture this, so both arguments
  // must outlive the writer and the writer must not be copied or moved. pager_ is declared last,
  // after the members its callbacks use.
  ReportWriter(const print::ReportHead& head, int16_t inactive_days, const ui::RowSink& rows)
      : head_(head),
        inactive_days_(inactive_days),
        rows_(rows),
        pager_(kInactivityPaging, [this](int page) { return heading(page); },
               [this](std::string_view b) { bytes_ += b; }, head.on_page) {}

  void start() {
    row(kInactivityColumns);
    pager_.open(head_.codes.pitch_report);
  }
  void printCustomer(const CashCustomer& c);
  void finish();
  std::string& bytes() { return bytes_; }

 private:
  void row(const ui::RowCells& cells) const {
    if (rows_) rows_(cells);
  }
  std::string heading(int page) const;

  const print::ReportHead& head_;
  int16_t inactive_days_;
  const ui::RowSink& rows_;
  int32_t inactive_count_ = 0;
  std::string bytes_;
  print::ReportPager pager_;
};

std::string ReportWriter::heading(int page) const {
  return print::TitleLines(head_, kReportWidth, Title(inactive_days_),
                           values::DecimalText(static_cast<int16_t>(page)) + " ", "TIME: " + head_.time) +
         head_.codes.underline_on + kColumnHeading + head_.codes.underline_off + kLineEnd;
}

void ReportWriter::printCustomer(const CashCustomer& c) {
  const bool never_paid = NeverPaid(c.last_payment_date);
  const int32_t age = never_paid ? 0 : print::AgeDays(head_.date, c.last_payment_date);
  // The age must exceed the threshold: at 30 days, an age of 30 is skipped and 31 is printed. A
  // customer who never paid has age 0 and would fail this test, so never_paid bypasses it.
  if (!never_paid && inactive_days_ >= age) return;
  // Comes after the skip and before the line, so a new page starts only when there is a customer
  // to print on it.
  pager_.breakIfFull();
  const std::string date_text = never_paid ? kNeverPaid : frame::DateText(c.last_payment_date);
  if (rows_)  // the cells are built only for a CSV device
    row({c.customer_code, CustomerName(c), ui::IsoDate(never_paid ? "" : c.last_payment_date), std::to_string(age),
         ui::AmountText(c.ytd_sales), values::DecimalText(c.ytd_pieces), ui::AmountText(c.ptd_sales),
         values::DecimalText(c.ptd_pieces), ""});
  pager_.line(print::CustomerCodeColumn(c.customer_code, print::TelephoneTest::kFirstSeven) +
              FormatWithMask(kDetailMask, {CustomerName(c), date_text, Decimal(age), c.ytd_sales, c.ytd_pieces,
                                           c.ptd_sales, c.ptd_pieces}));
  ++inactive_count_;
}

void ReportWriter::finish() {
  // One cell per column, blank except the first and last; the last column is inactive_customers,
  // which printCustomer leaves empty.
  ui::RowCells totals(kInactivityColumns.size());
  totals.front() = ui::kTotalsLabel;
  totals.back() = std::to_string(inactive_count_);
  row(totals);
  std::string closing;
  for (const std::string& text :
       {std::string(kReportWidth, '-'), FormatWithMask(kCountMask, {Decimal(inactive_count_)}), std::string(),
        std::string(), ui::PrintLineBuilder().textAt(print::CentredColumn(kReportWidth, kClosingStars.size()), kClosingStars).bytes()}) {
    closing += text + kLineEnd;
  }
  pager_.close(closing + head_.codes.pitch_normal + kFormFeed);
}

}  // namespace

const ui::RowCells kInactivityColumns = {"customer_code", "customer_name", "last_payment", "age_days", "ytd_sales",
                                         "ytd_pieces", "ptd_sales", "ptd_pieces", "inactive_customers"};

bool NeverPaid(const std::string& last_payment_date) { return !(NumericValue(last_payment_date) > Decimal(0)); }

std::string CustomerName(const CashCustomer& c) {
  return c.first_name.empty() ? c.last_name : c.last_name + "," + c.first_name;
}

std::string InactivityReport(const print::ReportHead& head, int16_t inactive_days,
                             const std::vector<CashCustomer>& customers, const ui::RowSink& rows) {
  ReportWriter report(head, inactive_days, rows);
  report.start();
  for (const CashCustomer& c : customers) report.printCustomer(c);
  report.finish();
  return std::move(report.bytes());
}

}  // namespace shop::inactrpt
