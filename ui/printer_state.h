#pragma once
// PrinterCodes of the station's printer type, and the report job in progress.
#include <cstdint>
#include <string>

#include "platform/status.h"

namespace shop::ui {

// The control codes by role; empty codes send nothing.
struct PrinterCodeSet {
  std::string page_short;        // page length of 22 lines
  std::string page_long;         // page length of 66 lines
  std::string pitch_normal;
  std::string pitch_compressed;  // the narrowest pitch
  std::string wide_on, wide_off;
  std::string bold_on, bold_off;
  std::string underline_on, underline_off;
  std::string pitch_report;  // the pitch reports are printed in
  std::string pitch_reset;   // the pitch restored after a report
  std::string graphics_start, graphics_line_end, graphics_end;

  friend bool operator==(const PrinterCodeSet&, const PrinterCodeSet&) = default;
};

struct PrinterState {
  PrinterCodeSet PrinterCodes;
  // What the next print job is called, for a device that files jobs by
  // name: the program (set when it starts) and the report (set by its menu).
  std::string program_name, report_name;
  // The first failure of the report being printed; output after it is dropped.
  platform::Status job_status;
  // The report's pages so far, when the page count was last shown, and what
  // the message bar says after the report (empty once shown).
  int pages = 0;
  int64_t page_shown_ms = 0;
  std::string printed_note;
};

}  // namespace shop::ui
