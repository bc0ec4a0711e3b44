#pragma once
// Direct-video routines: the current colour and box characters, text and
// frames written straight into video memory, rectangle clears, the cursor
// shape and the current drive.
#include <cstdint>
#include <string>

#include "ui/context.h"

namespace shop::ui {

// Colour indexes with a fixed role on every screen.
inline constexpr int16_t kColourFrame = 0;  // frames, station/clock text, cleared background
inline constexpr int16_t kColourText = 1;   // normal text, templates, entered values
inline constexpr int16_t kColourBar = 2;    // title bar, message bar, reverse video

// The attribute every clear leaves (green on black).
inline constexpr uint8_t kClearAttribute = 0x02;

// Attribute of a colour index 0 to 9; 00h (invisible) for any other.
uint8_t ColourAttribute(int16_t index);

void SetColour(UiContext& p, int16_t index);
void SetBoxChar(UiContext& p, int16_t code, int16_t slot);
// Loads the eleven slots from box style 0 to 3; 4 to 11 stand for 0 to 3 again.
void SelectBoxStyle(UiContext& p, int16_t style);
// Blanks the rectangle and draws its frame in the current attribute; joined
// makes the top corners tees.
void DrawFrame(UiContext& p, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t joined);
// Paints the span in the current attribute and writes the text; character 7
// sounds the bell and takes no cell. The cursor ends just after the span.
void WriteText(UiContext& p, int16_t row, int16_t col, const std::string& text);
void ClearWindow(UiContext& p, int16_t top, int16_t left, int16_t bottom, int16_t right);
void ClearToEnd(UiContext& p, int16_t row, int16_t col);
void SetCursorShape(UiContext& p, int16_t start, int16_t end);
// Puts the current drive letter into the first character of drive.
void GetCurrentDrive(UiContext& p, std::string& drive);

// Moves the cursor, held on the screen.
void PlaceCursor(UiContext& p, int row, int col);

}  // namespace shop::ui
