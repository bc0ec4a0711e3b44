// F1 in a menu and in a field: the help of the keys that work there, over
// the screen until Esc, then the screen as it was and the entry going on.
#include "ui/key_help.h"

#include "platform/keymap.h"
#include "tests/ui/ui_fixture.h"
#include "ui/field_entry.h"
#include "ui/menu.h"

namespace shop::ui {
namespace {

constexpr uint8_t kDown = 80;

// A console that keeps the screen as it was when each Esc was read.
class SnapshotConsole : public platform::VirtualConsole {
 public:
  int readKey() override {
    const int key = VirtualConsole::readKey();
    if (key == 27) screens.push_back(screenText());
    return key;
  }
  std::string screenText() const {
    std::string text;
    for (int row = 1; row <= platform::kScreenRows; ++row) text += video().rowText(row) + "\n";
    return text;
  }
  std::vector<std::string> screens;
};

class KeyHelpTest : public testing::UiTest {
 protected:
  KeyHelpTest() {
    setShopKeyTables();
    p.os.console = &snap;
  }
  SnapshotConsole snap;
};

TEST_F(KeyHelpTest, F1InAMenuShowsItsKeysUntilEscAndTheMenuGoesOn) {
  SetMenuWindow(p, "     Physical Inventory      ", {"1  Add", "2  Display", "3  Print"}, 6, 4, 0);
  snap.type("\x1b");
  p.ui.KeyTableMask = "1";
  MenuSelect(p, 0);  // drawn once, left with Esc
  ASSERT_EQ(snap.screens.size(), 1u);
  const std::string menu = snap.screenText();
  snap.typeExtended(platform::kScanF1);
  snap.type("\x1b");  // leaves the help
  snap.typeExtended(kDown);
  snap.type("\r");
  p.ui.MenuWindow.cur_row = 1;
  p.ui.KeyTableMask = "1";
  MenuSelect(p, 0);
  EXPECT_EQ(p.ui.MenuWindow.cur_row, 2);
  ASSERT_EQ(snap.screens.size(), 2u);
  const std::string& help = snap.screens[1];
  for (const char* line : {"Keys that work here", "Esc      leave, or go back", "Enter    choose or take what is typed", "Down     the line below",
                           "an item's first letter or digit chooses it", "F1       this help; Esc leaves it"}) {
    EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;
  }
  EXPECT_EQ(snap.screenText().substr(0, 300), menu.substr(0, 300));  // the screen put back (the item moved below)
  EXPECT_FALSE(p.ui.in_menu);
}

TEST_F(KeyHelpTest, F1InAFieldTellsWhatTypingDoesAndTheFieldKeepsWhatWasTyped) {
  snap.type("AB");
  snap.typeExtended(platform::kScanF1);
  snap.type("\x1b" "C\r");
  const std::string before = snap.screenText();
  p.ui.KeyTableMask = "1";
  FieldEntry(p, 10, 5, "A", 6, 0);
  EXPECT_EQ(p.ui.EntryResult, "ABC");
  ASSERT_EQ(snap.screens.size(), 1u);
  EXPECT_NE(snap.screens[0].find("type up to 6 characters; Backspace rubs out"), std::string::npos) << snap.screens[0];
  EXPECT_NE(snap.screens[0].find("Esc      leave, or go back"), std::string::npos) << snap.screens[0];
  EXPECT_EQ(snap.screenText().find("Keys that work here"), std::string::npos);
  EXPECT_NE(snap.screenText().find("ABC"), std::string::npos);
}

TEST_F(KeyHelpTest, TheLinesFollowTheFieldKind) {
  p.ui.KeyTableMask = "0001";  // the navigation table
  const std::vector<std::string> date = KeyHelpLines(p, "D", 6);
  EXPECT_NE(std::find(date.begin(), date.end(), "type the date as MMDDYY; Backspace rubs out"), date.end());
  EXPECT_NE(std::find(date.begin(), date.end(), "PgDn     the next page"), date.end());
  EXPECT_EQ(std::find(date.begin(), date.end(), "Esc      leave, or go back"), date.end());  // not in table 4
  const std::vector<std::string> yes_no = KeyHelpLines(p, "L", 1);
  EXPECT_NE(std::find(yes_no.begin(), yes_no.end(), "type Y or N"), yes_no.end());
}

}  // namespace
}  // namespace shop::ui
