/*
 * Draws text and frames by setting characters and attributes cell by cell in the console's video
 * memory. The drawing routines take their look from p.ui: the attribute set by SetColour and the
 * box characters loaded by SelectBoxStyle or SetBoxChar, so both must be chosen before drawing.
 * Clearing ignores the current attribute and paints kClearAttribute.
 */
#include "ui/video.h"

#include <algorithm>
#include <array>

namespace shop::ui {
namespace {

constexpr std::array<uint8_t, 10> kColourTable = {0x02, 0x0F, 0x70, 0x01, 0x09,
                                                  0x82, 0xF0, 0x81, 0x8A, 0x89};

// Box styles in slot order 1 to 11 (code page 437).
constexpr std::array<std::array<uint8_t, kBoxSlots>, 4> kBoxStyles = {{
    {200, 205, 201, 186, 187, 188, 204, 185, 203, 202, 206},  // double
    {192, 196, 218, 179, 191, 217, 195, 180, 194, 193, 197},  // single
    {211, 196, 214, 186, 183, 189, 199, 182, 210, 208, 215},  // double vertical
    {212, 205, 213, 179, 184, 190, 198, 181, 209, 207, 216},  // double horizontal
}};

constexpr uint8_t kBell = 7;

platform::VideoMemory& Video(UiContext& p) { return p.os.console->video(); }

void PutCell(UiContext& p, int row, int col, int slot) {
  auto& video = Video(p);
  video.setChar(row, col, p.ui.box_chars[static_cast<size_t>(slot)]);
  video.setAttr(row, col, p.ui.attribute);
}

}  // namespace

uint8_t ColourAttribute(int16_t index) {
  if (index < 0 || index >= static_cast<int16_t>(kColourTable.size())) return 0x00;
  return kColourTable[static_cast<size_t>(index)];
}

void SetColour(UiContext& p, int16_t index) { p.ui.attribute = ColourAttribute(index); }

void SetBoxChar(UiContext& p, int16_t code, int16_t slot) {
  // Other slots are ignored, which keeps the write inside the array and slot 0 untouched.
  if (slot < 1 || slot > kBoxSlots) return;
  p.ui.box_chars[static_cast<size_t>(slot)] = static_cast<uint8_t>(code);
}

void SelectBoxStyle(UiContext& p, int16_t style) {
  int n = style;
  // Style 6 becomes 2 and style 9 becomes 1. Style 12 becomes 4, which the clamp lowers to 3, and
  // a negative style ends as 0.
  if (n > 7)
    n -= 8;
  else if (n > 3)
    n -= 4;
  n = std::clamp(n, 0, 3);  // a style outside 0 to 11 never reads past the table
  const auto& codes = kBoxStyles[static_cast<size_t>(n)];
  for (int slot = 1; slot <= kBoxSlots; ++slot)
    SetBoxChar(p, codes[static_cast<size_t>(slot - 1)], static_cast<int16_t>(slot));
}

void DrawFrame(UiContext& p, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t joined) {
  // Has to come before the edges, which it would wipe out. The inside keeps the clear attribute;
  // only the frame takes the current one.
  ClearWindow(p, top, left, bottom, right);
  // With tees in the corners the top edge reads as a dividing line under a box drawn above it.
  PutCell(p, top, left, joined ? kLeftTee : kTopLeft);
  for (int c = left + 1; c < right; ++c) PutCell(p, top, c, kHorizontal);
  PutCell(p, top, right, joined ? kRightTee : kTopRight);
  for (int r = top + 1; r < bottom; ++r) {
    PutCell(p, r, left, kVertical);
    PutCell(p, r, right, kVertical);
  }
  PutCell(p, bottom, left, kBottomLeft);
  for (int c = left + 1; c < right; ++c) PutCell(p, bottom, c, kHorizontal);
  PutCell(p, bottom, right, kBottomRight);
}

void WriteText(UiContext& p, int16_t row, int16_t col, const std::string& text) {
  const int n = static_cast<int>(text.size());
  // Done before the test for an empty text, so that one still moves the cursor. Bell characters
  // count in the length: "A", bell, "B" at column 5 fills columns 5 and 6, leaves a blank in 7 and
  // puts the cursor on 8.
  PlaceCursor(p, row, col + n);
  if (n == 0) return;
  auto& video = Video(p);
  // Cells are addressed through video memory offsets, so a span running past
  // column 80 continues on the next row and stops at the end of the screen.
  for (int i = 0; i < n; ++i) {
    // Each bell leaves one cell at the end of the span that no character reaches, so the old
    // contents are blanked here.
    video.setChar(row, col + i, ' ');
    video.setAttr(row, col + i, p.ui.attribute);
  }
  int cell = col;
  for (char ch : text) {
    if (static_cast<uint8_t>(ch) == kBell) {
      p.os.console->bell();
      continue;
    }
    video.setChar(row, cell++, static_cast<uint8_t>(ch));
  }
}

void ClearWindow(UiContext& p, int16_t top, int16_t left, int16_t bottom, int16_t right) {
  Video(p).clear(top, left, bottom, right, kClearAttribute);
}

// Clears a rectangle, not a run of text: with col above 1, the columns left of it stay on every
// row.
void ClearToEnd(UiContext& p, int16_t row, int16_t col) {
  ClearWindow(p, row, col, platform::kScreenRows, platform::kScreenCols);
}

void SetCursorShape(UiContext& p, int16_t start, int16_t end) { p.os.console->setCursorShape(start, end); }

void GetCurrentDrive(UiContext& p, std::string& drive) {
  const char letter = p.os.files->currentDrive();
  // An empty string becomes the letter alone; a longer one keeps all after its first character.
  if (drive.empty())
    drive.assign(1, letter);
  else
    drive[0] = letter;
}

// A text ending in column 80 asks for column 81 and gets 80; the cursor does not move on to the
// next row.
void PlaceCursor(UiContext& p, int row, int col) {
  p.os.console->setCursor(std::clamp(row, 1, platform::kScreenRows),
                          std::clamp(col, 1, platform::kScreenCols));
}

}  // namespace shop::ui
