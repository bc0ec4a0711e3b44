/*
 * Carries a ticket report from the ticket file to the print job. The file is opened, checked and
 * closed, the external sort writes 16-bit record numbers to an output file, and those numbers then
 * pick the tickets to read back. ReadEveryTicket is the other way in, one pass in file order that
 * needs no sort. The shared p.files describes whichever logical file was asked for last, so
 * FileParams is called again before a name or length is taken from it.
 */
#include "app/ticket_sort.h"

#include <algorithm>
#include <vector>

#include "app/exit.h"
#include "app/param_record.h"
#include "app/record_io.h"
#include "app/setup_files.h"
#include "app/ticket_record.h"
#include "frame/dates.h"
#include "frame/file_params.h"
#include "platform/text.h"
#include "storage/external_sort.h"
#include "storage/keyed_access.h"
#include "storage/network.h"
#include "ui/print_progress.h"
#include "ui/printer.h"
#include "ui/screen.h"
#include "values/decimal_text.h"

namespace shop::app {

// The clock is read first because the head takes ClockTime as it stands. The page callback holds a
// reference to p, so the head must not outlive it.
print::ReportHead ReportHeadOf(Program& p) {
  frame::ReadClock(p);
  ui::StartPageCount(p);
  return {p.shop.ShopConfig[frame::kShopName], p.shop.SystemDate, p.dates.ClockTime, p.printer.PrinterCodes,
          [&p](int page) { ui::ShowPrintingPage(p, page); }};
}

bool OpenTicketFileForReport(Program& p) {
  OpenTicketFile(p);
  if (p.index.IndexStatus != 0 || storage::RandomFileAt(p, p.records.TicketFileNumber) == nullptr) return false;
  // True here means that the report may go on. Otherwise the file is closed again before
  // returning, so a caller that gets false has nothing to close.
  if (ShowIfShorterThanIndex(p, p.records.TicketFileNumber, p.files.IndexFileName)) return true;
  storage::CloseIndexedFile(p, p.records.TicketFileNumber);
  return false;
}

// Leaves p.files describing the operator list, so the ticket file's parameters have to be fetched
// again afterwards, as OpenTicketFile does.
void RequireReportOperatorList(Program& p) {
  frame::FileParams(p, frame::kOperatorListFile);
  RequireFile(p, p.files.DataFileName);
}

bool HandTicketFileToSort(Program& p) {
  // A missing operator list ends the program before the sort leaves its
  // output behind.
  RequireReportOperatorList(p);
  if (!OpenTicketFileForReport(p)) return false;
  storage::CloseIndexedFile(p, p.records.TicketFileNumber);
  return true;
}

namespace {
constexpr size_t kReadPiece = 256 << 10;
}  // namespace

bool ReadEveryTicket(Program& p, const std::function<void(std::span<const uint8_t>)>& each) {
  storage::RandomFile* f = storage::RandomFileAt(p, p.records.TicketFileNumber);
  if (f == nullptr || f->record_length < 1 || !f->file->refresh().ok()) return false;
  const size_t length = static_cast<size_t>(f->record_length);
  // A piece holds a whole number of records, so none is split between two reads: with 300-byte
  // records it is 873 * 300 = 261900 bytes. A record longer than kReadPiece makes the quotient 0,
  // and the piece is then one record.
  std::vector<uint8_t> piece(std::max(length, kReadPiece / length * length));
  std::vector<uint8_t> record(std::max(length, kTicketRecordSize));  // a record short of the ticket's size
  for (uint64_t offset = 0;;) {
    size_t got = 0;
    if (!f->file->read(offset, piece.data(), piece.size(), &got).ok()) return false;
    for (size_t at = 0; at < got; at += length) {
      const size_t held = std::min(length, got - at);
      const std::span<const uint8_t> whole(piece.data() + at, held);
      if (held >= kTicketRecordSize) {
        // The span points into a buffer that the next read overwrites, so the callback must copy
        // what it wants to keep.
        each(whole);
        continue;
      }
      std::copy(whole.begin(), whole.end(), record.begin());
      std::fill(record.begin() + static_cast<std::ptrdiff_t>(held), record.end(), 0);
      each(record);
    }
    // A piece not filled marks the end of the file. When the size is an exact multiple of the
    // piece, one more read returns 0 bytes and ends the loop here.
    if (got < piece.size()) return true;
    offset += got;
  }
}

void CloseTicketFileAfterReport(Program& p) {
  if (storage::RandomFileAt(p, p.records.TicketFileNumber)) storage::CloseIndexedFile(p, p.records.TicketFileNumber);
}

std::string StationDigits(const Program& p) { return text::TrimBlanks(p.shop.ShopConfig[frame::kStationNumber]); }

std::string StationSortTag(const Program& p) {
  return storage::SortWorkTag(values::NumericValue(StationDigits(p)).toInt16());
}

int16_t SortTickets(Program& p, const std::string& output, const std::string& keys_and_conditions, int32_t& records) {
  frame::FileParams(p, kTicketLogicalFile);
  const std::string command = "7\\" + StationSortTag(p) + "\\0\\0\\" + p.files.DataFileName + "\\" + output +
                              "\\0\\" + std::to_string(p.files.RecordLength) + "\\N\\N\\0\\" + keys_and_conditions;
  int16_t count = 0;
  // Forgets earlier refusals, so that one found after the sort belongs to this sort.
  p.os.files->clearRefusal();
  const int16_t status = storage::ExternalSort(p, command, count);
  // A work file refused for what stood under its name is named before the sort's failure.
  if (const platform::Status refused = p.os.files->refusal(); status != storage::kSortDone && !refused.ok()) {
    ui::ShowMessageBar(p, " * " + refused.message() + " * ");
    ui::WaitForEsc(p);
  }
  // The sort's 16-bit count turns negative above 32767: 40000 records arrive as -25536, and adding
  // 65536 restores 40000.
  const int32_t written = count < 0 ? count + 65536 : count;
  records = status == storage::kSortDone ? written : 0;
  return status;
}

std::string TicketFileDrive(Program& p) {
  frame::FileParams(p, kTicketLogicalFile);
  return p.files.DataFileName.substr(0, 2);
}

bool ReadSortedRecordNumbers(Program& p, int16_t n, std::vector<int16_t>& numbers) {
  storage::RandomFile* file = storage::RandomFileAt(p, n);
  std::vector<uint8_t> bytes;
  if (file == nullptr || !file->file->readAll(&bytes).ok()) return false;
  numbers.clear();
  // Low byte first: the bytes 44 and 1 give 44 + 256 = 300. An odd byte at the end is left out.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) numbers.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return true;
}

bool ReadSortedTicket(Program& p, const std::vector<int16_t>& numbers, size_t i) {
  // An index past the end becomes record 0, which ReadTicket refuses, so it ends in the same
  // message as an unreadable record.
  const int16_t record = i < numbers.size() ? numbers[i] : 0;
  return ReadTicketOrShow(p, record);
}

namespace {
constexpr size_t kPrintPiece = 64 << 10;
}  // namespace

void ReportOutput::add(std::string_view bytes) {
  pending_ += bytes;
  if (pending_.size() >= kPrintPiece) flush();
}

void ReportOutput::flush() {
  // Makes a repeated flush harmless, such as the destructor's after an explicit one.
  if (pending_.empty()) return;
  ui::PrintText(p_, pending_);
  pending_.clear();
}

bool LoadTicketReportTables(Program& p) {
  frame::FileParams(p, kParamLogicalFile);
  const std::string name = p.files.DataFileName;
  if (!storage::OpenRandomFile(p, kReportParamFile, name, p.files.RecordLength)) {
    ui::ShowErrorWaitEsc(p, "File " + name + " Cannot Be Opened");
    return false;
  }
  LoadDepartmentNames(p, kReportParamFile);
  ReleaseFile(p, name);
  storage::CloseRandomFile(p, kReportParamFile);
  LoadOperatorList(p);
  return true;
}

// The name is released even when no file was there, and a failed delete is ignored.
void RemoveSortOutput(Program& p, const std::string& name) {
  if (p.os.files->exists(name)) static_cast<void>(p.os.files->remove(name));
  ReleaseFile(p, name);
}

}  // namespace shop::app
