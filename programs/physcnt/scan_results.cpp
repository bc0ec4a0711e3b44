/*
 * Formats a scan table for the screen, for paper and as data rows, all from one field list, so the
 * three agree in content; screen and paper differ in their masks. ScanResultLine makes a single
 * screen line, while PrintScanResults runs the whole list with page breaks, totals and printer
 * codes. An entry in error keeps its number and its line but shows no department.
 */
#include "programs/physcnt/scan_results.h"

#include <cmath>

#include "ui/print_line.h"
#include "values/decimal_text.h"
#include "values/print_mask.h"

namespace shop::physcnt {
namespace {

constexpr const char* kScreenMask = "####: \\    \\    \\    \\   \\         \\    \\          \\ ";
constexpr const char* kPrintMask = "###: \\    \\   \\    \\   \\        \\   \\           \\";
constexpr int kWidth = 49;
constexpr int32_t kEntriesPerPage = 52;
constexpr size_t kTicketShown = 6;
constexpr const char* kTitle = "SCAN RESULTS";
constexpr const char* kColumns = "      Loctn   Ticket   Department   Error Scans";
using ui::kFormFeed;
using ui::kLineEnd;

// The fields of entry i's line, the number first.
ui::RowCells FieldsOf(int32_t i, const ScanEntry& entry, const DepartmentNameList& names) {
  return {std::to_string(i), entry.location, entry.ticket.substr(0, kTicketShown), ScanDepartment(entry, names),
          entry.error};
}

std::string Line(const ui::RowCells& fields, const char* mask) {
  // The number travels as text for the rows and is turned back into a numeric value for the #
  // field of the mask.
  return values::FormatWithMask(mask, {values::NumericValue(fields[0]), fields[1], fields[2], fields[3], fields[4]});
}

// The title at w / 2 - LEN / 2, a half column rounded up.
int TitleColumn() {
  // 24.5 less 6 is 18.5, so the title goes at column 19.
  return static_cast<int>(std::lround(kWidth / 2.0 - std::string_view(kTitle).size() / 2.0));
}

void Heading(const std::string& time_text, const std::string& date, const Sink& out) {
  ui::PrintLineBuilder top;
  top.text(time_text).textAt(TitleColumn(), kTitle).textAt(kWidth - 8, date);
  out(top.bytes() + kLineEnd);
  out(std::string(kColumns) + kLineEnd);
  out(std::string(kWidth, '=') + kLineEnd);
}

}  // namespace

const ui::RowCells kScanColumns = {"entry", "location", "ticket", "department", "error", "total_scans", "error_scans"};

std::string ScanDepartment(const ScanEntry& entry, const DepartmentNameList& names) {
  if (!entry.error.empty()) return {};
  // Code 3 gives names[4]; a code outside the list gives an empty text.
  return DepartmentText(names, values::NumericValue(DepartmentCode(entry)).toInt16());
}

std::string ScanResultLine(int32_t i, const ScanEntry& entry, const DepartmentNameList& names) {
  return Line(FieldsOf(i, entry, names), kScreenMask);
}

void PrintScanResults(const ScanTable& table, const std::string& time_text, const ReportIdentity& identity,
                      const Sink& out, const ui::RowSink& rows) {
  ui::PutRow(rows, kScanColumns, kScanColumns);
  out(identity.codes.pitch_report + identity.codes.page_long);
  Heading(time_text, identity.date, out);
  for (size_t n = 0; n < table.size(); ++n) {
    const auto i = static_cast<int32_t>(n + 1);
    const ui::RowCells fields = FieldsOf(i, table[n], identity.departments);
    ui::PutRow(rows, kScanColumns, fields);
    out(Line(fields, kPrintMask) + kLineEnd);
    // A break follows entries 52, 104 and so on, even when that entry is the last: a table of
    // exactly 52 puts its totals on a second page under a new heading.
    if (i % kEntriesPerPage != 0) continue;
    out(kFormFeed);
    Heading(time_text, identity.date, out);
  }
  // The total counts the entries in error too: 20 scans with 3 in error print 20 and 3.
  const std::string total = values::DecimalText(values::Decimal(static_cast<int64_t>(table.size())));
  const std::string errors = values::DecimalText(values::Decimal(ErrorCount(table)));
  ui::PutRow(rows, kScanColumns,
             ui::RowOf(kScanColumns, {{"entry", ui::kTotalsLabel}, {"total_scans", total}, {"error_scans", errors}}));
  out(std::string(kWidth, '=') + kLineEnd);
  out("TOTAL SCANS         " + total + kLineEnd);
  out("ERROR SCANS IGNORED " + errors + kLineEnd);
  out(identity.codes.pitch_normal + kFormFeed);
}

}  // namespace shop::physcnt
