/*
 * Sorts the ticket file into a work file of record numbers, then prints the tickets in that order.
 * To avoid a file access per ticket, one pass first copies the needed fields of each record into
 * memory, and the sorted numbers index that copy; a number it does not cover is read from the
 * file. Both routes end in the same AgingTicket, which goes to the report along with the sinks for
 * bytes and rows. RunAgingReport holds the order together: sort, open, print, then close and
 * remove the work file.
 */
#include "programs/agingrpt/report_run.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "app/param_record.h"
#include "app/record_io.h"
#include "app/setup_files.h"
#include "app/ticket_record.h"
#include "app/ticket_sort.h"
#include "frame/dates.h"
#include "print/kept_fields.h"
#include "storage/external_sort.h"
#include "storage/keyed_access.h"
#include "ui/printer.h"
#include "ui/report_rows.h"
#include "ui/screen.h"

namespace shop::agingrpt {
namespace {

constexpr int16_t kSortFile = 3;
const char* const kAgingKeys = "19\\10\\A\\A\\29\\2\\A\\I\\13\\6\\A\\A\\0\\N\\R\\1\\2\\I\\E\\1\\0";

// FormatDate leaves its result in a field shared through p, so it is copied out before the next
// date overwrites it.
std::string Formatted(Program& p, std::string date) {
  frame::FormatDate(p, date);
  return p.dates.FormattedDate;
}

// What the report prints of a ticket, as the one pass over the ticket file
// read it.
struct KeptTicket {
  // KeptTicketOf fills these members by position, so a change of order here must be made there as
  // well.
  int32_t pieces;
  int16_t department;
  int16_t operator_number;
  print::ShortText<10> customer_code;  // as read: trimmed when a telephone code
  print::FieldText<10> customer_name;
  print::FieldText<6> ticket_number;
  print::FieldText<6> location;
  print::FieldText<10> drop_in_stamp;
  print::FieldText<10> complete_stamp;
  // The two amounts are kept as stored and turned into decimals only when the ticket is printed,
  // where their sum becomes its total.
  print::StoredAmount amount_1;
  print::StoredAmount amount_4;
};

KeptTicket KeptTicketOf(const app::TicketFields& t) {
  using app::TicketText;
  return {t.pieces(),
          t.number(app::TicketNumber::Department),
          t.number(app::TicketNumber::OperatorNumber),
          print::ShortText<10>(t.text(TicketText::CustomerCode)),
          print::FieldText<10>(t.stored(TicketText::CustomerName)),
          print::FieldText<6>(t.stored(TicketText::TicketNumber)),
          print::FieldText<6>(t.stored(TicketText::Location)),
          print::FieldText<10>(t.stored(TicketText::DropInStamp)),
          print::FieldText<10>(t.stored(TicketText::CompleteStamp)),
          print::StoredAmount(t.storedAmount(app::TicketAmount::Amount1)),
          print::StoredAmount(t.storedAmount(app::TicketAmount::Amount4))};
}

AgingTicket AgingTicketOf(Program& p, int16_t department, int16_t operator_number, int32_t pieces,
                          const values::Decimal& total, std::string customer_code, std::string customer_name,
                          std::string ticket_number, std::string location, std::string drop_in_stamp,
                          std::string complete_stamp) {
  // Both dates are formatted before the return below moves the stamps away; a moved-from stamp
  // could no longer be relied on.
  std::string drop_in = Formatted(p, drop_in_stamp), completed = Formatted(p, complete_stamp);
  return {std::move(customer_code), std::move(customer_name), app::DepartmentName(p, department),
          std::move(ticket_number), std::move(location),       pieces,
          total,                    app::OperatorText(p, operator_number), std::move(drop_in_stamp),
          std::move(drop_in),       std::move(completed),      std::move(complete_stamp)};
}

AgingTicket AgingTicketOf(Program& p, const KeptTicket& t) {
  return AgingTicketOf(p, t.department, t.operator_number, t.pieces, t.amount_1.value() + t.amount_4.value(),
                       t.customer_code.text(), t.customer_name.text(), t.ticket_number.text(), t.location.text(),
                       t.drop_in_stamp.text(), t.complete_stamp.text());
}

// The ticket just read into TicketRecord.
AgingTicket AgingTicketOf(Program& p) {
  // TicketRecord is shared and holds just the latest record read, so this must directly follow a
  // successful read.
  const frame::TicketRecordVars& t = p.records.TicketRecord;
  return AgingTicketOf(p, t.department, t.operator_number, t.pieces, t.amount_1 + t.amount_4, t.customer_code,
                       t.customer_name, t.ticket_number, t.location, t.drop_in_stamp, t.complete_stamp);
}

// Every ticket of the open ticket file, record n at n - 1, in one pass.
bool ReadKeptTickets(Program& p, std::vector<KeptTicket>& kept) {
  uint64_t held = 0;  // the records on file, a last one cut short included
  static_cast<void>(app::RecordPastEnd(p, p.records.TicketFileNumber, 1, &held));
  // The number of records serves only to reserve memory, capped at the highest record number. A
  // wrong or zero count would cost extra allocations but change no result.
  kept.reserve(static_cast<size_t>(std::min<uint64_t>(held, storage::kMaxRecordNumber)));
  return app::ReadEveryTicket(p,
                              [&kept](std::span<const uint8_t> bytes) { kept.push_back(KeptTicketOf(app::TicketFields(bytes))); });
}

// The sorted ticket i from the pass; one the pass did not hold (the file cut
// since the sort, a read cut short, a number past 32767) is read on its own
// as before, or named when it cannot be.
bool SortedTicket(Program& p, const std::vector<KeptTicket>& kept, const std::vector<int16_t>& sorted, size_t i,
                  AgingTicket& ticket) {
  // A position past the end of the sorted list becomes record 0. That fails the range test below
  // and goes to ReadSortedTicket, which has the final say.
  const int16_t record = i < sorted.size() ? sorted[i] : 0;
  if (record >= 1 && static_cast<size_t>(record) <= kept.size()) {
    // Record numbers start at 1 and the vector at 0, so record 7 is kept[6].
    ticket = AgingTicketOf(p, kept[static_cast<size_t>(record) - 1]);
    return true;
  }
  if (!app::ReadSortedTicket(p, sorted, i)) return false;
  ticket = AgingTicketOf(p);
  return true;
}

// The report's bytes to the print job, its rows to csv; false when a
// ticket could not be read.
bool PrintLines(Program& p, AgingChoice choice, const std::vector<KeptTicket>& kept, const std::vector<int16_t>& sorted,
                int32_t count, ui::CsvReport& csv) {
  app::ReportOutput out(p);
  AgingReport report(app::ReportHeadOf(p), choice, out.sink(), csv.sink());
  report.begin();
  AgingTicket ticket;
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
    if (const size_t ahead = i + print::kReadAhead; ahead < sorted.size()) {
      // Record 0 wraps to the largest size_t and a negative number lands close to it, so the one
      // comparison with kept.size() rejects both as well as records beyond the pass.
      const size_t at = static_cast<size_t>(sorted[ahead]) - 1;  // none for a record below 1
      if (at < kept.size()) print::ReadAhead(kept[at]);
    }
    // Stopping here skips end(), so a report with a missing ticket prints no totals, and the false
    // result keeps PrintReport from finishing the rows.
    if (!SortedTicket(p, kept, sorted, i, ticket)) return false;
    report.ticket(ticket);
  }
  report.end();
  return true;
}

// The rows are written only for a whole report.
void PrintReport(Program& p, AgingChoice choice, const std::vector<KeptTicket>& kept,
                 const std::vector<int16_t>& sorted, int32_t count) {
  ui::ShowMessageBar(p, " Printing Aging Report ");
  ui::CsvReport csv(p);
  if (PrintLines(p, choice, kept, sorted, count, csv)) csv.finish();
}

bool OpenReportFiles(Program& p, const std::string& sorted_file, std::vector<KeptTicket>& kept,
                     std::vector<int16_t>& sorted) {
  // The ticket file must be open before the pass can read it. Each failure ends the sequence with
  // false and closes nothing; RunAgingReport closes the files whatever the outcome.
  if (!app::OpenTicketFileForReport(p)) return false;
  if (!ReadKeptTickets(p, kept)) {
    ui::ShowErrorWaitEsc(p, "File " + storage::RandomFileAt(p, p.records.TicketFileNumber)->file->name() +
                                " Cannot Be Read");
    return false;
  }
  // The work file is read only if it opened, and either failure gives the same message.
  if (!storage::OpenRandomFile(p, kSortFile, sorted_file, 2) || !app::ReadSortedRecordNumbers(p, kSortFile, sorted)) {
    ui::ShowErrorWaitEsc(p, "File " + sorted_file + " Cannot Be Read");
    return false;
  }
  return app::LoadTicketReportTables(p);
}

}  // namespace

