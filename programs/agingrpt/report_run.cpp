#include "programs/agingrpt/report_run.h"

#include "app/param_record.h"
#include "app/setup_files.h"
#include "app/ticket_record.h"
#include "app/ticket_sort.h"
#include "frame/dates.h"
#include "storage/keyed_access.h"
#include "ui/printer.h"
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
          Formatted(p, t.complete_stamp)};
}

void PrintReport(Program& p, AgingChoice choice, int32_t sorted) {
  ui::ShowMessageBar(p, " Printing Aging Report ");
  AgingReport report(app::ReportHeadOf(p), choice);
  ui::PrintText(p, report.begin());
  for (int32_t i = 1; i <= sorted; ++i) {
    const int16_t record = app::SortedRecordNumber(p, kSortFile, i);
    if (record < 1 || !app::ReadTicket(p, record)) {
      ui::ShowErrorWaitEsc(p, "Ticket Record " + std::to_string(record) + " Cannot Be Read");
      return;
    }
    ui::PrintText(p, report.ticket(AgingTicketOf(p)));
  }
  ui::PrintText(p, report.end());
}

bool OpenReportFiles(Program& p, const std::string& sorted_file) {
  if (!app::OpenTicketFileForReport(p)) return false;
  if (!storage::OpenRandomFile(p, kSortFile, sorted_file, 2)) {
    ui::ShowErrorWaitEsc(p, "File " + sorted_file + " Cannot Be Opened");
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
  int16_t status = 0;
  const int32_t sorted = app::SortTickets(p, sorted_file, kAgingKeys, status);
  if (sorted < 1) {
    ui::ShowMessageBar(p, " Error Sorting File");
    ui::WaitForEsc(p);
  } else if (OpenReportFiles(p, sorted_file)) {
    PrintReport(p, choice, sorted);
  }
  app::CloseTicketFileAfterReport(p);
  storage::CloseRandomFile(p, kSortFile);
  app::RemoveSortOutput(p, sorted_file);
}

}  // namespace shop::agingrpt
