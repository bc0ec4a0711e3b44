#include "programs/agingrpt/report_run.h"

#include <vector>

#include "app/param_record.h"
#include "app/setup_files.h"
#include "app/ticket_record.h"
#include "app/ticket_sort.h"
#include "frame/dates.h"
#include "storage/external_sort.h"
#include "storage/keyed_access.h"
#include "ui/printer.h"
#include "ui/report_rows.h"
#include "ui/screen.h"

namespace shop::agingrpt {
namespace {

constexpr int16_t kSortFile = 3;
const char* const kAgingKeys = "19\\10\\A\\A\\29\\2\\A\\I\\13\\6\\A\\A\\0\\N\\R\\1\\2\\I\\E\\1\\0";

std::string Formatted(Program& p, std::string date) {
  frame::FormatDate(p, date);
  return p.dates.FormattedDate;
}

AgingTicket AgingTicketOf(Program& p) {
  const frame::TicketRecordVars& t = p.records.TicketRecord;
  return {t.customer_code,
          t.customer_name,
          app::DepartmentName(p, t.department),
          t.ticket_number,
          t.location,
          t.pieces,
          t.amount_1 + t.amount_4,
          app::OperatorText(p, t.operator_number),
          t.drop_in_stamp,
          Formatted(p, t.drop_in_stamp),
          Formatted(p, t.complete_stamp),
          t.complete_stamp};
}

// The report's bytes to the print job, its rows to csv; false when a
// ticket could not be read.
bool PrintLines(Program& p, AgingChoice choice, const std::vector<int16_t>& sorted, int32_t count,
                ui::CsvReport& csv) {
  app::ReportOutput out(p);
  AgingReport report(app::ReportHeadOf(p), choice, out.sink(), csv.sink());
  report.begin();
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
    if (!app::ReadSortedTicket(p, sorted, i)) return false;
    report.ticket(AgingTicketOf(p));
  }
  report.end();
  return true;
}

// The rows are written only for a whole report.
void PrintReport(Program& p, AgingChoice choice, const std::vector<int16_t>& sorted, int32_t count) {
  ui::ShowMessageBar(p, " Printing Aging Report ");
  ui::CsvReport csv(p);
  if (PrintLines(p, choice, sorted, count, csv)) csv.finish();
}

bool OpenReportFiles(Program& p, const std::string& sorted_file, std::vector<int16_t>& sorted) {
  if (!app::OpenTicketFileForReport(p)) return false;
  if (!storage::OpenRandomFile(p, kSortFile, sorted_file, 2) || !app::ReadSortedRecordNumbers(p, kSortFile, sorted)) {
    ui::ShowErrorWaitEsc(p, "File " + sorted_file + " Cannot Be Read");
    return false;
  }
  return app::LoadTicketReportTables(p);
}

}  // namespace

std::string SortedFile(Program& p) { return app::TicketFileDrive(p) + "Tm1LR1." + app::StationDigits(p); }

void RunAgingReport(Program& p, AgingChoice choice) {
  const std::string sorted_file = SortedFile(p);
  if (!app::HandTicketFileToSort(p)) return;
  ui::ShowMessageBar(p, "Sorting ...Please Stand By");
  int32_t count = 0;
  const bool done = app::SortTickets(p, sorted_file, kAgingKeys, count) == storage::kSortDone;
  std::vector<int16_t> sorted;
  if (!done || count < 1) {
    ui::ShowMessageBar(p, " Error Sorting File");
    ui::WaitForEsc(p);
  } else if (OpenReportFiles(p, sorted_file, sorted)) {
    PrintReport(p, choice, sorted, count);
  }
  app::CloseTicketFileAfterReport(p);
  storage::CloseRandomFile(p, kSortFile);
  app::RemoveSortOutput(p, sorted_file);
}

}  // namespace shop::agingrpt
