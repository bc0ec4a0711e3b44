/*
 * Turns a sorted stream of tickets into the printed aging report and, when a row sink is given,
 * matching data rows. Each ticket is aged against the heading date, filtered by the menu choice,
 * printed, and added to both the running customer group and one of four age columns. A change of
 * customer name closes the group, and end() closes the last one before it prints the averages and
 * totals. The calls must therefore run begin(), ticket() in sorted order, then end(), as groups
 * and totals are built up in members that begin() does not reset.
 */
#include "programs/agingrpt/aging_report.h"

#include <numeric>
#include <vector>

#include "frame/record_codec.h"
#include "platform/text.h"
#include "print/report_columns.h"
#include "ui/print_line.h"
#include "values/decimal_text.h"
#include "values/print_mask.h"

namespace shop::agingrpt {
namespace {

using values::Decimal;
using values::FormatWithMask;
using values::MaskValue;

using ui::kLineEnd;
using ui::kFormFeed;
const std::string kColumnHeading =
    "Cust Code    Name           Department      Ticket"
    "  Lctn      Pcs    Total  Oper  Drop In  Complete "
    " Current Over 30 Over 60 Over 90";
const values::PrintMask kDetailMask(
    "\\            \\  ######  \\    \\   #### #####.##  \\  \\  \\      \\  \\      \\");
const values::PrintMask kSubtotalMask("<<  \\              \\  TOTALS ###### #######.## >>>>>");
const std::string kColumnsMask = "####### ####### ####### #######";
const std::array<const char*, 4> kChoiceTexts = {"OVER 30", "OVER 60", "OVER 90", "ALL"};
const std::array<const char*, 4> kColumnNames = {"current", "over30", "over60", "over90"};

constexpr int kCodeColumn = 1;
constexpr int kNameColumn = 14;
constexpr int kDetailColumn = 29;
// Indexed by age column, like kAgeMasks, kColumnNames and the bucket arrays. Ages over 90 can take
// three digits or more, so the last mask is six characters wide where the others are two.
constexpr std::array<int, 4> kAgeColumns = {105, 112, 119, 125};
const std::array<values::PrintMask, 4> kAgeMasks = {values::PrintMask("##"), values::PrintMask("##"),
                                                    values::PrintMask("##"), values::PrintMask("######")};
constexpr int kAveragesColumn = 102;
constexpr int kValuesColumn = 100;
constexpr int kStarsColumn = 57;
constexpr size_t kCurrent = 0, kOver30 = 1, kOver60 = 2, kOver90 = 3;

// An age column without tickets has 0 days and a count of 0; dividing by 1 instead gives an
// average of 0 and avoids a division by zero.
Decimal Average(int64_t days, int32_t count) { return Decimal(days) / Decimal(count == 0 ? 1 : count); }

// Whole days, as the averages are printed.
std::string DaysText(const Decimal& days) { return values::DecimalText(days.rounded(0)); }

ui::RowCells AgingColumnNames() {
  // detailRow fills the first twelve of these by position, so their order must match its list. The
  // subtotal and totals rows name their columns instead, and totalsRow puts its names together
  // from the same prefixes and suffixes as the loop below.
  ui::RowCells columns = {"customer_code", "customer_name", "department", "ticket",     "location",
                          "pieces",        "total",         "operator",   "drop_in",    "completed",
                          "age_days",      "age_column",    "aged_tickets", "in_process", "complete",
                          "average_days"};
  for (const char* name : kColumnNames) {
    for (const char* figure : {"_tickets", "_value", "_average_days"}) columns.push_back(name + std::string(figure));
  }
  return columns;
}

}  // namespace

const ui::RowCells kAgingColumns = AgingColumnNames();

// The initialisers run in the order the members are declared: head_ comes before pager_, so
// head_.on_page is read after head has been moved into place. The heading callback holds this, so
// the report must stay at the same address while it is in use.
AgingReport::AgingReport(ReportHead head, AgingChoice choice, print::ReportSink out, ui::RowSink rows)
    : head_(std::move(head)),
      choice_(choice),
      rows_(std::move(rows)),
      pager_(kAgingPaging, [this](int page) { return heading(page); }, std::move(out), head_.on_page) {}

// The limits are exclusive: a ticket of exactly 30 days is left out of the over 30 report and one
// of 31 days is in it.
bool AgingReport::listed(int age) const {
  switch (choice_) {
    case AgingChoice::Over30: return age > 30;
    case AgingChoice::Over60: return age > 60;
    case AgingChoice::Over90: return age > 90;
    case AgingChoice::All: return true;
  }
  return false;
}

// The first age column of the choice's list that the age fits; -1 for none.
int AgingReport::column(int age) const {
  const auto fits = [age](size_t b) {
    switch (b) {
      case kCurrent: return age < 30;
      case kOver30: return age >= 30 && age < 60;
      case kOver60: return age >= 60 && age <= 90;
      default: return age > 90;
    }
  };
  // The choice's number doubles as an index: Over30 is 1, Over60 is 2 and Over90 is 3, the same as
  // the column constants, so the search starts at the chosen column. All is 4 and starts at the
  // current column instead. The edges fall so that 29 is current, 30 and 59 are over30, 60 and 90
  // are over60, and 91 is over90. An age that listed() accepts always finds a column.
  const size_t first = choice_ == AgingChoice::All ? kCurrent : static_cast<size_t>(choice_);
  for (size_t b = first; b < kColumns; ++b) {
    if (fits(b)) return static_cast<int>(b);
  }
  return -1;
}

void AgingReport::row(ui::RowCells cells) const { ui::PutRow(rows_, kAgingColumns, std::move(cells)); }

void AgingReport::begin() {
  // The column names themselves go out as the first row, ahead of any printer bytes.
  row(kAgingColumns);
  pager_.open(head_.codes.page_long + head_.codes.pitch_compressed);
}

std::string AgingReport::heading(int page) const {
  // The choices count from 1 and the texts from 0, so Over60, which is 2, takes entry 1, "OVER
  // 60".
  const std::string title = std::string("INVENTORY AGING REPORT - ") + kChoiceTexts[static_cast<size_t>(choice_) - 1];
  return print::TitleLines(head_, kLineWidth, title, std::to_string(page)) + head_.codes.underline_on +
         kColumnHeading + head_.codes.underline_off + kLineEnd;
}

// The subtotal of the customer run that ends, when it listed two or more.
void AgingReport::endOfRun() {
  // Only listed tickets are counted here, so a customer with three tickets of which one is listed
  // gets no subtotal. The group figures are cleared either way, or they would run on into the next
  // customer.
  if (group_tickets_ >= 2) {
    row(ui::RowOf(kAgingColumns, {{"customer_code", "SUBTOTAL"},
                                  {"customer_name", previous_name_},
                                  {"pieces", std::to_string(group_pieces_)},
                                  {"total", ui::AmountText(group_total_)}}));
    ui::PrintLineBuilder line;
    line.textAt(kDetailColumn, kSubtotalMask.format({previous_name_, std::to_string(group_pieces_), group_total_}));
    pager_.line(line.bytes());
  }
  group_tickets_ = 0;
  group_pieces_ = 0;
  group_total_ = Decimal();
}

void AgingReport::ticket(const AgingTicket& t) {
  const int age = print::AgeDays(head_.date, t.drop_in_stamp);
  bool new_group = true;
  if (first_) {
    first_ = false;
  } else if (t.customer_name == previous_name_) {
    new_group = false;
  } else {
    // The subtotal comes before the page test, so it is printed under its own tickets and counts
    // toward filling that page. It also reads previous_name_, which must still hold the old
    // customer; the name is replaced at the end of this method, for unlisted tickets too.
    endOfRun();
    pager_.breakIfFull();
  }
  if (listed(age)) detail(t, new_group, age);
  previous_name_ = t.customer_name;
}

void AgingReport::detailRow(const AgingTicket& t, bool complete, int age, int age_column) const {
  row({t.customer_code, t.customer_name, t.department, t.ticket_number, complete ? t.location : "",
       std::to_string(t.pieces), ui::AmountText(t.total), t.operator_text, ui::IsoDate(t.drop_in_stamp),
       complete ? ui::IsoDate(t.complete_stamp) : "", std::to_string(age),
       age_column >= 0 ? kColumnNames[static_cast<size_t>(age_column)] : ""});
}

void AgingReport::detail(const AgingTicket& t, bool new_group, int age) {
  // A location of blanks alone means the ticket is still in process. Its location and completion
  // date are then left empty in the row and on the printed line, and it is counted under
  // in_process_.
  const bool complete = !text::TrimBlanks(t.location).empty();
  const int age_column = column(age);
  if (rows_) detailRow(t, complete, age, age_column);  // the cells only for a CSV device
  ui::PrintLineBuilder line;
  if (new_group) {
    line.textAt(kCodeColumn, print::CustomerCodeColumn(t.customer_code, print::TelephoneTest::kWholeCode))
        .textAt(kNameColumn, print::NameCodeColumn(t.customer_name));
  }
  ++group_tickets_;
  // The conditional yields the counter itself, not a copy, so exactly one of the two is raised.
  ++(complete ? complete_ : in_process_);
  line.textAt(kDetailColumn, kDetailMask.format({t.department, t.ticket_number,
                                                  complete ? frame::RightJustified(t.location, 6) : "",
                                                  std::to_string(t.pieces), t.total, t.operator_text, t.drop_in,
                                                  complete ? t.completed : ""}));
  if (age_column >= 0) {
    const size_t i = static_cast<size_t>(age_column);
    // Value, count and days are kept together per column, so that the closing block can print the
    // column's value, its number of tickets and its average age from the same set of tickets.
    bucket_value_[i] += t.total;
    ++bucket_count_[i];
    bucket_days_[i] += age;
    line.textAt(kAgeColumns[i], kAgeMasks[i].format({std::to_string(age)}));
  }
  group_total_ += t.total;
  group_pieces_ += t.pieces;
  ++aged_tickets_;
  aged_value_ += t.total;
  pager_.line(line.bytes());
  // Tested after each detail line, even in the middle of a customer. With the heading counted as
  // 5, the 45th single line brings the count to 50 and starts the next page, so a customer's
  // subtotal can land on the page after its tickets.
  pager_.breakIfFull();
}

// The last run's subtotal may fill the page: the rule then opens the next.
void AgingReport::end() {
  endOfRun();
  pager_.breakIfFull();
  totalsRow();
  // Sent without being counted, so the rule does not affect the test in close(). With 45 to 49
  // lines on the page, the rule stays at its foot and the closing lines go to a new page.
  pager_.send(std::string(kLineWidth, '=') + kLineEnd);
  pager_.close(closing());
}

Decimal AgingReport::averageAge() const {
  const int32_t counted = std::accumulate(bucket_count_.begin(), bucket_count_.end(), 0);
  // The int64_t start value makes the sum run in 64 bits; a plain 0 would add the days up as int.
  // Days are divided by tickets over all columns, so each ticket weighs the same: ages 10, 20 and
  // 100 average 130 / 3, about 43, and not the mean of the column averages.
  const int64_t days = std::accumulate(bucket_days_.begin(), bucket_days_.end(), int64_t{0});
  return Average(days, counted);
}

void AgingReport::totalsRow() const {
  std::vector<std::pair<std::string, std::string>> cells = {{"customer_code", ui::kTotalsLabel},
                                                            {"total", ui::AmountText(aged_value_)},
                                                            {"aged_tickets", std::to_string(aged_tickets_)},
                                                            {"in_process", std::to_string(in_process_)},
                                                            {"complete", std::to_string(complete_)},
                                                            {"average_days", DaysText(averageAge())}};
  for (size_t b = 0; b < kColumns; ++b) {
    const std::string name = kColumnNames[b];
    cells.emplace_back(name + "_tickets", std::to_string(bucket_count_[b]));
    cells.emplace_back(name + "_value", ui::AmountText(bucket_value_[b]));
    cells.emplace_back(name + "_average_days", DaysText(Average(bucket_days_[b], bucket_count_[b])));
  }
  row(ui::RowOf(kAgingColumns, cells));
}

std::string AgingReport::closing() const {
  // The three lists follow the column order, current first, because kColumnsMask takes its four
  // values by position.
  std::vector<MaskValue> averages, counts, bucket_values(bucket_value_.begin(), bucket_value_.end());
  for (size_t b = 0; b < kColumns; ++b) {
    averages.emplace_back(Average(bucket_days_[b], bucket_count_[b]));
    counts.emplace_back(Decimal(bucket_count_[b]));
  }
  ui::PrintLineBuilder average, value, tickets, stars;
  average.text(FormatWithMask("AVERAGE DAYS OLD          #######", {averageAge()}))
      .textAt(kAveragesColumn, FormatWithMask(kColumnsMask, averages));
  value.text(FormatWithMask("AGED INV. VALUE     $$########.##", {aged_value_}))
      .textAt(kValuesColumn, FormatWithMask("$$" + kColumnsMask, bucket_values));
  tickets
      .text(FormatWithMask("AGED TICKETS              #######         IN-PROCESS #######        COMPLETE #######",
                           {Decimal(aged_tickets_), Decimal(in_process_), Decimal(complete_)}))
      .textAt(kAveragesColumn, FormatWithMask(kColumnsMask, counts));
  stars.textAt(kStarsColumn, " *  *  *  *  *  *");
  // Five lines in all, the fourth blank; the form feed at the end pushes out the last page.
  return average.bytes() + kLineEnd + value.bytes() + kLineEnd + tickets.bytes() + kLineEnd + kLineEnd +
         stars.bytes() + kLineEnd + kFormFeed;
}

}  // namespace shop::agingrpt
