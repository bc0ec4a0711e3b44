// The demo menu: the screen library on the real terminal. A title bar, a main
// menu like the physical inventory one, a second-level menu, a field entry
// screen, and Esc back out. Loads KR3.MAS from the current directory.
#include <string>
#include <vector>

#include "app/key_tables.h"
#include "app/program.h"
#include "app/run_program.h"
#include "frame/shop_state.h"
#include "app/startup.h"
#include "ui/field_entry.h"
#include "ui/key_tables.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/video.h"

namespace {

using namespace shop;
using namespace shop::ui;

const char* const kTitle = "MENU DEMO";

struct Menu {
  std::string title;
  std::vector<std::string> items;
  int16_t top, left, style;
};

// Shows the menu with its legend and prompt; the chosen item, 0 after Esc.
int16_t Choose(Program& p) {
  ShowMessageBar(p, " <Esc>=Exit  <Enter>=Select ");
  ShowBottomLine(p, "Select Option");
  p.ui.KeyTableMask = "1";
  MenuSelect(p, 0);
  return p.ui.MenuWindow.cur_row;
}

void ClearWorkArea(Program& p) { ClearWindow(p, 2, 1, 21, platform::kScreenCols); }

// Reads one field beside its label; false when Esc ended it.
bool Ask(Program& p, int16_t row, const std::string& label, const std::string& type, int16_t len) {
  PrintAtColour(p, row, 24, label, kColourText);
  p.ui.KeyTableMask = "1";
  FieldEntry(p, 38, row, type, len, 0);
  return p.ui.EntryResult != "ESC";
}

// Location, ticket and date, again and again, until Esc.
void EnterTickets(Program& p) {
  ClearWorkArea(p);
  DrawBox(p, 8, 21, 16, 58, kFalse);
  PrintAtColour(p, 8, 31, " Keyboard Entry ", kColourText);
  ShowMessageBar(p, " <Esc>=Stop ");
  for (int counted = 0;;) {
    ShowBottomLine(p, "Counted: " + std::to_string(counted));
    if (!Ask(p, 10, "Location", "A", 6) || !Ask(p, 12, "Ticket", "PI", 6) || !Ask(p, 14, "Drop Date", "D", 6))
      break;
    ++counted;
    for (int16_t row : {10, 12, 14}) ClearWindow(p, row, 38, row, 45);
  }
  ClearWorkArea(p);
}

// Offers the menu until Esc: its first item runs first_item, the others
// only say that they are not in the demo.
void RunMenu(Program& p, const Menu& menu, void (*first_item)(Program&), const std::string& not_here) {
  for (;;) {
    SetMenuWindow(p, menu.title, menu.items, menu.top, menu.left, menu.style);
    const int16_t choice = Choose(p);
    if (choice == 0) break;
    if (choice == 1)
      first_item(p);
    else
      ShowErrorWaitEsc(p, not_here);
  }
}

void ChooseEntryMethod(Program& p) {
  RunMenu(p, {" Entry Method ", {" 1  Keyboard", " 2  Datawand"}, 13, 47, 2}, EnterTickets,
          "No Datawand In This Demo");
  ClearWorkArea(p);
}

void RunMainMenu(Program& p) {
  RunMenu(p,
          {"      Physical Inventory     ",
           {"1  Add Physical Tickets", "2  Discrepancy Report", "3  Missing Tickets Report",
            "4  Review Physical File", "5  Initialize Physical File"},
           6, 4, 0},
          ChooseEntryMethod, "Not In This Demo");
  ShowMessageBar(p, "Please Stand By...");
}

const char kUsage[] =
    "Usage: menudemo [--help | --version]\n"
    "A demo of the screen library, full screen (80 x 25): a main menu, a second menu and\n"
    "a field entry screen. Reads KR3.MAS from the current directory. Esc goes back.\n";

}  // namespace

int main(int argc, char** argv) {
  if (const auto done = app::AnswerInfoOptions(argc, argv, kUsage, "menudemo 1.0.0")) return *done;
  return app::RunProgram({kTitle, true}, [](Program& p) {
    p.shop.ShopConfig[frame::kShopName] = "Demo Shop";
    p.shop.ShopConfig[frame::kStationNumber] = " 1";
    app::LoadKeyTables(p, "KR3.MAS", 19);
    ClearToEnd(p, 1, 1);
    const std::string name = p.shop.ShopConfig[frame::kShopName];
    app::CheckSystemDate(p);
    DrawTitleBar(p, kTitle, name, p.shop.SystemDate);
    RunMainMenu(p);
  });
}
