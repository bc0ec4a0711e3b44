/*
 * Draws the title bar, message bar, prompt row and error prompts on top of the video routines.
 * Text goes through PrintAtColour to WriteText, and the colour set last stays current for the next
 * caller. The waits for Esc run through FieldEntry and replace p.ui.KeyTableMask, so a caller must
 * set its own mask again before its next field.
 */
#include "ui/screen.h"

#include <algorithm>

#include "frame/dates.h"
#include "ui/field_entry.h"
#include "ui/video.h"

namespace shop::ui {
namespace {

constexpr int16_t kMessageRow = 22;
constexpr int16_t kPromptRow = 25;
const std::string kBlankRow(platform::kScreenCols, ' ');
const std::string kEscTableOnly = "1";

void ClearRow(UiContext& p, int16_t row) { ClearWindow(p, row, 1, row, platform::kScreenCols); }

// A reverse-video bar across the row.
void DrawBar(UiContext& p, int16_t row) { PrintAtColour(p, row, 1, kBlankRow, kColourBar); }

// A one-character key field on row 25 that only a key of table 1 ends.
void WaitForEscKey(UiContext& p, int16_t col) {
  p.ui.KeyTableMask = kEscTableOnly;
  FieldEntry(p, col, kPromptRow, "K", 1, 0);
}

}  // namespace

int CentreColumn(size_t length) {
  // floor(40 - length / 2 + 1/2), for any length.
  const long twice = 81 - static_cast<long>(length);
  // Division cuts toward zero, so a negative odd value needs the extra -1 to round down: length 84
  // gives -3, then -4 / 2 = -2. Length 5 gives 76 / 2 = 38.
  return static_cast<int>(twice >= 0 ? twice / 2 : (twice - 1) / 2);
}

void PrintAt(UiContext& p, int16_t row, int16_t col, const std::string& text) { WriteText(p, row, col, text); }

void PrintAtColour(UiContext& p, int16_t row, int16_t col, const std::string& text, int16_t colour) {
  SetColour(p, colour);
  PrintAt(p, row, col, text);
}

void DrawBox(UiContext& p, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t joined) {
  if (p.ui.EchoInput) SetColour(p, kColourFrame);
  DrawFrame(p, top, left, bottom, right, joined);
  p.ui.EchoInput = kTrue;
}

void DrawTitleBar(UiContext& p, const std::string& left, const std::string& centre, const std::string& right) {
  ClearRow(p, 1);
  DrawBar(p, 1);
  PrintAtColour(p, 1, 2, left, kColourBar);
  PrintAtColour(p, 1, 72, right, kColourBar);
  const bool shop_name = centre == p.shop.ShopConfig[frame::kShopName];
  // The column is worked out without the two added blanks, which centres the padded text: 4
  // characters give column 38 for the blank and 39 to 42 for the text.
  PrintAtColour(p, 1, static_cast<int16_t>(CentreColumn(centre.size())), " " + centre + " ",
                shop_name ? kColourBar : kColourText);
  SetColour(p, kColourText);
}

void ShowBottomLine(UiContext& p, const std::string& text) {
  ClearRow(p, kPromptRow);
  frame::ReadClock(p);
  ClearWindow(p, 24, 71, 24, platform::kScreenCols);
  PrintAtColour(p, kPromptRow, 64, "Stn:" + p.shop.ShopConfig[frame::kStationNumber] + "  " + p.dates.ClockTime,
                kColourFrame);
  // Written last, so the cursor ends after the prompt and a text longer than 63 characters covers
  // the station and clock.
  PrintAtColour(p, kPromptRow, 1, text, kColourText);
}

void ShowMessageBar(UiContext& p, const std::string& message) {
  const std::string shown = p.os.console->fitMessage(message, platform::kScreenCols);
  ClearToEnd(p, kMessageRow, 1);
  DrawBar(p, kMessageRow);
  // A message of the full 80 columns gives CentreColumn 0, so the start is held at column 1.
  PrintAtColour(p, kMessageRow, static_cast<int16_t>(std::max(CentreColumn(shown.size()), 1)), shown, kColourBar);
  SetColour(p, kColourText);
  ShowScreen(p);
}

void ShowScreen(UiContext& p) { p.os.console->present(); }

// Where a message too long for the prompt row is split: at the last blank
// within the row above when the rest then fits beside the prompt, else at
// that row's end.
size_t SplitPoint(const std::string& message, size_t last_width) {
  // The row above also shows a blank on each side of the text, which leaves 78 columns.
  const size_t widest = platform::kScreenCols - 2;
  const size_t blank = message.rfind(' ', widest);
  // With 61 columns for the rest, a 100-character message whose last blank in reach is at 70
  // splits there and leaves 29. With that blank at 30 the rest would be 69, so the split falls at
  // 78.
  if (blank != std::string::npos && blank > 0 && message.size() - blank - 1 <= last_width) return blank;
  return std::min(widest, message.size());
}

void ShowErrorWaitEsc(UiContext& p, const std::string& message) {
  // " message...Press <Esc>", three blanks, the key field in column 80 at most;
  // a longer message begins on the row above.
  const size_t width = platform::kScreenCols - 19;
  std::string last_line = message;
  const bool two_lines = message.size() > width;
  if (two_lines) {
    const size_t split = SplitPoint(message, width);
    ClearRow(p, kPromptRow - 1);
    PrintAtColour(p, kPromptRow - 1, 1, " " + message.substr(0, split) + " ", kColourBar);
    // Skips the blank at the split so the last line does not start with it. The size test comes
    // before the index because the split can equal the message's length, which leaves an empty
    // last line.
    last_line = message.substr(std::min(message.size(), split + (split < message.size() && message[split] == ' ')));
  }
  const std::string shown = p.os.console->fitMessage(last_line, width);
  const auto length = static_cast<int16_t>(shown.size());
  ClearRow(p, kPromptRow);
  PrintAtColour(p, kPromptRow, 1, " " + shown + " ", kColourBar);
  PrintAtColour(p, kPromptRow, static_cast<int16_t>(length + 2), "...Press <Esc>", kColourText);
  // At the full 61 characters the prompt takes columns 63 to 76 and the field column 80, the last
  // on the row.
  WaitForEscKey(p, static_cast<int16_t>(length + 19));
  ClearRow(p, kPromptRow);
  if (two_lines) ClearRow(p, kPromptRow - 1);
}

void WaitForEsc(UiContext& p) {
  ClearRow(p, kPromptRow);
  PrintAtColour(p, kPromptRow, 1, "Press", kColourText);
  PrintAtColour(p, kPromptRow, 7, " <Esc> ", kColourBar);
  WaitForEscKey(p, 16);
  // Cleared so that a caller testing EntryResult does not take this Esc for a cancel of its own.
  p.ui.EntryResult.clear();
  ClearRow(p, kPromptRow);
}

}  // namespace shop::ui
