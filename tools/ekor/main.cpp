// The demo shop's menu program: lists the four programs and starts the chosen
// one in its place, looked up beside this executable, then on PATH. Esc or
// 0 ends it. Reads KR3.MAS from the current directory.
#include <string>
#include <vector>

#include "app/key_tables.h"
#include "app/exit.h"
#include "app/program.h"
#include "app/run_program.h"
#include "app/startup.h"
#include "platform/chain.h"
#include "ui/key_tables.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/video.h"

namespace {

using namespace shop;

constexpr const char* kSelf = "E$KOR";

struct MenuEntry {
  const char* item;
  const char* program;  // empty: leave the menu
};

// The order is the numbering: menu row n starts kEntries[n - 1], whatever digit its text shows.
// Exit is therefore row 5 although it is labelled 0.
const std::vector<MenuEntry> kEntries = {
    {"1  Physical Inventory", "physcnt"},    {"2  Inventory Aging Report", "agingrpt"},
    {"3  Location/Ticket Report", "locrpt"}, {"4  Customer Inactivity Report", "inactrpt"},
    {"0  Exit", ""},
};

void SetMainMenu(Program& p) {
  const std::string title = "        Shop Programs          ";
  auto& m = p.ui.MenuWindow;
  // Cell 0 holds the title, so the items begin at 1 and match cur_row. Assigning also drops the
  // cells of the previous call; without that the list would grow each time the menu is shown.
  m.cells.assign(1, {"", title});
  for (const auto& entry : kEntries) {
    std::string item = entry.item;
    // Pads each item to the title's width; an item longer than the title would be cut here.
    item.resize(title.size(), ' ');
    m.cells.push_back({"", item});
  }
  m.item_count = static_cast<int16_t>(kEntries.size());
  m.cur_row = 1;
  m.top = 6;
  m.left = 24;
  m.row_step = 2;
  m.style = 0;
  m.auto_select = ui::kTrue;
}

// The chosen entry's program, or empty when the operator leaves.
std::string ChooseProgram(Program& p) {
  SetMainMenu(p);
  ui::ShowMessageBar(p, " <Esc>=Exit  <Enter>=Select ");
  ui::ShowBottomLine(p, "Select Program");
  // Set again for each menu, because a key wait such as ShowErrorWaitEsc leaves the mask empty.
  p.ui.KeyTableMask = "1";
  ui::MenuSelect(p, 0);
  const int16_t choice = p.ui.MenuWindow.cur_row;
  // Esc leaves cur_row at 0, which the range test turns into the same empty name as the Exit row,
  // and which would otherwise index before the first entry.
  return choice >= 1 && choice <= static_cast<int16_t>(kEntries.size()) ? kEntries[choice - 1].program : "";
}

void RunMenu(Program& p) {
  // Comes first, since the menu and the error wait below both depend on the key tables.
  app::LoadKeyTables(p, app::kKeyTableFile, 1);
  app::CheckSystemDate(p);
  p.shop.ShopConfig[frame::kStationNumber] = " 1";
  ui::ClearToEnd(p, 1, 1);
  ui::DrawTitleBar(p, "MENU", "Shop Programs", p.shop.SystemDate);
  for (std::string program = ChooseProgram(p); !program.empty(); program = ChooseProgram(p)) {
    ui::ShowMessageBar(p, app::kStandByMessage);
    // A false return means the program did not start; the operator confirms the message with Esc
    // and the loop offers the menu again.
    if (!app::ChainTo(p, program)) {
      ui::ShowErrorWaitEsc(p, "Program " + program + " Is Not Installed");
    }
  }
}

const char kUsage[] =
    "Usage: E$KOR [--help | --version]\n"
    "The menu of the shop programs, full screen (80 x 25): physical inventory (physcnt),\n"
    "inventory aging (agingrpt), location/ticket (locrpt) and customer inactivity\n"
    "(inactrpt). The chosen program takes the menu's place and comes back to it when it\n"
    "ends. Run it in the shop's directory; it reads KR3.MAS there. Esc or 0 ends it.\n"
    "Installed as E$KOR (the name the programs return to) and shop-menu.\n"
    "See E$KOR(1) and shop-settings(7).\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before RunProgram, so that help and version text goes to an ordinary terminal; an
  // empty result means carry on.
  if (const auto done = app::AnswerInfoOptions(argc, argv, kUsage, "E$KOR 1.0.0")) return *done;
  return app::RunProgram({kSelf, true}, RunMenu);
}
