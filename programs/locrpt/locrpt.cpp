/*
 * Runs the report once per start of the program: the screen is drawn, the operator confirms, the
 * printer is readied, the report runs and the program exits to the menu. AskToContinue does not
 * return on Esc, so the loop is left only by a ready printer or by leaving the program.
 */
#include "programs/locrpt/locrpt.h"

#include "app/exit.h"
#include "app/startup.h"
#include "programs/locrpt/report_run.h"
#include "ui/field_entry.h"
#include "ui/print_progress.h"
#include "ui/printer.h"
#include "ui/screen.h"
#include "ui/video.h"

namespace shop::locrpt {
namespace {

void DrawMainScreen(Program& p) {
  app::DrawProgramTitle(p, "Location/Ticket Report");
  ui::ClearWindow(p, 2, 1, 25, 80);
  ui::DrawBox(p, 4, 15, 6, 65, 0);
  ui::DrawBox(p, 6, 15, 12, 65, 1);
  ui::PrintAtColour(p, 5, 23, "Inventory Location/Ticket Report", ui::kColourText);
}

// "+" (or any key but Esc) goes on; Esc leaves the program.
void AskToContinue(Program& p) {
  ui::ShowMessageBar(p, "<Esc>=Exit");
  ui::ShowBottomLine(p, "Press <+> To Continue");
  p.ui.KeyTableMask = "12";
  ui::FieldEntry(p, 23, 24, "A", 1, 0);
  if (p.ui.EntryResult == "ESC") app::ExitToMenu(p);
}

}  // namespace

void RunLocrpt(Program& p) {
  DrawMainScreen(p);
  p.printer.report_name = "location";
  for (;;) {
    AskToContinue(p);
    const bool ready = ui::ReadyPrinter(p, "<Esc>");
    ui::ClearToEnd(p, 22, 1);
    // A printer that is not ready leads back to the question, not out of the program.
    if (ready) break;
  }
  RunLocationReport(p);
  // Reached even when RunLocationReport gave up early, so the print job is finished in that case
  // too.
  if (ui::FinishReport(p)) ui::ShowNoteUntilKey(p);
  app::ExitToMenu(p);
}

}  // namespace shop::locrpt
