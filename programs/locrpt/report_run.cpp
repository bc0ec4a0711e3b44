#include "programs/locrpt/report_run.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "app/param_record.h"
#include "app/record_io.h"
#include "app/setup_files.h"
#include "app/ticket_record.h"
#include "app/ticket_sort.h"
#include "frame/dates.h"
#include "print/kept_fields.h"
#include "programs/locrpt/location_report.h"
#include "storage/keyed_access.h"
#include "ui/printer.h"
#include "ui/report_rows.h"
#include "ui/screen.h"
#include "ui/video.h"
#include "values/decimal_text.h"

namespace shop::locrpt {
namespace {

constexpr int16_t kSortRow = 8;
constexpr int16_t kSecondSortRow = 10;
constexpr int16_t kSortColumn = 23;
constexpr int16_t kOnHand = 1;  // record_status of a ticket the report lists

const std::string kLocationOrderLabel = "Sorting On Location Code...";
const std::string kTicketOrderLabel = "Sorting On Ticket #....";

void ShowStep(Program& p, int16_t row, const std::string& label) {
  ui::PrintAt(p, row, kSortColumn, label);
  ui::ShowScreen(p);
}

void ShowFinished(Program& p, int16_t row, const std::string& label) {
  ui::PrintAt(p, row, static_cast<int16_t>(kSortColumn + label.size()), "Finished");
  ui::ShowScreen(p);
}

// FormatDate leaves its result in p.dates, where the next call replaces it, so the text is
// returned as a copy.
std::string Formatted(Program& p, std::string date) {
  frame::FormatDate(p, date);
  return p.dates.FormattedDate;
}

using print::FieldText;
using print::StoredAmount;

// What either side of the report prints of a ticket, as the one pass over
// the ticket file read it.
struct ReportTicket {
  int32_t pieces;
  int16_t department;
  int16_t operator_number;
  FieldText<6> location;
  FieldText<6> ticket_number;
  FieldText<10> customer_name;
  FieldText<10> drop_in_stamp;
  FieldText<10> complete_stamp;
  StoredAmount amount_1;
  StoredAmount amount_4;
};
static_assert(sizeof(ReportTicket) <= 60, "a ticket of the report stays small");

ReportTicket ReportTicketOf(const app::TicketFields& t) {
  using app::TicketText;
  return {t.pieces(),
          t.number(app::TicketNumber::Department),
          t.number(app::TicketNumber::OperatorNumber),
          FieldText<6>(t.stored(TicketText::Location)),
          FieldText<6>(t.stored(TicketText::TicketNumber)),
          FieldText<10>(t.stored(TicketText::CustomerName)),
          FieldText<10>(t.stored(TicketText::DropInStamp)),
          FieldText<10>(t.stored(TicketText::CompleteStamp)),
          StoredAmount(t.storedAmount(app::TicketAmount::Amount1)),
          StoredAmount(t.storedAmount(app::TicketAmount::Amount4))};
}

// The tickets on hand in file order, and the two orders of them (positions
// in tickets).
struct ReportTickets {
  std::vector<ReportTicket> tickets;
  std::vector<uint32_t> by_location;
  std::vector<uint32_t> by_ticket;
};

// The tickets on hand, the ticket file read once; the file is closed after.
// False after the message that names the file that cannot be read.
bool ReadTickets(Program& p, ReportTickets& r) {
  uint64_t held = 0;  // the records on file, a last one cut short included
  static_cast<void>(app::RecordPastEnd(p, p.records.TicketFileNumber, 1, &held));
  r.tickets.reserve(static_cast<size_t>(std::min<uint64_t>(held, storage::kMaxRecordNumber)));
  const bool read = app::ReadEveryTicket(p, [&r](std::span<const uint8_t> bytes) {
    const app::TicketFields t(bytes);
    if (t.number(app::TicketNumber::RecordStatus) == kOnHand) r.tickets.push_back(ReportTicketOf(t));
  });
  const std::string name = storage::RandomFileAt(p, p.records.TicketFileNumber)->file->name();
  app::CloseTicketFileAfterReport(p);
  if (!read) ui::ShowErrorWaitEsc(p, "File " + name + " Cannot Be Read");
  return read;
}

// A ticket's sort keys as bytes in one piece (compared as the texts' bytes
// are), beside its position in file order; equal keys keep file order.
template <size_t N>
struct SortEntry {
  std::array<char, N> key;
  uint32_t position;
  bool operator<(const SortEntry& other) const {
    if (const int order = std::memcmp(key.data(), other.key.data(), N); order != 0) return order < 0;
    return position < other.position;
  }
};

// The positions of tickets in the order of their keys (each entry's key
// filled by fill); sorting the keys themselves keeps the sort's reads in
// sequence.
template <size_t N, class Fill>
std::vector<uint32_t> Ordered(const std::vector<ReportTicket>& tickets, Fill fill) {
  std::vector<SortEntry<N>> entries(tickets.size());
  for (uint32_t i = 0; i < entries.size(); ++i) {
    fill(tickets[i], entries[i].key.data());
    entries[i].position = i;
  }
  std::sort(entries.begin(), entries.end());
  std::vector<uint32_t> order(entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = entries[i].position;
  return order;
}

// Location as stored (its bytes), then department, then the stored ticket
// number.
constexpr size_t kLocationKey = 6 + 2 + 6;  // location, department, ticket
void FillLocationKey(const ReportTicket& t, char* key) {
  const auto department = static_cast<uint16_t>(static_cast<uint16_t>(t.department) ^ 0x8000u);  // in signed order
  key = std::ranges::copy(t.location.view(), key).out;
  *key++ = static_cast<char>(department >> 8);
  *key++ = static_cast<char>(department & 0xFF);
  std::ranges::copy(t.ticket_number.view(), key);
}

constexpr size_t kTicketKey = 6;
void FillTicketKey(const ReportTicket& t, char* key) { std::ranges::copy(t.ticket_number.view(), key); }

// The location order with its line on the screen, the tickets read for it;
// false after the error bar (no ticket on hand) or the read error, and an
// Esc.
bool LocationOrderShown(Program& p, ReportTickets& r) {
  ShowStep(p, kSortRow, kLocationOrderLabel);
  if (!ReadTickets(p, r)) return false;
  if (r.tickets.empty()) {
    ui::ShowMessageBar(p, values::DecimalText(values::Decimal(0)) + " Error Sorting By Rack ");
    ui::WaitForEsc(p);
    return false;
  }
  r.by_location = Ordered<kLocationKey>(r.tickets, FillLocationKey);
  ShowFinished(p, kSortRow, kLocationOrderLabel);
  return true;
}

void TicketOrderShown(Program& p, ReportTickets& r) {
  ShowStep(p, kSecondSortRow, kTicketOrderLabel);
  r.by_ticket = Ordered<kTicketKey>(r.tickets, FillTicketKey);
  ShowFinished(p, kSecondSortRow, kTicketOrderLabel);
}

LocationSide LocationSideOf(Program& p, const ReportTicket& t) {
  const std::string drop_in = t.drop_in_stamp.text();
  const std::string complete = t.complete_stamp.text();
  const bool completed = !values::NumericValue(complete).isZero();
  return {t.location.text(),
          app::DepartmentName(p, t.department),
          t.ticket_number.text(),
          t.customer_name.text(),
          Formatted(p, drop_in),
          app::OperatorText(p, t.operator_number),
          completed ? Formatted(p, complete) : "",
          t.pieces,
          t.amount_1.value() + t.amount_4.value(),
          drop_in,
          completed ? complete : ""};
}

TicketSide TicketSideOf(const ReportTicket& t) {
  return {t.ticket_number.text(), t.customer_name.text(), t.location.text()};
}

// The report's bytes to the print job, its rows to csv (written only for a
// whole report).
void PrintReport(Program& p, const ReportTickets& r) {
  ui::ShowMessageBar(p, " Printing Inventory Report ");
  ui::CsvReport csv(p);
  app::ReportOutput out(p);
  LocationReport report(app::ReportHeadOf(p), out.sink(), csv.sink());
  report.begin();
  for (size_t i = 0; i < r.by_location.size(); ++i) {
    if (const size_t ahead = i + print::kReadAhead; ahead < r.by_location.size()) {
      print::ReadAhead(r.tickets[r.by_location[ahead]]);
      print::ReadAhead(r.tickets[r.by_ticket[ahead]]);
    }
    report.line(LocationSideOf(p, r.tickets[r.by_location[i]]), TicketSideOf(r.tickets[r.by_ticket[i]]));
  }
  report.end();
  out.flush();
  csv.finish();
}

}  // namespace

void RunLocationReport(Program& p) {
  app::RequireReportOperatorList(p);
  if (!app::OpenTicketFileForReport(p)) return;
  ui::SetColour(p, ui::kColourFrame);
  ui::ShowMessageBar(p, "Sorting ...Please Stand By");
  ReportTickets tickets;
  if (!LocationOrderShown(p, tickets) || !app::LoadTicketReportTables(p)) return;
  TicketOrderShown(p, tickets);
  PrintReport(p, tickets);
}

}  // namespace shop::locrpt
