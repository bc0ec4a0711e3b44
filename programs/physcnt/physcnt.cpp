/*
 * Runs the inventory program from its main menu and carries out the display, the two reports and
 * the start of a new file. RunPhysicals loads the department names first, then PhysicalsMenu
 * loops, with one PhyscntState passed to each option. The options open the physical file and,
 * where needed, the ticket index for themselves and give them up before the menu returns. Both
 * reports pull items from a source through WhilePrinting and push their bytes through
 * PrintInBlocks.
 */
#include "programs/physcnt/physcnt.h"

#include <functional>
#include <string>
#include <vector>

#include "app/exit.h"
#include "app/param_record.h"
#include "app/setup_files.h"
#include "app/startup.h"
#include "frame/file_params.h"
#include "platform/text.h"
#include "programs/physcnt/discrepancy_report.h"
#include "programs/physcnt/missing_report.h"
#include "programs/physcnt/physcnt_screen.h"
#include "programs/physcnt/physical_file.h"
#include "programs/physcnt/report_sources.h"
#include "programs/physcnt/scanner_upload.h"
#include "programs/physcnt/ticket_entry.h"
#include "storage/keyed_access.h"
#include "ui/field_entry.h"
#include "ui/menu.h"
#include "ui/print_progress.h"
#include "ui/printer.h"
#include "ui/report_rows.h"
#include "ui/screen.h"
#include "ui/video.h"
#include "values/decimal_text.h"
#include "values/print_mask.h"

