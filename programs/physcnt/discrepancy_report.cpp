/*
 * Prints a line for each counted ticket the feed delivers, comparing the counted location with the
 * filed one, and closes with three totals. FieldsOf decides the status and raises the matching
 * count, and its cells serve both the CSV row and the printed line. If the feed fails, the report
 * stops without totals.
 */
#include "programs/physcnt/discrepancy_report.h"

#include "frame/record_codec.h"
#include "platform/text.h"
#include "values/decimal_text.h"
#include "values/print_mask.h"

namespace shop::physcnt {
namespace {

using values::Decimal;
using values::NumericValue;

// Six text fields, in the order of the cells FieldsOf returns. The status field is 11 characters
// wide, exactly the length of "NOT ON FILE" and "*DISCREPANT".
constexpr const char* kLineMask =
    "\\            \\       \\    \\             \\    \\    |  \\         \\    \\    \\     \\         \\";

// Each ticket raises exactly one of these, so their sum is the number of tickets listed.
struct Counts {
  int found_ok = 0;
  int not_on_file = 0;
  int discrepant = 0;
};

// The fields of a counted ticket's line, counted in counts.
ui::RowCells FieldsOf(const ReportIdentity& id, const CountedTicket& item, Counts& counts) {
  const PhysicalRecord& c = item.counted;
  const std::string ticket = frame::RightJustified(c.ticket, 6);
  // Without a filed ticket the department can come only from the counted record, where it is text
  // and has to be converted.
  if (item.filed == nullptr) {
    ++counts.not_on_file;
    const int code = NumericValue(c.department).toInt16();
    return {DepartmentText(id.departments, code), ticket, c.location, "NOT ON FILE", "", ""};
  }
  const frame::TicketRecordVars& t = *item.filed;
  const bool agree = LocationsAgree(c.location, t.location);
  ++(agree ? counts.found_ok : counts.discrepant);
  return {DepartmentText(id.departments, t.department), ticket, c.location, agree ? "OK" : "*DISCREPANT",
          text::TrimBlanks(t.location), t.customer_name};
}

std::string CountText(int n) { return values::DecimalText(Decimal(n)); }

}  // namespace

const ui::RowCells kDiscrepancyColumns = {"department", "ticket",   "counted_location", "status",    "filed_location",
                                          "customer",   "found_ok", "not_on_file",      "discrepant"};

const PageLayout kDiscrepancyPage{
    90, "INVENTORY DISCREPANCY REPORT",
    "Department     Physical Ticket#    Physical Loctn |  File Status  Loctn Filed  Customer   "};

// The counted side picks the comparison: "012" agrees with "12" by value, while "A12" against "12"
// is compared as text and differs. A counted "0" is not above 0, so it does not agree with "00".
bool LocationsAgree(const std::string& counted, const std::string& filed) {
  const Decimal counted_value = NumericValue(counted);
  if (counted_value > Decimal(0)) return counted_value == NumericValue(filed);
  return text::TrimBlanks(counted) == text::TrimBlanks(filed);
}

void PrintDiscrepancyReport(const ReportIdentity& identity, const CountedTickets& next, const Sink& out,
                            const ui::RowSink& rows) {
  const auto row = [&](ui::RowCells cells) {
    // Ticket rows have six cells and are padded with empty ones to the nine columns of the header
    // row.
    cells.resize(kDiscrepancyColumns.size());
    if (rows) rows(cells);
  };
  row(kDiscrepancyColumns);
  PagedReport report(kDiscrepancyPage, identity, out);
  report.begin();
  Counts counts;
  const bool fed = report.feed(next, [&](const CountedTicket& item) {
    const ui::RowCells fields = FieldsOf(identity, item, counts);
    row(fields);
    report.line(values::FormatWithMask(kLineMask, {fields.begin(), fields.end()}));
  });
  if (!fed) return;
  // The five blanks after the label place the counts under the last three columns.
  row({ui::kTotalsLabel, "", "", "", "", "", std::to_string(counts.found_ok), std::to_string(counts.not_on_file),
       std::to_string(counts.discrepant)});
  report.end({"TOTAL FOUND OK             " + CountText(counts.found_ok),
              "TOTAL NOT ON FILE          " + CountText(counts.not_on_file),
              "TOTAL DISCREPANT LOCATIONS " + CountText(counts.discrepant)});
}

}  // namespace shop::physcnt
