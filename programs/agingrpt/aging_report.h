#pragma once
// The inventory aging report as printer bytes: the tickets in customer,
// department and ticket order, each listed ticket with its age in one of
// four day columns, a subtotal for a customer with two or more listed
// tickets, and the averages and totals at the end. Each piece gives its
// rows (ui/report_rows.h) before its bytes.
#include <array>
#include <cstdint>
#include <string>

#include "app/ticket_sort.h"
#include "ui/report_rows.h"
#include "values/decimal.h"

namespace shop::agingrpt {

// Paging: a new page once this many lines are on one (the heading counts 5).
inline constexpr int kPageFull = 50;
inline constexpr int kHeadingLines = 5;
// Before the closing lines, a new page when this many are on it.
inline constexpr int kClosingPageFull = 45;
inline constexpr int kLineWidth = 132;

// The four choices of the menu: over 30, over 60, over 90 days, all.
enum class AgingChoice { Over30 = 1, Over60, Over90, All };

using app::ReportHead;

// A ticket as the report takes it, its texts from the record.
struct AgingTicket {
  std::string customer_code;  // as read
  std::string customer_name;  // as stored
  std::string department;     // the department's name
  std::string ticket_number;
  std::string location;  // as stored; blank while in process
  int16_t pieces = 0;
  values::Decimal total;
  std::string operator_text;
  std::string drop_in_stamp;  // MMDDYY...
  std::string drop_in;        // MM/DD/YY
  std::string completed;      // MM/DD/YY
  std::string complete_stamp;  // MMDDYY...
};

// Days from a drop-in stamp (MMDDYY) to today (MM/DD/YY): months of 30 days,
// years of 365, both years windowed to four digits.
int AgeDays(const std::string& today, const std::string& drop_in_stamp);

// The rows' columns. A row per listed ticket: its age and the age column
// it is printed in (current, over30, over60, over90). A customer's subtotal
// is a row of its own where it is printed, after the customer's last
// ticket: "SUBTOTAL" under customer_code, the name, and the pieces and
// total. The totals row ("TOTAL") has the aged value under total, the
// average age under average_days, the three counts, and for each age
// column its tickets, value and average age; the averages are whole days
// as printed, the values to the cent.
extern const ui::RowCells kAgingColumns;

// The report, one piece at a time: begin, a call per ticket in sorted
// order (listed or not), end.
class AgingReport {
 public:
  AgingReport(ReportHead head, AgingChoice choice, ui::RowSink rows = {})
      : head_(std::move(head)), choice_(choice), rows_(std::move(rows)) {}

  std::string begin();
  std::string ticket(const AgingTicket& t);
  std::string end();

 private:
  static constexpr size_t kColumns = 4;

  bool listed(int age) const;
  int column(int age) const;
  std::string heading();
  std::string newPageIfFull(int full);
  std::string endOfRun();
  std::string detail(const AgingTicket& t, bool new_group, int age);
  std::string closing() const;
  void row(ui::RowCells cells) const;
  void detailRow(const AgingTicket& t, bool complete, int age, int column) const;
  void totalsRow() const;
  values::Decimal averageAge() const;

  ReportHead head_;
  AgingChoice choice_;
  ui::RowSink rows_;
  int page_ = 1;
  int lines_ = 0;
  bool first_ = true;
  std::string previous_name_;
  int group_tickets_ = 0;
  int32_t group_pieces_ = 0;
  values::Decimal group_total_;
  int32_t aged_tickets_ = 0;
  values::Decimal aged_value_;
  int32_t in_process_ = 0;
  int32_t complete_ = 0;
  std::array<values::Decimal, kColumns> bucket_value_{};
  std::array<int32_t, kColumns> bucket_count_{};
  std::array<int64_t, kColumns> bucket_days_{};
};

}  // namespace shop::agingrpt
