/*
 * Keeps a report's page count in p.printer while it prints and turns it into a one-time note
 * afterwards. StartPageCount comes first, ShowPrintingPage with each new page, then FinishReport;
 * MenuLegend hands the note out and empties it.
 */
#include "ui/print_progress.h"

#include <algorithm>
#include <utility>

#include "ui/printer.h"
#include "ui/screen.h"

namespace shop::ui {

void StartPageCount(UiContext& p) {
  p.printer.pages = 0;
  p.printer.page_shown_ms = p.os.console->nowMs();
  p.printer.printed_note.clear();
}

void ShowPrintingPage(UiContext& p, int page) {
  const int64_t now = p.os.console->nowMs();
  p.printer.pages = page;
  // The count is already stored, so pages whose message is skipped here still reach the final
  // note.
  if (now - p.printer.page_shown_ms < kPageShownMs) return;
  p.printer.page_shown_ms = now;
  ShowMessageBar(p, "Printing Page " + std::to_string(page));
}

bool FinishReport(UiContext& p) {
  // Done before EndReport, whose error prompt could otherwise take an old key as its answer.
  p.os.console->discardTypedKeys();
  if (!EndReport(p)) return false;
  const int pages = std::max(p.printer.pages, 1);
  p.printer.printed_note = "Printed " + std::to_string(pages) + (pages == 1 ? " Page" : " Pages") + " To " +
                           p.os.printer->destination();
  return true;
}

std::string MenuLegend(UiContext& p, const std::string& legend) {
  if (p.printer.printed_note.empty()) return legend;
  return std::exchange(p.printer.printed_note, std::string());
}

void ShowNoteUntilKey(UiContext& p) {
  ShowMessageBar(p, MenuLegend(p, ""));
  ShowBottomLine(p, "Press Any Key");
  static_cast<void>(p.os.console->readKey());
}

}  // namespace shop::ui
