#pragma once
// The inventory aging report as printer bytes: the tickets in customer,
// department and ticket order, each listed ticket with its age in one of
// four day columns, a subtotal for a customer with two or more listed
// tickets, and the averages and totals at the end, on the page engine
// (print/report_page.h). Each piece gives its rows (ui/report_rows.h)
// before its bytes.
#include <array>
#include <cstdint>
#include <string>

#include "print/report_page.h"
#include "ui/report_rows.h"
#include "values/decimal.h"

namespace shop::agingrpt {

// Paging: a new page once 50 lines are on one, after a customer run and a
// detail line (the heading counts 5); the closing lines start a new page
// when 45 are on it.
inline constexpr print::Paging kAgingPaging{50, 5, false, 45};
inline constexpr int kLineWidth = 132;

// The four choices of the menu: over 30, over 60, over 90 days, all.
enum class AgingChoice { Over30 = 1, Over60, Over90, All };

using print::ReportHead;

// A ticket as the report takes it, its texts from the record.
struct AgingTicket {
  std::string customer_code;  // as read
  std::string customer_name;  // as stored
  std::string department;     // the department's name
  std::string ticket_number;
  std::string location;  // as stored; blank while in process
  int32_t pieces = 0;
  values::Decimal total;
  std::string operator_text;
  std::string drop_in_stamp;  // MMDDYY...
  std::string drop_in;        // MM/DD/YY
  std::string completed;      // MM/DD/YY
  std::string complete_stamp;  // MMDDYY...
};

// The rows' columns. A row per listed ticket: its age and the age column
// it is printed in (current, over30, over60, over90). A customer's subtotal
// is a row of its own where it is printed, after the customer's last
// ticket: "SUBTOTAL" under customer_code, the name, and the pieces and
// total. The totals row ("TOTAL") has the aged value under total, the
// average age under average_days, the three counts, and for each age
// column its tickets, value and average age; the averages are whole days
// as printed, the values to the cent.
extern const ui::RowCells kAgingColumns;

// The report, one piece at a time to out: begin, a call per ticket in
// sorted order (listed or not), end.
class AgingReport {
 public:
  AgingReport(ReportHead head, AgingChoice choice, print::ReportSink out, ui::RowSink rows = {});

  void begin();
  void ticket(const AgingTicket& t);
  void end();

 private:
  static constexpr size_t kColumns = 4;

  bool listed(int age) const;
  int column(int age) const;
  std::string heading(int page) const;
  void endOfRun();
  void detail(const AgingTicket& t, bool new_group, int age);
  std::string closing() const;
  void row(ui::RowCells cells) const;
  void detailRow(const AgingTicket& t, bool complete, int age, int column) const;
  void totalsRow() const;
  values::Decimal averageAge() const;

  ReportHead head_;
  AgingChoice choice_;
  ui::RowSink rows_;
  print::ReportPager pager_;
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
