#pragma once
// What the two sorted ticket reports share: the ticket file handed to the
// external sort, the sorted record numbers read back, the report's look-up
// tables, and the sort's output removed afterwards.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "print/report_page.h"

namespace shop::app {

// What a report prints in its headings and codes: the shop name, SystemDate,
// the clock read now and PrinterCodes; its pages counted on the message bar.
print::ReportHead ReportHeadOf(Program& p);

// File number of the parameter file while the department names are read.
inline constexpr int16_t kReportParamFile = 5;

// OpenTicketFile. False when the index or the data file cannot be opened;
// the index layer has shown why.
[[nodiscard]] bool OpenTicketFileForReport(Program& p);

// The report's operator list is read after the tickets: a missing one ends
// the program before any ticket is read.
void RequireReportOperatorList(Program& p);

// Opens the ticket file and closes it again with its size up to date and its
// name released, so that the sort reads it whole on its own. False as above;
// a missing operator list ends the program first.
[[nodiscard]] bool HandTicketFileToSort(Program& p);

// Every record of the open ticket file, read in one pass in file order and
// handed to each as its bytes (at least kTicketRecordSize, to be read through
// TicketFields); a last record cut short reads as zero beyond the file's end.
// False when the file is not open or cannot be read.
[[nodiscard]] bool ReadEveryTicket(Program& p, const std::function<void(std::span<const uint8_t>)>& each);

// Closes the ticket file when it is open: index, data file, name released.
void CloseTicketFileAfterReport(Program& p);

// StationNumber without blanks ("12"), and the sort's work tag of the
// station: its number as one base-36 digit ("C").
std::string StationDigits(const Program& p);
std::string StationSortTag(const Program& p);

// Sorts the ticket file into output with the sort's keys and conditions
// (fields 12 to 14 of its command text) and returns the sort's status;
// records: the number written, or 0 when the sort failed (status non-zero)
// or kept no record (status 0).
[[nodiscard]] int16_t SortTickets(Program& p, const std::string& output, const std::string& keys_and_conditions,
                                  int32_t& records);

// The drive of the ticket data file with its colon ("C:"), from FileParams(2).
std::string TicketFileDrive(Program& p);

// The record numbers of a sort's output open as random file n, in its
// order; false when it cannot be read.
[[nodiscard]] bool ReadSortedRecordNumbers(Program& p, int16_t n, std::vector<int16_t>& numbers);

// ReadTicket of entry i (from 0) of a sort's record numbers; false after
// the one message that names the record that cannot be read.
[[nodiscard]] bool ReadSortedTicket(Program& p, const std::vector<int16_t>& numbers, size_t i);

// A report's bytes gathered and sent to the print job in large pieces.
class ReportOutput {
 public:
  explicit ReportOutput(Program& p) : p_(p) {}
  ~ReportOutput() { flush(); }
  void add(std::string_view bytes);
  void flush();
  // A sink that adds to this output.
  print::ReportSink sink() {
    return [this](std::string_view bytes) { add(bytes); };
  }

 private:
  Program& p_;
  std::string pending_;
};

// DepartmentNames from the parameter file and the operator list. False,
// with the reason shown, when the parameter file cannot be opened.
[[nodiscard]] bool LoadTicketReportTables(Program& p);

// Deletes a sort's output file when it is there and releases its name.
void RemoveSortOutput(Program& p, const std::string& name);

}  // namespace shop::app
