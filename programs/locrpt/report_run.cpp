#include "programs/locrpt/report_run.h"

#include <tuple>
#include <vector>

#include "app/param_record.h"
#include "app/setup_files.h"
#include "app/ticket_record.h"
#include "app/ticket_sort.h"
#include "frame/dates.h"
#include "frame/file_params.h"
#include "programs/locrpt/location_report.h"
#include "storage/keyed_access.h"
#include "ui/printer.h"
#include "ui/report_rows.h"
#include "ui/screen.h"
#include "ui/video.h"
#include "values/decimal_text.h"

namespace shop::locrpt {
namespace {

constexpr int16_t kLocationFile = 1;
constexpr int16_t kTicketOrderFile = 3;
constexpr int16_t kSortRow = 8;
constexpr int16_t kSecondSortRow = 10;
constexpr int16_t kSortColumn = 23;

const char* const kLocationKeys = "67\\6\\A\\A\\29\\2\\A\\I\\13\\6\\A\\A\\0\\N\\R\\1\\2\\I\\E\\01\\0";
const char* const kTicketKeys = "13\\6\\A\\A\\0\\N\\R\\1\\2\\I\\E\\1\\0";

// Runs one sort with its line on the screen; the count, or 0 after the error
// bar and an Esc.
int32_t SortShown(Program& p, int16_t row, const std::string& label, const std::string& output, const char* keys,
                  const std::string& error) {
  ui::PrintAt(p, row, kSortColumn, label);
  int16_t status = 0;
  const int32_t sorted = app::SortTickets(p, output, keys, status);
  if (sorted < 1) {
    ui::ShowMessageBar(p, values::DecimalText(values::Decimal(status)) + error);
    ui::WaitForEsc(p);
    return 0;
  }
  ui::PrintAt(p, row, static_cast<int16_t>(kSortColumn + label.size()), "Finished");
  return sorted;
}

std::string Formatted(Program& p, std::string date) {
  frame::FormatDate(p, date);
  return p.dates.FormattedDate;
}

LocationSide LocationSideOf(Program& p) {
  const frame::TicketRecordVars& t = p.records.TicketRecord;
  const bool completed = !values::NumericValue(t.complete_stamp).isZero();
  return {t.location,
          app::DepartmentName(p, t.department),
          t.ticket_number,
          t.customer_name,
          Formatted(p, t.drop_in_stamp),
          app::OperatorText(p, t.operator_number),
          completed ? Formatted(p, t.complete_stamp) : "",
          t.pieces,
          t.amount_1 + t.amount_4,
          t.drop_in_stamp,
          completed ? t.complete_stamp : ""};
}

TicketSide TicketSideOf(const Program& p) {
  const frame::TicketRecordVars& t = p.records.TicketRecord;
  return {t.ticket_number, t.customer_name, t.location};
}

// The tickets' record numbers in location and in ticket order.
struct SortedOrders {
  std::vector<int16_t> by_location, by_ticket;
};

// The report's bytes to the print job, its rows to csv; false when a
// ticket could not be read.
bool PrintLines(Program& p, const SortedOrders& orders, int32_t lines, ui::CsvReport& csv) {
  app::ReportOutput out(p);
  LocationReport report(app::ReportHeadOf(p), out.sink(), csv.sink());
  report.begin();
  for (size_t i = 0; i < static_cast<size_t>(lines); ++i) {
    if (!app::ReadSortedTicket(p, orders.by_location, i)) return false;
    const LocationSide left = LocationSideOf(p);
    if (!app::ReadSortedTicket(p, orders.by_ticket, i)) return false;
    report.line(left, TicketSideOf(p));
  }
  report.end();
  return true;
}

// The rows are written only for a whole report.
void PrintReport(Program& p, const SortedOrders& orders, int32_t lines) {
  ui::ShowMessageBar(p, " Printing Inventory Report ");
  ui::CsvReport csv(p);
  if (PrintLines(p, orders, lines, csv)) csv.finish();
}

bool OpenReportFiles(Program& p, const std::string& location_file, const std::string& ticket_file, SortedOrders& orders) {
  if (!app::OpenTicketFileForReport(p)) return false;
  for (const auto& [n, name, numbers] : {std::tuple{kLocationFile, location_file, &orders.by_location},
                                         std::tuple{kTicketOrderFile, ticket_file, &orders.by_ticket}}) {
    if (!storage::OpenRandomFile(p, n, name, 2) || !app::ReadSortedRecordNumbers(p, n, *numbers)) {
      ui::ShowErrorWaitEsc(p, "File " + name + " Cannot Be Read");
      return false;
    }
  }
  return app::LoadTicketReportTables(p);
}

void CloseReportFiles(Program& p, const std::string& location_file, const std::string& ticket_file) {
  app::CloseTicketFileAfterReport(p);
  storage::CloseRandomFile(p, kLocationFile);
  storage::CloseRandomFile(p, kTicketOrderFile);
  app::RemoveSortOutput(p, location_file);
  app::RemoveSortOutput(p, ticket_file);
}

}  // namespace

std::string LocationOrderFile(Program& p) { return app::TicketFileDrive(p) + "Tm1LR1." + app::StationDigits(p); }
std::string TicketOrderFile(Program& p) { return app::TicketFileDrive(p) + "Tm2LR1." + app::StationDigits(p); }

void RunLocationReport(Program& p) {
  const std::string location_file = LocationOrderFile(p), ticket_file = TicketOrderFile(p);
  if (!app::HandTicketFileToSort(p)) return;
  ui::SetColour(p, ui::kColourFrame);
  ui::ShowMessageBar(p, "Sorting ...Please Stand By");
  if (SortShown(p, kSortRow, "Sorting On Location Code...", location_file, kLocationKeys,
                " Error Sorting By Rack ") == 0)
    return;
  const int32_t lines = SortShown(p, kSecondSortRow, "Sorting On Ticket #....", ticket_file, kTicketKeys,
                                  " Error Sorting By Tickets ");
  if (lines == 0) return;
  SortedOrders orders;
  if (OpenReportFiles(p, location_file, ticket_file, orders)) PrintReport(p, orders, lines);
  CloseReportFiles(p, location_file, ticket_file);
}

}  // namespace shop::locrpt
