#pragma once
// Printer control: the codes of the station's printer type, the
// printer-ready prompt, and report output to the printer device.
//
// A report is one print job: ReadyPrinter asks the operator and opens the
// job, PrintText and PrintLine send to it, EndReport closes it (a piped
// printer prints then). A failing printer is shown on the screen; the report
// can stop early when p.printer.job_status is not ok. Printer output has no
// line width (the DOS width of 255): a line of any length goes out unbroken.
#include <cstdint>
#include <string>

#include "ui/context.h"

namespace shop::ui {

// The printer type in the station codes: the numeric value of their first two
// characters ("07" is 7, "x7" is 0).
int16_t PrinterTypeOf(const std::string& station_codes);

// The job the print job or CSV file about to start is: the program and
// report names of p.printer, the station's printer type, the clock's time.
platform::PrintJob PrintJobOf(UiContext& p);

// Writes the codes of printer type 1 to 11 into PrinterCodes; the fields a
// type has no code for keep what they held. Types 12 to 14 and any number
// outside 1 to 14 change nothing.
void SelectPrinterCodes(UiContext& p, int16_t type);

// The printer-ready prompt: the legend on the message bar, "Ready Printer
// With Paper...Press <->" on the bottom line, then a key of table 1 or 5.
// Esc cancels (false). Any other key opens the print job (true); a printer
// that cannot be opened is shown with ShowErrorWaitEsc and cancels.
bool ReadyPrinter(UiContext& p, const std::string& legend);
// The same prompt without opening the job, for a report that may still be
// refused before it prints (OpenPrintJob then): false after Esc.
bool AskPrinterReady(UiContext& p, const std::string& legend);

// Opens the print job without a prompt, for a report that its own menu choice
// starts. A printer that cannot be opened is shown with ShowErrorWaitEsc
// (false).
bool OpenPrintJob(UiContext& p);

// Sends text to the open job as it is: codes, parts of a line.
void PrintText(UiContext& p, const std::string& text);
// Sends text and CR LF.
void PrintLine(UiContext& p, const std::string& text);

// Ends the job. False, after showing the error with ShowErrorWaitEsc, when
// any output of the job or the printer itself failed.
bool EndReport(UiContext& p);

}  // namespace shop::ui
