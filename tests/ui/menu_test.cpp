/*
 * Runs the menu against a scripted console and checks what it draws, which item it returns and
 * which key name it leaves in EntryResult. Each test describes the menu with SetMenuWindow, queues
 * its keys, and only then calls MenuSelect, which reads them until one ends the menu. The choice
 * comes back in MenuWindow.cur_row, with 0 for Esc. Changes to MenuWindow, such as style or
 * auto_select, are made between the set-up and the call.
 */
#include "ui/menu.h"

#include "tests/ui/ui_fixture.h"
#include "ui/video.h"

namespace shop::ui {
namespace {

using testing::UiTest;

// Scan codes for typeExtended; the key tables hold them as three-digit text, such as "072" for Up.
constexpr uint8_t kUp = 72, kDown = 80, kPgDn = 81, kLeft = 75, kRight = 77;

class MenuTest : public UiTest {
 protected:
  MenuTest() { setShopKeyTables(); }

  // The physical inventory main menu: a 29-character title, five items.
  void setMainMenu(std::vector<std::string> items = {"1  Add Physical Tickets", "2  Physical Discrepancy Rpt",
                                                     "3  Missing Tickets Report", "4  Review Physical File",
                                                     "5  Initialize Physical File"}) {
    // The item box has its top border on row 6 and its text starts in column 4. The 29-character
    // title fills columns 4 to 32, which puts the frame in columns 3 and 33.
    SetMenuWindow(p, "     Physical Inventory      ", items, 6, 4, 0);
  }

