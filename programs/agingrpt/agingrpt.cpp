/*
 * Runs the report menu as an endless loop: draw the screen, take a choice, ready the printer, run
 * the report, finish it and start again. The one way out is ExitToMenu. The choice travels as a
 * number from 1 to 4, which gives both the report's name and its AgingChoice.
 */
#include "programs/agingrpt/agingrpt.h"

#include <string>
#include <vector>

#include "app/exit.h"
#include "app/startup.h"
#include "programs/agingrpt/report_run.h"
#include "ui/menu.h"
#include "ui/print_progress.h"
#include "ui/printer.h"
#include "ui/screen.h"
#include "ui/video.h"

namespace shop::agingrpt {
namespace {

const std::vector<std::string> kMenuItems = {"1   Inventory Over 30 Days Old  ", "2   Inventory Over 60 Days Old  ",
                                             "3   Inventory Over 90 Days Old  ", "4   All inventory               "};

const std::string kMenuKeyTables = "1";  // Esc

// The chosen item, 0 after Esc.
int16_t ChooseReport(Program& p) {
  ui::SetMenuWindow(p, "Inventory Aging Reports         ", kMenuItems, 6, 20, 0);
  ui::ShowMessageBar(p, ui::MenuLegend(p, "<Esc>"));
  ui::ShowBottomLine(p, "Select Option");
  p.ui.KeyTableMask = kMenuKeyTables;
  ui::MenuSelect(p, 0);
  return p.ui.MenuWindow.cur_row;
}

}  // namespace

void RunAgingrpt(Program& p) {
  for (;;) {
    app::DrawProgramTitle(p, "Inventory Aging");
    ui::ClearWindow(p, 2, 1, 25, 80);
    const int16_t choice = ChooseReport(p);
    // Esc gives 0. Anything outside 1 to 4 leaves here, which is what makes the cast to
    // AgingChoice further down valid.
    if (choice < 1 || choice > 4) app::ExitToMenu(p);
    // The name must be set before the printer is readied; choice 2 gives "over60".
    p.printer.report_name = choice == 4 ? "all" : "over" + std::to_string(30 * choice);
    // Without a ready printer nothing is sorted or printed, and the menu is drawn again.
    if (!ui::ReadyPrinter(p, "<Esc>")) continue;
    RunAgingReport(p, static_cast<AgingChoice>(choice));
    static_cast<void>(ui::FinishReport(p));
  }
}

}  // namespace shop::agingrpt