// The station's digits are part of the name, so stations with different digits can sort on the
// same drive without overwriting each other's work file.
std::string SortedFile(Program& p) { return app::TicketFileDrive(p) + "Tm1LR1." + app::StationDigits(p); }

void RunAgingReport(Program& p, AgingChoice choice) {
  const std::string sorted_file = SortedFile(p);
  // A refusal here is the one exit that bypasses the closing steps at the end.
  if (!app::HandTicketFileToSort(p)) return;
  ui::ShowMessageBar(p, "Sorting ...Please Stand By");
  int32_t count = 0;
  const bool done = app::SortTickets(p, sorted_file, kAgingKeys, count) == storage::kSortDone;
  std::vector<KeptTicket> kept;
  std::vector<int16_t> sorted;
  // A sort that succeeds but yields no records is treated like a failed one, so an empty ticket
  // file brings up this message and no report.
  if (!done || count < 1) {
    ui::ShowMessageBar(p, " Error Sorting File");
    ui::WaitForEsc(p);
  } else if (OpenReportFiles(p, sorted_file, kept, sorted)) {
    PrintReport(p, choice, kept, sorted, count);
  }
  // Reached after a failed sort, a failed open and a printed report alike. The work file is closed
  // before it is removed, since some systems refuse to delete an open file.
  app::CloseTicketFileAfterReport(p);
  storage::CloseRandomFile(p, kSortFile);
  app::RemoveSortOutput(p, sorted_file);
}

}  // namespace shop::agingrpt