namespace shop::physcnt {
namespace {

constexpr int16_t kParamFileNumber = 3;
constexpr int32_t kDisplayPage = 15;
constexpr int16_t kFirstListRow = 4;

// The chosen item of MenuWindow, 0 after Esc.
int16_t Choose(Program& p, const std::string& prompt) {
  ui::ShowMessageBar(p, ui::MenuLegend(p, "<Esc>"));
  ui::ShowBottomLine(p, prompt);
  p.ui.KeyTableMask = "1";
  ui::MenuSelect(p, 0);
  return p.ui.MenuWindow.cur_row;
}

int16_t ChooseMainOption(Program& p, PhyscntState& s) {
  app::DrawProgramTitle(p, "Inventory Physicals");
  ui::ClearWindow(p, 2, 1, platform::kScreenRows, platform::kScreenCols);
  ui::SetMenuWindow(p, "Inventory Physicals          ",
                    {"1  Add Physical Tickets      ", "2  Display Physical Tickets  ", "3  Print Discrepancy Report  ",
                     "4  Print Missing Tickets     ", "5  Initialize Physical File  "},
                    6, 4, 0);
  // Worked out anew each time the menu is drawn; port 0 means no scanner, and AddPhysicalTickets
  // then skips the choice of entry method.
  s.ScannerPort = ScannerPortOf(p.shop.ShopConfig[frame::kStationCodes]);
  s.KeyboardOnly = s.ScannerPort == 0;
  ui::PrintAtColour(p, 17, 4, s.KeyboardOnly ? " Keyboard Entry Only " : " Keyboard Or Scanner Entry ", ui::kColourBar);
  return Choose(p, "Select Option");
}

// The method, and for method 2 the location; false when Esc left the
// method menu.
bool ChooseMethod(Program& p, PhyscntState& s) {
  for (;;) {
    ui::SetMenuWindow(p, "Physical Method              ",
                      {"1  Bin, Ticket, Bin, Ticket  ", "2  Ticket, Ticket, Ticket    "}, 8, 38, 3);
    const int16_t method = Choose(p, "Select Physical Method");
    if (method == 0) return false;
    s.PhysicalMethod = method;
    // Cleared before the test, so method 1 never keeps a location left from an earlier choice of
    // method 2.
    s.FixedLocation.clear();
    if (method != kFixedLocationMethod) return true;
    ui::ShowMessageBar(p, "<Esc>");
    ui::ShowBottomLine(p, "LOCATION CODE");
    p.ui.KeyTableMask = "1";
    ui::FieldEntry(p, 15, 24, "A", 6, 0);
    // Esc at the location goes round the loop to the method menu; only Esc there gives up the
    // option.
    if (p.ui.EntryResult != "ESC") {
      s.FixedLocation = text::UpperCase(p.ui.EntryResult);
      return true;
    }
  }
}

// The listing line of record n after its number.
std::string ListingText(const PhysicalRecord& r, const DepartmentNameList& names) {
  // The record holds the department as text, while the name lookup wants its number.
  const int code = values::NumericValue(r.department).toInt16();
  return values::FormatWithMask("   \\    \\         \\    \\       \\            \\",
                                {r.location, r.ticket, DepartmentText(names, code)});
}

constexpr size_t kPrintBlock = 32 * 1024;

// Runs the report with its bytes gathered into blocks: one write to the
// print job a block, not one a line. A write can block: the sources' batch
// of index commands is closed first.
void PrintInBlocks(Program& p, const std::function<void(const Sink&)>& report) {
  // Bytes pile up until the block reaches 32,768, then go out whole: 32,700 held and 80 more make
  // one write of 32,780. What is left at the end is written after the report returns. The batch is
  // closed then too, even with nothing left to print, so no batch outlives the report.
  std::string block;
  const Sink sink = [&](std::string_view bytes) {
    block += bytes;
    if (block.size() < kPrintBlock) return;
    storage::CloseLockBatch(p);
    ui::PrintText(p, block);
    block.clear();
  };
  report(sink);
  storage::CloseLockBatch(p);
  if (!block.empty()) ui::PrintText(p, block);
}

// A source stops too once the printer has failed.
template <class Source, class Item>
Feed WhilePrinting(Program& p, Source& source, Item& item) {
  // Looked at before each item. Since printing goes by blocks, a failure shows only after a block
  // has been written, and the items gathered until then have already been read.
  return p.printer.job_status.ok() ? source.next(item) : Feed::Stop;
}

MissingFormat ChooseMissingFormat(Program& p) {
  ui::SetMenuWindow(p, "Missing Ticket Report Format    ",
                    {"1  Compare on All Inventory     ", "2  Compare on Racked Inventory  "}, 8, 38, 3);
  // Esc gives 0, which is none of the named formats; the caller must test for it before using the
  // value.
  return static_cast<MissingFormat>(Choose(p, "Select Report Format"));
}

void PrintMissing(Program& p, PhysicalFile& file, const PhyscntState& s, MissingFormat format) {
  ui::ShowMessageBar(p, " Indexing Physical File ");
  RemoveWorkIndex(p);
  CountedKeys counted;
  // All counted keys are gathered before the print job opens, so an unreadable file ends the
  // option with nothing printed. The walk needs the whole set anyway, as a ticket is missing only
  // when no line has its key.
  if (!counted.read(file, s.NextRecordNumber)) return ShowFailure(p, "", " * Physical File Cannot Be Read * ");
  ui::ShowMessageBar(p, " Printing Missing Ticket Report... ");
  p.printer.report_name = format == MissingFormat::kAllInventory ? "missing-all" : "missing-racked";
  if (!ui::OpenPrintJob(p)) return;
  TicketWalk walk(p, counted);
  ui::CsvReport csv(p);
  PrintInBlocks(p, [&](const Sink& out) {
    PrintMissingTickets(IdentityOf(p), format, [&](WalkedTicket& item) { return WhilePrinting(p, walk, item); }, out,
                        csv.sink());
  });
  ui::FinishReport(p);
  csv.finish();
}

}  // namespace

void SetUpPhysicals(Program& p) {
  p.records.TicketFileNumber = 2;
  frame::FileParams(p, app::kParamLogicalFile);
  // Copied because p.files is shared and FileParams fills it in anew for each file asked for,
  // while the name is needed down to ReleaseFile.
  const std::string name = p.files.DataFileName;
  app::RequireFile(p, name);
  if (!storage::OpenRandomFile(p, kParamFileNumber, name, p.files.RecordLength)) {
    app::EndWithMessage(p, "File " + name + " Cannot Be Opened");
  }
  // The names stay in memory for the listing and the reports, so the parameter file can be given
  // up before the menu starts.
  app::LoadDepartmentNames(p, kParamFileNumber);
  app::ReleaseFile(p, name);
  storage::CloseRandomFile(p, kParamFileNumber);
}

void PhysicalsMenu(Program& p, PhyscntState& s) {
  for (;;) {
    switch (ChooseMainOption(p, s)) {
      // There is no break here: the case relies on ExitToMenu not returning, or control would run
      // on into adding tickets.
      case 0: app::ExitToMenu(p);
      case 1: AddPhysicalTickets(p, s); break;
      case 2: DisplayPhysicalTickets(p, s); break;
      case 3: PrintDiscrepancies(p, s); break;
      case 4: PrintMissingTicketsOption(p, s); break;
      case 5: InitializePhysicalFile(p, s); break;
      default: break;
    }
  }
}

void RunPhysicals(Program& p) {
  PhyscntState s;
  SetUpPhysicals(p);
  PhysicalsMenu(p, s);
}

void AddPhysicalTickets(Program& p, PhyscntState& s) {
  if (!ChooseMethod(p, s)) return;
  if (s.KeyboardOnly) return KeyboardEntry(p, s);
  ui::SetMenuWindow(p, "Entry Method            ", {"1   Keyboard Entry      ", "2   Datawand Scanner    "}, 13, 47, 2);
  const int16_t entry = Choose(p, "Select Entry Method");
  if (entry == 1) KeyboardEntry(p, s);
  // Esc gives 0, which matches neither test, and the main menu comes back.
  if (entry == 2) ScannerUpload(p, s);
}

void DisplayPhysicalTickets(Program& p, PhyscntState& s) {
  PhysicalFile file(p, s);
  if (!file.isOpen() || file.reportEmpty()) return;
  ui::ClearToEnd(p, 2, 1);
  ui::PrintAtColour(p, 3, 11, " Location       Ticket #     Department ", ui::kColourBar);
  ui::SetColour(p, ui::kColourText);
  int16_t row = kFirstListRow;
  PhysicalRecord record;
  // NextRecordNumber is one past the last record, and records count from 1, so a value of 21 lists
  // 1 to 20.
  for (int32_t n = 1; n < s.NextRecordNumber; ++n) {
    if (!file.read(n, record)) return ShowFailure(p, "", " * Physical File Cannot Be Read * ");
    PrintRecordLine(p, row, " ##### ", n, ListingText(record, p.records.DepartmentNames));
    // A page fills at each multiple of 15, on rows 4 to 18. With exactly 15 lines the wait comes
    // after the last one, the list is cleared, and the closing prompt stands under an empty page.
    if (n % kDisplayPage != 0) {
      ++row;
      continue;
    }
    ui::ShowBottomLine(p, "Press <Enter> ");
    if (WaitForAnyKey(p)) return;  // Esc: back to the main menu at once
    row = kFirstListRow;
    ui::ClearToEnd(p, kFirstListRow, 1);
  }
  ui::ShowBottomLine(p, "No More Tickets....Press <Enter> ");
  WaitForAnyKey(p);
}

// The printer is asked first; the job opens only once the physical file
// and the ticket index are there, so a refused report prints nothing.
void PrintDiscrepancies(Program& p, PhyscntState& s) {
  p.printer.report_name = "discrepancy";
  if (!ui::AskPrinterReady(p, " <Esc>=Cancel ")) return;
  PhysicalFile file(p, s);
  // The tests run from left to right, so the index is opened last and a return here never leaves
  // it open.
  if (!file.isOpen() || file.reportEmpty() || !OpenTicketIndex(p)) return;
  // A refused job is remembered rather than returned on, so that the index and the file below are
  // closed either way.
  const bool printing = ui::OpenPrintJob(p);
  ui::CsvReport csv(p);
  if (printing) {
    ui::ShowMessageBar(p, " Printing Discrepancy Report... ");
    CountedTicketSource source(p, file, s.NextRecordNumber);
    PrintInBlocks(p, [&](const Sink& out) {
      PrintDiscrepancyReport(IdentityOf(p), [&](CountedTicket& item) { return WhilePrinting(p, source, item); }, out,
                             csv.sink());
    });
  }
  CloseTicketIndex(p);
  // The file is let go before FinishReport, so the end of the print job does not hold up other
  // users of the physical file.
  file.close();
  if (!printing) return;
  ui::FinishReport(p);
  csv.finish();
}

void PrintMissingTicketsOption(Program& p, PhyscntState& s) {
  PhysicalFile file(p, s);
  if (!file.isOpen() || file.reportEmpty()) return;
  const MissingFormat format = ChooseMissingFormat(p);
  // The index is opened only after a format is chosen, so Esc has nothing to close but the file,
  // which goes with its object.
  if (static_cast<int16_t>(format) == 0 || !OpenTicketIndex(p)) return;
  PrintMissing(p, file, s, format);
  CloseTicketIndex(p);
  file.close();
}

void InitializePhysicalFile(Program& p, PhyscntState& s) {
  ui::ShowMessageBar(p, " <Esc>=Abort ");
  ui::ShowBottomLine(p, "Press <+> Initialize A New Physical File");
  p.ui.KeyTableMask = "12";
  ui::FieldEntry(p, 50, 24, "K", 1, 0);
  // Esc returns before the PhysicalFile is made, so giving up neither opens nor changes the
  // physical file.
  if (p.ui.EntryResult == "ESC") return;
  PhysicalFile file(p, s);
  file.discard();
}

}  // namespace shop::physcnt
