/*
 * Takes scans from a bar-code wand over a serial port and lets the operator show, print or save
 * them. Each pass of the outer loop shows the command card, receives one transmission into a
 * buffer, turns it into a scan table and hands that table to the results menu. The table lives for
 * one pass: saving takes entries off it, and going back to the card drops what is left. A finished
 * save or Esc on the card ends the loop.
 */
#include "programs/physcnt/scanner_upload.h"

#include "frame/dates.h"
#include "platform/text.h"
#include "programs/physcnt/physcnt_screen.h"
#include "programs/physcnt/physical_file.h"
#include "programs/physcnt/report_page.h"
#include "programs/physcnt/scan_results.h"
#include "ui/field_entry.h"
#include "ui/printer.h"
#include "ui/report_rows.h"
#include "ui/screen.h"
#include "ui/video.h"
#include "values/decimal_text.h"

namespace shop::physcnt {
namespace {

// With 15 entries a screen the list fills rows 4 to 18, below the column heading on row 3.
constexpr int16_t kFirstResultRow = 4;
constexpr int32_t kResultsPerScreen = 15;
constexpr const char* kPortFailed = " * Datawand Port Not Ready * ";

enum class Results { kDone, kTransmitAgain };

std::string Str(int32_t n) { return values::DecimalText(values::Decimal(n)); }

void ShowCommandCard(Program& p, int16_t method) {
  ui::ClearToEnd(p, 2, 1);
  ui::DrawBox(p, 4, 1, 6, 80, 0);
  ui::DrawBox(p, 6, 1, 16, 80, 1);
  ui::PrintAtColour(p, 5, 28, " COMMAND CARD INSTRUCTIONS", ui::kColourText);
  ui::PrintAtColour(p, 8, 18, " TO BEGIN SCANNING: Scan (Clear-All-Data) Twice", ui::kColourFrame);
  ui::PrintAtColour(p, 10, 18,
                    std::string(" SCANNING SEQUENCE: ") +
                        (method == kFixedLocationMethod ? "Ticket, Ticket, Ticket, etc... "
                                                        : "Bin, Ticket, Bin, Ticket, etc... "),
                    ui::kColourBar);
  ui::PrintAtColour(p, 12, 18, " TO END SCANNING  : Scan (Transmit Direct) once", ui::kColourFrame);
  ui::PrintAt(p, 14, 29, "Scan 50 Tickets Maximum");
}

void ShowPortFailure(Program& p, const std::string& why) {
  ui::ShowMessageBar(p, why);
  ui::ShowErrorWaitEsc(p, kPortFailed);
}

void ShowScanResults(Program& p, const ScanTable& table) {
  ui::ClearToEnd(p, 2, 1);
  ui::PrintAtColour(p, 3, 5, "       Loctn    Ticket   Department     Error Scans ", ui::kColourBar);
  int16_t row = kFirstResultRow;
  for (size_t n = 0; n < table.size(); ++n) {
    const auto i = static_cast<int32_t>(n + 1);
    // The empty text only sets the position and colour, since writeConsole is given no row or
    // column of its own.
    ui::PrintAtColour(p, row, 5, "", ui::kColourText);
    p.os.console->writeConsole(ScanResultLine(i, table[n], p.records.DepartmentNames));
    // Entry 15 leaves no remainder, so the list waits for Esc and clears from row 4 down; entry 16
    // is then written on row 4 under the same heading.
    if (i % kResultsPerScreen != 0) {
      ++row;
      continue;
    }
    ui::WaitForEsc(p);
    row = kFirstResultRow;
    ui::ClearToEnd(p, kFirstResultRow, 1);
  }
  ui::ShowBottomLine(p, "No More Tickets...Press <Enter> ");
  WaitForAnyKey(p);
}

void DrawResultsMenu(Program& p, const ScanTable& table, bool cut) {
  ui::ClearToEnd(p, 2, 1);
  ui::DrawBox(p, 3, 22, 5, 55, 0);
  ui::DrawBox(p, 5, 22, 13, 55, 1);
  ui::PrintAtColour(p, 4, 25, "     Scan Results Menu     ", ui::kColourBar);
  ui::PrintAtColour(p, 7, 25, "1  Display Scan Results", ui::kColourFrame);
  ui::PrintAt(p, 9, 25, "2  Print Scan Results");
  ui::PrintAt(p, 11, 25, "3  Save Results");
  // Both counts come from the table as it stands, so after a save that broke off they cover only
  // the scans still to be saved and those in error.
  ui::PrintAtColour(p, 17, 19,
                    "Total Scans= " + Str(static_cast<int32_t>(table.size())) + std::string(10, ' ') +
                        "Error Scans= " + Str(ErrorCount(table)),
                    ui::kColourText);
  if (cut) ui::PrintAt(p, 19, 19, "Transmission Over 4096 Bytes: The Rest Not Read");
  ui::ShowMessageBar(p, " <Esc>=Retransmit/Abort ");
  ui::ShowBottomLine(p, "Select Option");
}

void PrintResults(Program& p, const ScanTable& table) {
  p.printer.report_name = "scans";
  if (!ui::ReadyPrinter(p, " <Esc> ")) return;
  // The clock is read before the report is built, because ClockTime is passed in as the time
  // printed on its pages.
  frame::ReadClock(p);
  ui::CsvReport csv(p);
  PrintScanResults(
      table, p.dates.ClockTime, IdentityOf(p), [&](std::string_view bytes) { ui::PrintText(p, std::string(bytes)); },
      csv.sink());
  ui::EndReport(p);
  csv.finish();
}

// Appends the entries without error, each taken off the table once it is
// written. False when the physical file was locked by another station or
// may not be written (nothing written), or a write failed (how many were
// written is shown) or found the file not this station's any more: the
// scans not written stay on the results menu, to be saved again without the
// ones written.
bool SaveResults(Program& p, PhyscntState& s, ScanTable& table) {
  PhysicalFile file(p, s);
  if (!file.isOpen() || file.refuseUnwritable()) return false;
  // Worked out before the loop, while the table is whole, because each write shortens it: 20 scans
  // with 3 in error give 17 to write.
  const int32_t to_write = static_cast<int32_t>(table.size()) - ErrorCount(table);
  int32_t written = 0;
  for (auto entry = table.begin(); entry != table.end();) {
    if (!entry->error.empty()) {
      ++entry;
      continue;
    }
    // The text is made before the write it belongs to, so it counts only the earlier ones: if the
    // sixth of 17 fails, it reads "5 Of 17".
    const std::string cut_short =
        " * " + std::to_string(written) + " Of " + std::to_string(to_write) + " Scans Written: Save Again For The Rest * ";
    if (!file.append(SavedRecord(*entry), cut_short)) {
      file.close();
      return false;
    }
    // erase gives back the entry after the one removed, so the iterator must not be advanced as
    // well, or a scan would be skipped.
    entry = table.erase(entry);
    ++written;
  }
  file.close();
  return true;
}

// "Y" or "N" to saving the scans.
bool AnswerSave(Program& p) {
  // Only Y or N, in either case, ends the loop; any other answer is asked again.
  for (;;) {
    ui::ShowMessageBar(p, " <Y>=Yes  <N>=No ");
    ui::ShowBottomLine(p, "SAVE YOUR SCAN RESULTS NOW?");
    // FieldEntry takes the column before the row, the reverse of PrintAt: this field is at column
    // 30 of row 24.
    ui::FieldEntry(p, 30, 24, "L", 1, 0);
    const std::string answer = text::UpperCase(p.ui.EntryResult);
    if (answer == "Y" || answer == "N") return answer == "Y";
  }
}

Results ResultsMenu(Program& p, PhyscntState& s, ScanTable& table, bool cut) {
  ShowScanResults(p, table);
  for (;;) {
    DrawResultsMenu(p, table, cut);
    p.ui.KeyTableMask = "1";
    ui::FieldEntry(p, 16, 24, "PI", 1, 0);
    std::string choice = p.ui.EntryResult;
    if (choice == "ESC") {
      // Esc asks about saving only while some entry is without error; an empty table counts 0
      // errors of 0 entries and leaves at once. A "Y" becomes choice 3, so it takes the same path
      // as the menu's own save.
      if (ErrorCount(table) == static_cast<int16_t>(table.size()) || !AnswerSave(p)) return Results::kTransmitAgain;
      choice = "3";
    }
    if (choice == "1") {
      ShowScanResults(p, table);
    } else if (choice == "2") {
      PrintResults(p, table);
    } else if (choice == "3") {
      // A save that fails falls through to the loop, which draws the menu again with the entries
      // that remain.
      if (SaveResults(p, s, table)) return Results::kDone;
    } else {
      Bell(p);
    }
  }
}

}  // namespace

Reception ReceiveTransmission(Program& p, platform::SerialLine& line, WandReceiveState& w) {
  for (;;) {
    platform::LineEvent event = platform::LineEvent::kBytes;
    const platform::Status s = platform::ReceiveUntil(line, *p.os.console, w.buffer, kEtx, &w.received, &event);
    if (!s.ok()) {
      ShowPortFailure(p, s.message());
      return Reception::kFailed;
    }
    if (event == platform::LineEvent::kGone) throw platform::KeyboardGone();
    if (event == platform::LineEvent::kBytes) return Reception::kReceived;
    // Esc ends the wait, as abandoned when no byte has come. After another key the wait resumes
    // with the same buffer and count, which are not reset here.
    if (WaitForAnyKey(p)) return w.received == 0 ? Reception::kAbandoned : Reception::kReceived;
  }
}

Reception WandReceive(Program& p, int16_t port, WandReceiveState& w, std::string& header, int16_t& total) {
  std::unique_ptr<platform::SerialLine> line;
  const platform::Status opened = p.os.serial != nullptr ? p.os.serial->open(port, &line)
                                                         : platform::Status::Error("this machine has no serial ports");
  if (!opened.ok()) {
    ShowPortFailure(p, opened.message());
    return Reception::kFailed;
  }
  const Reception r = ReceiveTransmission(p, *line, w);
  // The header and total are looked for only after a reception; otherwise they keep the values the
  // caller gave them.
  if (r == Reception::kReceived) FindTransmission(w, header, total);
  return r;
}

Reception DatawandRead(Program& p, int16_t port, int16_t method, ScanTable& table, bool& cut) {
  table.clear();
  cut = false;
  WandReceiveState w;
  std::string header;
  int16_t total = 0;
  const Reception r = WandReceive(p, port, w, header, total);
  // A reception without a usable transmission still returns kReceived, with the table empty and
  // cut false, so the caller goes on to the results menu with no entries.
  if (r != Reception::kReceived || w.wand_type == kNoTransmission || total == 0) return r;
  ui::ShowMessageBar(p, "Wand=" + Str(w.wand_type) + " Total Scans=" + Str(total));
  table = ReadScans(w, method);
  cut = w.cut;
  return r;
}

void ScannerUpload(Program& p, PhyscntState& s) {
  for (;;) {
    ShowCommandCard(p, s.PhysicalMethod);
    ui::ShowMessageBar(p, " <Esc>=Abort Scan ");
    ui::ShowBottomLine(p, "Press <+> To Read From Datawell");
    p.ui.KeyTableMask = "12";
    ui::FieldEntry(p, 40, 24, "K", 1, 0);
    if (p.ui.EntryResult == "ESC") return;
    ui::ShowMessageBar(p, " Insert Wand to Transmit...    (Press Scan Trigger if using a Datawand I)");
    ScanTable table;
    bool cut = false;
    // An abandoned wait and a failed port both lead back to the command card; neither reaches the
    // results menu.
    if (DatawandRead(p, s.ScannerPort, s.PhysicalMethod, table, cut) != Reception::kReceived) continue;
    // With a fixed location the wand scans tickets alone, without bins, so each entry is given the
    // location here, before the menu can show or save it.
    if (s.PhysicalMethod == kFixedLocationMethod)
      for (ScanEntry& entry : table) entry.location = text::UpperCase(s.FixedLocation);
    if (ResultsMenu(p, s, table, cut) == Results::kDone) return;
  }
}

}  // namespace shop::physcnt
