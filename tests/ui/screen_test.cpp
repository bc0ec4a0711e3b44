#include "ui/screen.h"

#include "frame/shop_state.h"

#include "tests/ui/ui_fixture.h"
#include "ui/video.h"

namespace shop::ui {
namespace {

using testing::UiTest;
using ScreenTest = UiTest;

TEST_F(ScreenTest, PrintAtWithEmptyTextOnlyParksTheCursor) {
  PrintAt(p, 7, 12, "");
  EXPECT_EQ(console.cursorRow(), 7);
  EXPECT_EQ(console.cursorCol(), 12);
  // An untouched cell reads 0 for both character and attribute, so 0 here, rather than a blank
  // (32), shows that nothing was written.
  EXPECT_EQ(charAt(7, 12), 0);
  EXPECT_EQ(attrAt(7, 12), 0);
}

TEST_F(ScreenTest, PrintAtInANewColourRepaintsTheWholeSpan) {
  PrintAtColour(p, 4, 1, "same", kColourText);
  PrintAtColour(p, 4, 1, "same", kColourBar);
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(attrAt(4, c), 0x70) << c;
  EXPECT_EQ(p.ui.attribute, 0x70);  // the colour stays current
  PrintAt(p, 5, 1, "x");
  EXPECT_EQ(attrAt(5, 1), 0x70);
}

TEST_F(ScreenTest, DrawBoxUsesFrameColourUnlessEchoInputIsFalse) {
  SetColour(p, kColourBar);
  DrawBox(p, 2, 2, 4, 6, 0);
  EXPECT_EQ(attrAt(2, 2), 0x02);
  EXPECT_EQ(charAt(2, 2), 201);  // double lines until a style is chosen
  EXPECT_EQ(p.ui.EchoInput, kTrue);

  SetColour(p, kColourBar);
  // EchoInput is a one-shot switch: kFalse makes the next frame use the current colour, and
  // DrawBox sets it back to kTrue, so a caller must clear it again before each such box.
  p.ui.EchoInput = kFalse;
  DrawBox(p, 2, 2, 4, 6, 0);
  EXPECT_EQ(attrAt(2, 2), 0x70);
  EXPECT_EQ(attrAt(3, 3), 0x02);  // the inside is cleared in 02h
  EXPECT_EQ(p.ui.EchoInput, kTrue);
}

TEST_F(ScreenTest, CentreColumnRoundsTheHalfColumnUp) {
  const struct {
    size_t length;
    // The column is 40 less half the length, with a half rounded up: 17 gives 31.5 and so 32, and
    // 83 gives -1.5 and so -1. Lengths from 80 up give columns left of the screen, which callers
    // have to deal with.
    int column;
  } cases[] = {{0, 40}, {1, 40}, {2, 39}, {17, 32}, {29, 26}, {80, 0}, {83, -1}};
  for (const auto& c : cases) EXPECT_EQ(CentreColumn(c.length), c.column) << c.length;
}

TEST_F(ScreenTest, TitleBarShowsTheShopNameInTheBarAndOtherCentresBright) {
  p.shop.ShopConfig[frame::kShopName] = "Main Street Shop";  // 16 characters: column 32
  // Both texts have 16 characters, so they land on the same columns and only the colour differs:
  // the bar's when the centre equals the configured shop name, bright otherwise.
  for (const std::string centre : {"Main Street Shop", "Other Centre Txt"}) {
    DrawTitleBar(p, "PHYSICALS", centre, "01/15/96");
    EXPECT_EQ(textAt(1, 1, 10), " PHYSICALS");
    EXPECT_EQ(textAt(1, 32, 49), " " + centre + " ");
    EXPECT_EQ(textAt(1, 72, 80), "01/15/96 ");
    EXPECT_EQ(attrAt(1, 1), 0x70);
    EXPECT_EQ(attrAt(1, 80), 0x70);
    EXPECT_EQ(attrAt(1, 40), centre == "Main Street Shop" ? 0x70 : 0x0F) << centre;
    EXPECT_EQ(p.ui.attribute, 0x0F);
  }
}

TEST_F(ScreenTest, BottomLineShowsPromptStationAndClock) {
  p.shop.ShopConfig[frame::kStationNumber] = " 3";
  clock.set("01-15-1996", "14:05:00");
  // Old text lies under both rows to show what is wiped: all of row 25, but only columns 71 to 80
  // of row 24, so 11 of the 21 x's remain.
  PrintAtColour(p, 24, 60, std::string(21, 'x'), kColourText);
  PrintAtColour(p, 25, 1, std::string(80, 'y'), kColourText);
  ShowBottomLine(p, "Select Option");
  // The prompt's 13 characters and 50 blanks fill columns 1 to 63, which puts the station and
  // clock at column 64. The cursor waits in column 14, right after the prompt.
  EXPECT_EQ(textAt(25, 1, 80), "Select Option" + std::string(50, ' ') + "Stn: 3   2:05 PM ");
  EXPECT_EQ(textAt(24, 60, 80), std::string(11, 'x') + std::string(10, ' '));
  EXPECT_EQ(attrAt(25, 1), 0x0F);
  EXPECT_EQ(attrAt(25, 64), 0x02);
  EXPECT_EQ(attrAt(25, 80), 0x02);
  EXPECT_EQ(p.ui.attribute, 0x0F);
  EXPECT_EQ(console.cursorCol(), 14);
}

TEST_F(ScreenTest, ShowMessageBarClearsRowsBelowAndCentresTheMessage) {
  PrintAtColour(p, 24, 1, "old text", kColourText);
  ShowMessageBar(p, " <Esc>=Stop ");  // 12 characters: column 34
  EXPECT_EQ(textAt(22, 34, 45), " <Esc>=Stop ");
  EXPECT_EQ(textAt(22, 1, 33), std::string(33, ' '));
  for (int c : {1, 40, 80}) EXPECT_EQ(attrAt(22, c), 0x70) << c;
  EXPECT_EQ(textAt(24, 1, 8), "        ");
  EXPECT_EQ(attrAt(24, 1), 0x02);
  EXPECT_EQ(p.ui.attribute, 0x0F);
}

// The screen while the wait's key field is up: the keys run out there.
TEST_F(ScreenTest, ShowErrorWaitEscPlacesTheMessageTheTextAndTheKeyField) {
  setShopKeyTables();
  EXPECT_THROW(ShowErrorWaitEsc(p, "No Tickets"), platform::KeyboardGone);  // 10 characters
  EXPECT_EQ(textAt(25, 1, 29), " No Tickets...Press <Esc>   _");
  for (int c = 1; c <= 11; ++c) EXPECT_EQ(attrAt(25, c), 0x70) << c;
  for (int c = 12; c <= 25; ++c) EXPECT_EQ(attrAt(25, c), 0x0F) << c;
  EXPECT_EQ(console.cursorCol(), 29);
}

// An error too long for the prompt row begins on the row above, split at a
// blank where the rest then fits, else at the row's end: nothing is cut
// and the key field stays in the row; longer still, the second row is cut
// and the full text kept for the shell.
TEST_F(ScreenTest, ALongErrorRunsOverTwoRows) {
  setShopKeyTables();
  const std::string command = "printer command \"lp -d counter -o raw\" failed with exit code 127: sh: 1: lp: not found";
  const std::string path = "Cannot open /srv/shop/" + std::string(50, 'd') + "/LPT1.PRN: No such file or directory";
  struct Case {
    std::string message, row24, row25;
  };
  // Row 24 holds 78 characters between two blanks, and row 25 holds 61 beside its leading blank
  // and the 18 of the prompt. The command breaks at the blank before "not", which would end at
  // character 80. The path's only early blank would leave 96 characters for row 25, so it is split
  // at 78 instead.
  const Case cases[] = {
      {command, " printer command \"lp -d counter -o raw\" failed with exit code 127: sh: 1: lp: ",
       " not found...Press <Esc>   _"},
      {path, " " + path.substr(0, 78) + " ", " " + path.substr(78) + "...Press <Esc>   _"},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(ShowErrorWaitEsc(p, c.message), platform::KeyboardGone);
    EXPECT_EQ(textAt(24, 1, static_cast<int>(c.row24.size())), c.row24);
    EXPECT_EQ(textAt(25, 1, static_cast<int>(c.row25.size())), c.row25);
    EXPECT_EQ(console.cursorCol(), static_cast<int>(c.row25.size()));
  }
  EXPECT_TRUE(console.cutMessages().empty());
  const std::string longer = path + " " + path;
  EXPECT_THROW(ShowErrorWaitEsc(p, longer), platform::KeyboardGone);
  EXPECT_EQ(console.cursorCol(), 80);
  // Only the second row's text is kept, from character 78 on, since row 24 already shows the first
  // 78 in full.
  EXPECT_EQ(console.cutMessages(), std::vector<std::string>{longer.substr(78)});
}

TEST_F(ScreenTest, ALongMessageBarFillsItsRowOnly) {
  const std::string message = std::string(40, 'a') + std::string(41, 'b');
  ShowMessageBar(p, message);
  // 81 characters are one too many, so the middle gives way to three dots: 38 + 3 + 39 = 80. Both
  // ends of the message stay readable.
  EXPECT_EQ(textAt(22, 1, 80), std::string(38, 'a') + "..." + std::string(39, 'b'));
  EXPECT_EQ(charAt(21, 80), 0) << "nothing runs back onto row 21";
  EXPECT_EQ(console.cutMessages(), std::vector<std::string>{message});
  ShowMessageBar(p, std::string(80, 'x'));
  EXPECT_EQ(textAt(22, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(charAt(21, 80), 0);
  EXPECT_EQ(console.cutMessages().size(), 1u) << "a message that fits is not kept";
}

TEST_F(ScreenTest, WaitForEscShowsItsPromptAndKeyField) {
  setShopKeyTables();
  EXPECT_THROW(WaitForEsc(p), platform::KeyboardGone);
  EXPECT_EQ(textAt(25, 1, 16), "Press  <Esc>   _");
  EXPECT_EQ(attrAt(25, 1), 0x0F);
  EXPECT_EQ(attrAt(25, 7), 0x70);
  EXPECT_EQ(attrAt(25, 13), 0x70);
}

TEST_F(ScreenTest, WaitsEndOnlyOnEscAndClearTheRow) {
  setShopKeyTables();
  for (bool error : {true, false}) {
    // Enter, plus and the extended code 80 all have entries in the shop's key tables, yet must not
    // end the wait. No pending keys afterwards shows that each was read and passed over.
    console.type("x\r+");
    console.typeExtended(80);
    console.type("\x1b");
    if (error)
      ShowErrorWaitEsc(p, "Bad");
    else
      WaitForEsc(p);
    // The error wait runs first and leaves "ESC" behind, so the second round also proves that
    // WaitForEsc empties the result.
    EXPECT_EQ(p.ui.EntryResult, error ? "ESC" : "");
    EXPECT_EQ(console.pendingKeys(), 0u);
    EXPECT_EQ(textAt(25, 1, 80), std::string(80, ' '));
    EXPECT_TRUE(p.ui.KeyTableMask.empty());
  }
}

}  // namespace
}  // namespace shop::ui
