/*
 * Fills PrinterCodes for a printer type and carries a report job from the operator's prompt to the
 * closing of the device. The steps share p.printer.job_status: opening a job resets it, PrintText
 * sets it at the first failure and drops what follows, and EndReport closes the device and shows
 * the error. A report can therefore print without checking each line, as long as it ends with
 * EndReport.
 */
#include "ui/printer.h"

#include "frame/shop_state.h"
#include "platform/keymap.h"
#include "ui/field_entry.h"
#include "ui/print_line.h"
#include "ui/screen.h"
#include "values/decimal_text.h"

namespace shop::ui {

namespace {

const std::string kEsc = "\x1b";

std::string Chr(int code) { return std::string(1, static_cast<char>(code)); }

// HP PCL.
void SetPclCodes(PrinterCodeSet& c) {
  c.page_short = kEsc + "&l22P";
  c.page_long = kEsc + "&l66P";
  // The number before h is the pitch in characters per inch: 10 here, 16.66 compressed and 12 for
  // reports.
  c.pitch_normal = kEsc + "(8U" + kEsc + "(s0p10h12v0s0b3T";
  c.pitch_compressed = kEsc + "(8U" + kEsc + "(s0p16.66h8.5v0s0b0T";
  c.pitch_report = kEsc + "(8U" + kEsc + "(s0p12h10v0s0b8T";
  // A copy, so the reset after a report returns to exactly the normal font and pitch; it must
  // follow the assignment of pitch_normal.
  c.pitch_reset = c.pitch_normal;
  c.bold_on = kEsc + "(s1B";
  c.bold_off = kEsc + "(s0B";
  c.underline_on = kEsc + "&dD";
  c.underline_off = kEsc + "&d@";
  c.graphics_start = kEsc + "*t75R" + kEsc + "*r1A" + kEsc + "*b";
  c.graphics_line_end = "";
  c.graphics_end = kEsc + "*rB";
}

// The common dot-matrix escape codes.
void SetDotMatrixCodes(PrinterCodeSet& c) {
  // The line count goes out as one byte of value 22, not as the digits "22"; page_long sends 66
  // the same way.
  c.page_short = kEsc + "C" + Chr(22);
  c.page_long = kEsc + "C" + Chr(66);
  c.pitch_normal = Chr(18);
  c.pitch_compressed = Chr(15);
  c.pitch_report = kEsc + ":";
  c.pitch_reset = Chr(18);
  c.wide_on = kEsc + "W1";
  c.wide_off = kEsc + "W0";
  c.bold_on = kEsc + "E";
  c.bold_off = kEsc + "F";
  c.underline_on = kEsc + "-1";
  c.underline_off = kEsc + "-0";
  c.graphics_start = kEsc + "K";
  c.graphics_line_end = kEsc + "1" + Chr(13) + Chr(10);
  c.graphics_end = kEsc + "2";
}

void SetType1Codes(PrinterCodeSet& c) {
  // The common set is loaded first because it fills all the fields; only the two pitches below
  // differ, and calling it after them would overwrite them.
  SetDotMatrixCodes(c);
  c.pitch_report = kEsc + "M";
  c.pitch_reset = kEsc + "P";
}

// Normal pitch is CHR(29), the pitch a report is reset to (CHR(2) is wide off).
void SetType4Codes(PrinterCodeSet& c) {
  c.page_short = kEsc + "L,176,175,$";
  c.page_long = kEsc + "L,528,527,$";
  c.pitch_normal = Chr(29);
  c.pitch_compressed = Chr(31);
  c.pitch_report = Chr(30);
  c.pitch_reset = Chr(29);
  c.wide_on = Chr(1);
  c.wide_off = Chr(2);
  c.bold_on = kEsc + "b";
  c.bold_off = kEsc + "c";
  c.underline_on = kEsc + "f,1,$";
  c.underline_off = kEsc + "f,0,$";
  c.graphics_start = kEsc + "x,0,$" + Chr(3);
  c.graphics_line_end = Chr(3) + Chr(14);
  c.graphics_end = Chr(3) + Chr(2);
}

// Reports and compressed print both go out condensed, CHR(15), the one
// narrow pitch code this printer is known to take, so wide report lines fit.
void SetType6Codes(PrinterCodeSet& c) {
  c.page_short = kEsc + "2" + Chr(22);
  c.page_long = kEsc + "2" + Chr(66);
  c.pitch_normal = kEsc + "6";
  c.pitch_reset = kEsc + "6";
  c.wide_on = kEsc + "C";
  c.wide_off = kEsc + "Z";
  c.bold_on = kEsc + "7";
  c.bold_off = kEsc + "9";
  c.underline_on = kEsc + "U";
  c.underline_off = kEsc + "V";
  c.pitch_report = Chr(15);
  c.pitch_compressed = Chr(15);
  c.graphics_start = kEsc + "P";
  c.graphics_line_end = Chr(2);
  c.graphics_end = Chr(14);
}

// Opens the device for a new job, or shows why it can't and returns false. The status is reset
// first, since an error left from the last report would make PrintText drop all of this one. The
// job is named and given its abandon check before open. That check reads the waiting key to
// compare it with Esc, so another key pressed then is used up, and it holds p by reference, so p
// must outlive its use.
bool OpenJob(UiContext& p) {
  p.printer.job_status = platform::Status::Ok();
  platform::Printer* printer = p.os.printer;
  if (!printer) {
    ShowErrorWaitEsc(p, "No printer");
    return false;
  }
  printer->abandon();  // a job left open by a report that stopped
  printer->nameJob(PrintJobOf(p));
  // Esc while a printer command keeps the report waiting abandons the job.
  printer->setAbandonCheck([&p] { return p.os.console->keyWaiting() && p.os.console->readKey() == platform::kCharEsc; });
  platform::Status s = printer->open();
  if (!s.ok()) {
    ShowErrorWaitEsc(p, s.message());
    return false;
  }
  return true;
}

}  // namespace

// Without a clock the stamp stays empty and the job still has its names and printer type.
platform::PrintJob PrintJobOf(UiContext& p) {
  std::string stamp;
  if (p.os.clock) stamp = platform::JobStamp(p.os.clock->dosDate(), p.os.clock->dosTime());
  return {p.printer.program_name, p.printer.report_name, PrinterTypeOf(p.shop.ShopConfig[frame::kStationCodes]), stamp};
}

// Station codes shorter than two characters are accepted: substr from 0 takes what there is, even
// from an empty string.
int16_t PrinterTypeOf(const std::string& station_codes) {
  return values::NumericValue(station_codes.substr(0, 2)).toInt16();
}

// Variants load a base set and then change single fields, so the base call has to stay first. Type
// 5, for example, loads the type 4 codes, then replaces compressed Chr(31) with the report pitch
// Chr(30). The PCL set has no wide codes, so a change from type 8 to 7 leaves ESC W1 and ESC W0 in
// place.
void SelectPrinterCodes(UiContext& p, int16_t type) {
  PrinterCodeSet& c = p.printer.PrinterCodes;
  switch (type) {
    case 1:
      SetType1Codes(c);
      break;
    case 2:
      SetType1Codes(c);
      c.pitch_report = Chr(15);
      c.graphics_start = kEsc + "A" + Chr(8) + kEsc + "2" + kEsc + "K";
      break;
    case 3:  // 6 with compressed pitch = report pitch: the same codes here
    case 6:
      SetType6Codes(c);
      break;
    case 4:
      SetType4Codes(c);
      break;
    case 5:
      SetType4Codes(c);
      c.pitch_compressed = c.pitch_report;
      break;
    case 7:
      SetPclCodes(c);
      break;
    case 8:
    case 9:
      SetDotMatrixCodes(c);
      break;
    case 10:
      SetDotMatrixCodes(c);
      c.pitch_compressed = c.pitch_report;
      break;
    case 11:
      SetPclCodes(c);
      // The reverse of types 5 and 10: here the report pitch takes the compressed one, 16.66
      // instead of 12.
      c.pitch_report = c.pitch_compressed;
      break;
    default:
      break;
  }
}

bool OpenPrintJob(UiContext& p) { return OpenJob(p); }

bool AskPrinterReady(UiContext& p, const std::string& legend) {
  // The message bar clears rows 22 to 25, so it has to be drawn before the bottom line.
  ShowMessageBar(p, legend);
  ShowBottomLine(p, "Ready Printer With Paper...Press <->");
  p.ui.KeyTableMask = "10005";
  FieldEntry(p, 40, 24, "K", 1, 0);
  return p.ui.EntryResult != "ESC";
}

// After Esc the && stops before OpenJob, so the device is not touched.
bool ReadyPrinter(UiContext& p, const std::string& legend) { return AskPrinterReady(p, legend) && OpenJob(p); }

void PrintText(UiContext& p, const std::string& text) {
  // A reference, so the result of the write below lands in job_status and blocks later output if
  // it failed.
  platform::Status& status = p.printer.job_status;
  if (!status.ok()) return;
  if (!p.os.printer || !p.os.printer->isOpen())
    status = platform::Status::Error("The printer is not open");
  else
    status = p.os.printer->write(text);
}

void PrintLine(UiContext& p, const std::string& text) { PrintText(p, text + kLineEnd); }

bool EndReport(UiContext& p) {
  // The device is closed even when a write has failed, so the job does not stay open. The write
  // error is the one kept and shown; the result of close counts only when the writes went well.
  platform::Status s = p.printer.job_status;
  if (p.os.printer && p.os.printer->isOpen()) {
    platform::Status closed = p.os.printer->close();
    if (s.ok()) s = closed;
  }
  p.printer.job_status = s;
  if (s.ok()) return true;
  ShowErrorWaitEsc(p, s.message());
  return false;
}

}  // namespace shop::ui
