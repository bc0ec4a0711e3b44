/*
 * Checks the basic writing calls cell by cell: colours, box styles, frames, text, clearing and the
 * cursor. SetColour and SelectBoxStyle only store a choice in the program, and a later WriteText
 * or DrawFrame draws with it, so the choice has to come first.
 */
#include "ui/video.h"

#include "tests/ui/ui_fixture.h"

namespace shop::ui {
namespace {

using testing::UiTest;
using VideoTest = UiTest;

TEST_F(VideoTest, SetColourPicksTheTableEntryAndOutOfRangeIsInvisible) {
  const struct {
    int16_t index;
    uint8_t attribute;
  } cases[] = {{0, 0x02}, {1, 0x0F}, {2, 0x70}, {6, 0xF0}, {9, 0x89}, {10, 0x00}, {-1, 0x00}};
  // Index 10 and -1 lie outside the table and give attribute 0x00, black on black: the text is
  // written but cannot be seen.
  for (const auto& c : cases) {
    SetColour(p, c.index);
    WriteText(p, 3, 1, "x");
    EXPECT_EQ(attrAt(3, 1), c.attribute) << c.index;
  }
}

TEST_F(VideoTest, SelectBoxStyleFoldsStylesFourToElevenOntoZeroToThree) {
  const struct {
    int16_t style;
    uint8_t top_left;
  } cases[] = {{0, 201}, {1, 218}, {2, 214}, {3, 213}, {6, 214}, {9, 218}, {11, 213}};
  // The style is folded by its remainder after division by 4: 6 draws as 2, 9 as 1 and 11 as 3.
  for (const auto& c : cases) {
    SelectBoxStyle(p, c.style);
    EXPECT_EQ(p.ui.box_chars[kTopLeft], c.top_left) << c.style;
  }
}

TEST_F(VideoTest, DrawFrameStyleOneWritesTheSingleLineCodes) {
  SelectBoxStyle(p, 1);
  SetColour(p, 1);
  DrawFrame(p, 3, 5, 5, 20, 0);
  EXPECT_EQ(charAt(3, 5), 218);
  EXPECT_EQ(charAt(3, 20), 191);
  EXPECT_EQ(charAt(4, 5), 179);
  EXPECT_EQ(charAt(4, 20), 179);
  EXPECT_EQ(charAt(5, 5), 192);
  EXPECT_EQ(charAt(5, 20), 217);
  for (int c = 6; c <= 19; ++c) {
    EXPECT_EQ(charAt(3, c), 196) << c;
    EXPECT_EQ(charAt(5, c), 196) << c;
  }
  EXPECT_EQ(charAt(4, 12), ' ');
  EXPECT_EQ(attrAt(4, 12), 0x02);  // the inside is cleared, not painted
  EXPECT_EQ(attrAt(3, 5), 0x0F);
  EXPECT_EQ(charAt(3, 21), 0);  // nothing outside the frame

  // A last argument of 1 turns the top corners into the tee pieces 195 and 180, so the frame joins
  // on to lines above it. The bottom left corner stays 192.
  DrawFrame(p, 3, 5, 5, 20, 1);
  EXPECT_EQ(charAt(3, 5), 195);
  EXPECT_EQ(charAt(3, 20), 180);
  EXPECT_EQ(charAt(5, 5), 192);
}

TEST_F(VideoTest, WriteTextBellTakesNoCellAndCursorCountsEveryCharacter) {
  SetColour(p, 1);
  // A and B land in columns 10 and 11, but the bell still counts for the length: three cells are
  // painted, and the cursor goes to 10 + 3 = 13.
  WriteText(p, 2, 10, "A\aB");
  EXPECT_EQ(textAt(2, 10, 12), "AB ");
  EXPECT_EQ(attrAt(2, 12), 0x0F);  // the whole span is painted
  EXPECT_EQ(console.bells(), 1);
  EXPECT_EQ(console.cursorRow(), 2);
  EXPECT_EQ(console.cursorCol(), 13);
}

TEST_F(VideoTest, WriteTextRunsIntoTheNextRowAndStopsAtTheEndOfTheScreen) {
  WriteText(p, 1, 79, "abcd");
  EXPECT_EQ(textAt(1, 79, 80), "ab");
  EXPECT_EQ(textAt(2, 1, 2), "cd");
  // The text wraps but the cursor does not: 79 + 4 = 83 is held at column 80.
  EXPECT_EQ(console.cursorCol(), 80);  // held on the screen
  WriteText(p, 25, 78, "wxyz");
  EXPECT_EQ(textAt(25, 78, 80), "wxy");
}

TEST_F(VideoTest, ClearToEndBlanksTheRectangleDownToTheCorner) {
  SetColour(p, 2);
  for (int16_t r = 20; r <= 25; ++r) WriteText(p, r, 1, std::string(80, 'x'));
  // A rectangle is cleared, not a run of cells, so columns 1 to 9 keep their text on rows 22 to
  // 25. The blanks get 0x02 even though colour 2, 0x70, is current.
  ClearToEnd(p, 22, 10);
  EXPECT_EQ(textAt(21, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(textAt(22, 1, 9), std::string(9, 'x'));
  EXPECT_EQ(textAt(25, 10, 80), std::string(71, ' '));
  EXPECT_EQ(attrAt(25, 80), 0x02);
}

TEST_F(VideoTest, GetCurrentDriveSetsOnlyTheFirstCharacter) {
  files.setCurrentDrive('F');
  std::string drive = "xyz";
  GetCurrentDrive(p, drive);
  EXPECT_EQ(drive, "Fyz");
  // An empty string has no first character to replace, so it has to grow by one to hold the
  // letter.
  std::string empty;
  GetCurrentDrive(p, empty);
  EXPECT_EQ(empty, "F");
}

TEST_F(VideoTest, SetCursorShapeReachesTheConsole) {
  SetCursorShape(p, 14, 14);
  EXPECT_EQ(console.cursorStart(), 14);
  EXPECT_EQ(console.cursorEnd(), 14);
}

}  // namespace
}  // namespace shop::ui
