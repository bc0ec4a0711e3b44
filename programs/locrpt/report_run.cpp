#include "programs/locrpt/report_run.h"

#include <algorithm>
#include <array>
#include <string_view>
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
constexpr int16_t kSortRow = 8;
constexpr int16_t kSecondSortRow = 10;
constexpr int16_t kSortColumn = 23;

const char* const kLocationKeys = "67\\6\\A\\A\\29\\2\\A\\I\\13\\6\\A\\A\\0\\N\\R\\1\\2\\I\\E\\01\\0";
const std::string kTicketOrderLabel = "Sorting On Ticket #....";

void ShowFinished(Program& p, int16_t row, const std::string& label) {
  ui::PrintAt(p, row, static_cast<int16_t>(kSortColumn + label.size()), "Finished");
  ui::ShowScreen(p);
}

// Runs one sort with its line on the screen; the count, or 0 after the error
// bar and an Esc.
int32_t SortShown(Program& p, int16_t row, const std::string& label, const std::string& output, const char* keys,
                  const std::string& error) {
  ui::PrintAt(p, row, kSortColumn, label);
  ui::ShowScreen(p);
  int32_t sorted = 0;
  const int16_t status = app::SortTickets(p, output, keys, sorted);
  if (sorted < 1) {
    ui::ShowMessageBar(p, values::DecimalText(values::Decimal(status)) + error);
    ui::WaitForEsc(p);
    return 0;
  }
  ShowFinished(p, row, label);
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


// A text of a record field of at most N characters, kept without a heap
// block: the ticket order holds one set of these a ticket.
template <size_t N>
class FieldText {
 public:
  explicit FieldText(const std::string& text) : size_(static_cast<uint8_t>(std::min(text.size(), N))) {
    std::copy_n(text.begin(), size_, chars_.begin());
  }
  std::string text() const { return std::string(chars_.data(), size_); }
  std::string_view view() const { return std::string_view(chars_.data(), size_); }

 private:
  std::array<char, N> chars_{};
  uint8_t size_;
};

// The ticket-order side of a ticket, as the record holds its fields.
struct TicketOrderEntry {
  FieldText<6> ticket_number;
  FieldText<10> customer_name;
  FieldText<6> location;
  TicketSide side() const { return {ticket_number.text(), customer_name.text(), location.text()}; }
};

// The tickets of one state of the ticket file: the location sort's record
// numbers, and the ticket-order side of the same tickets.
struct SortedOrders {
  std::vector<int16_t> by_location;
  std::vector<TicketOrderEntry> by_ticket;
};

// The ticket-order side of every ticket of the location order, the file read
// once in record order: its few fields kept, ordered as a sort on the
// stored ticket number orders them (its bytes, then the record number).
bool OrderByTicket(Program& p, SortedOrders& orders) {
  std::vector<int16_t> records = orders.by_location;
  std::sort(records.begin(), records.end());
  orders.by_ticket.clear();
  orders.by_ticket.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    if (!app::ReadSortedTicket(p, records, i)) return false;
    const frame::TicketRecordVars& t = p.records.TicketRecord;
    orders.by_ticket.push_back(
        {FieldText<6>(t.ticket_number), FieldText<10>(t.customer_name), FieldText<6>(t.location)});
  }
  std::stable_sort(orders.by_ticket.begin(), orders.by_ticket.end(),
                   [](const TicketOrderEntry& a, const TicketOrderEntry& b) {
                     return a.ticket_number.view() < b.ticket_number.view();
                   });
  return true;
}

// The report's bytes to the print job, its rows to csv; false when a
// ticket could not be read.
bool PrintLines(Program& p, const SortedOrders& orders, ui::CsvReport& csv) {
  app::ReportOutput out(p);
  LocationReport report(app::ReportHeadOf(p), out.sink(), csv.sink());
  report.begin();
  for (size_t i = 0; i < orders.by_location.size(); ++i) {
    if (!app::ReadSortedTicket(p, orders.by_location, i)) return false;
    report.line(LocationSideOf(p), orders.by_ticket[i].side());
  }
  report.end();
  return true;
}

// The rows are written only for a whole report.
void PrintReport(Program& p, const SortedOrders& orders) {
  ui::ShowMessageBar(p, " Printing Inventory Report ");
  ui::CsvReport csv(p);
  if (PrintLines(p, orders, csv)) csv.finish();
}

bool OpenReportFiles(Program& p, const std::string& location_file, SortedOrders& orders) {
  if (!app::OpenTicketFileForReport(p)) return false;
  if (!storage::OpenRandomFile(p, kLocationFile, location_file, 2) ||
      !app::ReadSortedRecordNumbers(p, kLocationFile, orders.by_location)) {
    ui::ShowErrorWaitEsc(p, "File " + location_file + " Cannot Be Read");
    return false;
  }
  return app::LoadTicketReportTables(p);
}

// The ticket order with its line on the screen; false after a ticket that
// cannot be read.
bool OrderShown(Program& p, SortedOrders& orders) {
  ui::PrintAt(p, kSecondSortRow, kSortColumn, kTicketOrderLabel);
  ui::ShowScreen(p);
  if (!OrderByTicket(p, orders)) return false;
  ShowFinished(p, kSecondSortRow, kTicketOrderLabel);
  return true;
}

void CloseReportFiles(Program& p, const std::string& location_file) {
  app::CloseTicketFileAfterReport(p);
  storage::CloseRandomFile(p, kLocationFile);
  app::RemoveSortOutput(p, location_file);
}

}  // namespace

std::string LocationOrderFile(Program& p) { return app::TicketFileDrive(p) + "Tm1LR1." + app::StationDigits(p); }

void RunLocationReport(Program& p) {
  const std::string location_file = LocationOrderFile(p);
  if (!app::HandTicketFileToSort(p)) return;
  ui::SetColour(p, ui::kColourFrame);
  ui::ShowMessageBar(p, "Sorting ...Please Stand By");
  if (SortShown(p, kSortRow, "Sorting On Location Code...", location_file, kLocationKeys,
                " Error Sorting By Rack ") == 0)
    return;
  SortedOrders orders;
  if (OpenReportFiles(p, location_file, orders) && OrderShown(p, orders)) PrintReport(p, orders);
  CloseReportFiles(p, location_file);
}

}  // namespace shop::locrpt
