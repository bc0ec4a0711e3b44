#pragma once
// Screen output: text at a position, boxes, the title bar on row 1, the
// message bar on row 22, the bottom line on row 25 and the waits for Esc.
// Rows and columns are 1-based, row first.
#include <cstdint>
#include <string>

#include "ui/context.h"

namespace shop::ui {

// The column that centres a text of the given length on an 80-column row
// (40 - length / 2, a half column rounded up).
int CentreColumn(size_t length);

// Writes text at (row, col) in the current colour; the cursor ends just after
// it, so an empty text only parks the cursor.
void PrintAt(UiContext& p, int16_t row, int16_t col, const std::string& text);
// Selects the colour (it stays current), then PrintAt.
void PrintAtColour(UiContext& p, int16_t row, int16_t col, const std::string& text, int16_t colour);
// Clears the rectangle and frames it: in colour 0 unless EchoInput is false,
// when the current colour is kept. EchoInput is true again afterwards.
void DrawBox(UiContext& p, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t joined);
// Row 1: the left and right texts in the reverse-video bar, the centre text
// in the bar when it is the shop name, bright white otherwise.
void DrawTitleBar(UiContext& p, const std::string& left, const std::string& centre, const std::string& right);
// Row 25: the prompt at the left, "Stn:" + station + the clock at column 64.
void ShowBottomLine(UiContext& p, const std::string& text);
// Clears rows 22 to 25 and centres the message in a reverse-video bar on row
// 22; the screen is drawn at once.
void ShowMessageBar(UiContext& p, const std::string& message);
// Draws the screen now, for what a program shows while it works.
void ShowScreen(UiContext& p);
// Shows the message on row 25 with "...Press <Esc>" and waits for Esc.
void ShowErrorWaitEsc(UiContext& p, const std::string& message);
// Shows "Press <Esc>" on row 25 and waits for Esc; EntryResult ends empty.
void WaitForEsc(UiContext& p);

}  // namespace shop::ui