  int16_t choose() {
    // The arrows are in table 4, which "1" alone does not switch on; MenuMask completes "1" to
    // "1004007001".
    p.ui.KeyTableMask = "1";
    MenuSelect(p, 0);
    return p.ui.MenuWindow.cur_row;
  }
  // Items count from 1 and stand two rows apart from row 7, so item 3 is on row 11.
  uint8_t itemAttr(int item) const { return attrAt(7 + (item - 1) * 2, 4); }
};

TEST_F(MenuTest, MainMenuOccupiesRowsFourToSixteenAndColumnsThreeToThirtyThree) {
  setMainMenu();
  console.type("\x1b");
  EXPECT_EQ(choose(), 0);
  EXPECT_EQ(charAt(4, 3), 201);
  EXPECT_EQ(charAt(4, 33), 187);
  EXPECT_EQ(charAt(5, 3), 186);
  EXPECT_EQ(textAt(5, 4, 32), "     Physical Inventory      ");
  EXPECT_EQ(charAt(6, 3), 204);  // the item box hangs from the title box
  EXPECT_EQ(charAt(6, 33), 185);
  EXPECT_EQ(charAt(16, 3), 200);
  EXPECT_EQ(charAt(16, 33), 188);
  EXPECT_EQ(charAt(17, 3), 0);
  EXPECT_EQ(charAt(10, 34), 0);
  // Row 11 gives '1' + 2, the "3" that opens the third item.
  for (int r : {7, 9, 11, 13, 15}) EXPECT_EQ(charAt(r, 4), '1' + (r - 7) / 2) << r;
  for (int r : {8, 10, 12, 14}) EXPECT_EQ(textAt(r, 4, 32), std::string(29, ' ')) << r;
  EXPECT_EQ(attrAt(4, 3), 0x02);   // frame
  EXPECT_EQ(attrAt(5, 10), 0x0F);  // title
  EXPECT_EQ(itemAttr(1), 0x70);    // the highlight stays after Esc
  EXPECT_EQ(itemAttr(2), 0x0F);
  EXPECT_EQ(charAt(25, 80), '_');  // the key field in the corner
  EXPECT_EQ(console.cursorStart(), 12);
  EXPECT_EQ(console.cursorEnd(), 13);
}

TEST_F(MenuTest, ArrowsStopAtTheEndsAndChoosingKeysTakeTheHighlightedItem) {
  // The highlight starts on item 1: Up leaves it there, and six Downs over five items stop at 5.
  const struct {
    std::vector<uint8_t> moves;
    const char* ending;  // a typed ending key, or "" for PgDn
    int16_t chosen;
    const char* result;
  } cases[] = {
      {{kUp}, "\r", 1, "CR"},
      {{kDown, kDown, kDown, kDown, kDown, kDown}, "\r", 5, "CR"},
      {{kDown, kDown, kUp}, "", 2, "PGDN"},
      {{kDown}, "\t", 2, "TAB"},
      {{kDown, kDown}, " ", 3, "SPCBR"},
      {{kDown}, "*", 2, "STAR"},
      {{kDown, kLeft, kRight}, "\r", 2, "CR"},  // left and right move nothing
  };
  for (const auto& c : cases) {
    // Setting the menu again puts cur_row back to 1; otherwise a case would start from the choice
    // of the one before.
    setMainMenu();
    for (uint8_t scan : c.moves) console.typeExtended(scan);
    if (*c.ending)
      console.type(c.ending);
    else
      console.typeExtended(kPgDn);
    EXPECT_EQ(choose(), c.chosen) << c.result;
    EXPECT_EQ(p.ui.EntryResult, c.result);
    for (int item = 1; item <= 5; ++item) EXPECT_EQ(itemAttr(item), item == c.chosen ? 0x70 : 0x0F) << item;
  }
}

TEST_F(MenuTest, FirstCharacterChoosesTheUpperItemAndOthersChangeNothing) {
  setMainMenu({" a first", " B second", " b third", " c fourth"});
  console.typeExtended(kDown);
  console.typeExtended(kDown);
  // Two Downs put the highlight on item 3, "x" matches nothing, and "b" takes item 2. The match
  // therefore starts from the top, not from the highlight, and ignores case and the leading blank.
  console.type("xb");
  EXPECT_EQ(choose(), 2);
  EXPECT_EQ(p.ui.EntryResult, "b");

  setMainMenu({" a first", " b second"});
  console.type("x");
  console.typeExtended(kDown);
  console.type("\x1b");
  // Esc returns 0, yet the highlight stays on item 2, where Down had moved it.
  EXPECT_EQ(choose(), 0);
  EXPECT_EQ(itemAttr(2), 0x70);
}

// A key name the menu does not act on is a whole word, not a first character.
TEST_F(MenuTest, AnOtherKeyNameChoosesNoItem) {
  setKeyTables({{{"27", "ESC"}}, {}, {}, {{"071", "HOME"}}, {}, {}, {}, {}, {}, {}});
  setMainMenu({" 1 first", " 2 second", " H third"});
  // HOME and the third item both begin with H. The menu must neither choose that item nor end, so
  // the "2" after it is still read and decides.
  console.typeExtended(71);
  console.type("2");
  EXPECT_EQ(choose(), 2);
  EXPECT_EQ(console.pendingKeys(), 0u);
}

TEST_F(MenuTest, WithoutAutoSelectAMatchOnlyMovesTheHighlight) {
  setMainMenu();
  // This must follow setMainMenu, because SetMenuWindow turns auto_select on. "4" then only moves
  // the highlight, and Enter ends the menu with "CR".
  p.ui.MenuWindow.auto_select = kFalse;
  console.type("4\r");
  EXPECT_EQ(choose(), 4);
  EXPECT_EQ(p.ui.EntryResult, "CR");
}

TEST_F(MenuTest, BangShowsTheAvailableMemoryAndTheMenuGoesOn) {
  setMainMenu();
  console.setAvailableMemory(524288);
  console.type("!2");
  EXPECT_EQ(choose(), 2);
  EXPECT_EQ(textAt(1, 1, 14), " 524288 Bytes ");
}

TEST_F(MenuTest, StyleSetsFrameCharactersAndColours) {
  const struct {
    int16_t style;
    // Attributes keep the background in the high four bits and the text colour in the low four:
    // 0x70 is black on grey, 0x02 green on black. In style 9 the highlight has the same colours as
    // the items.
    uint8_t corner, frame, title, item, highlight;
  } cases[] = {{3, 213, 0x02, 0x0F, 0x02, 0x70},
               {5, 218, 0x70, 0x70, 0x70, 0x0F},
               {9, 218, 0x02, 0x70, 0x02, 0x02}};
  for (const auto& c : cases) {
    setMainMenu();
    p.ui.MenuWindow.style = c.style;
    console.type("\x1b");
    choose();
    EXPECT_EQ(charAt(4, 3), c.corner) << c.style;
    EXPECT_EQ(attrAt(4, 3), c.frame) << c.style;
    EXPECT_EQ(attrAt(5, 4), c.title) << c.style;
    EXPECT_EQ(itemAttr(2), c.item) << c.style;
    EXPECT_EQ(itemAttr(1), c.highlight) << c.style;
    EXPECT_EQ(attrAt(8, 4), c.item > 1 ? c.item : 0x02) << c.style;  // rows between items
  }
}

TEST_F(MenuTest, SetMenuWindowFitsItemsToTheTitle) {
  SetMenuWindow(p, " Entry Method ", {" 1  Keyboard", " 2  Datawand Upload Now"}, 13, 47, 2);
  const auto& m = p.ui.MenuWindow;
  // Items are stored from index 1, so two items need three rows of cells. The title is 14
  // characters wide: the shorter item is padded to that width and the longer one cut.
  ASSERT_EQ(m.cells.size(), 3u);
  EXPECT_EQ(m.cells[1][1], " 1  Keyboard  ");
  EXPECT_EQ(m.cells[2][1], " 2  Datawand U");
  EXPECT_EQ(m.item_count, 2);
  EXPECT_EQ(m.cur_row, 1);
  EXPECT_EQ(m.row_step, 2);
  EXPECT_EQ(m.auto_select, kTrue);
}

TEST_F(MenuTest, MenuMaskCompletesShortMasks) {
  const struct {
    // The given characters replace the start of "1004007001", so "12" becomes "1204007001". The
    // nine-character mask and the longer one stay as they are.
    const char* mask;
    const char* menu_mask;
  } cases[] = {{"", "1004007001"},
               {"1", "1004007001"},
               {"12", "1204007001"},
               {"12345678", "1234567801"},
               {"123456789", "123456789"},
               {"12345678901", "12345678901"}};
  for (const auto& c : cases) EXPECT_EQ(MenuMask(c.mask), c.menu_mask) << c.mask;
}

}  // namespace
}  // namespace shop::ui
