#include "ui/screen.h"

#include "ui/video.h"

namespace shop::ui {
namespace {

constexpr int16_t kMessageRow = 22;
constexpr int16_t kPromptRow = 25;
const std::string kBlankRow(platform::kScreenCols, ' ');


// A reverse-video bar across the row.
void DrawBar(Program& p, int16_t row) { PrintAtColour(p, row, 1, kBlankRow, kColourBar); }

}  // namespace

int CentreColumn(size_t length) {
  // floor(40 - length / 2 + 1/2), for any length.
  const long twice = 81 - static_cast<long>(length);
  return static_cast<int>(twice >= 0 ? twice / 2 : (twice - 1) / 2);
}

void PrintAt(Program& p, int16_t row, int16_t col, const std::string& text) { WriteText(p, row, col, text); }

void PrintAtColour(Program& p, int16_t row, int16_t col, const std::string& text, int16_t colour) {
  SetColour(p, colour);
  PrintAt(p, row, col, text);
}

void DrawBox(Program& p, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t joined) {
  if (p.ui.EchoInput) SetColour(p, kColourFrame);
  DrawFrame(p, top, left, bottom, right, joined);
  p.ui.EchoInput = kTrue;
}

void ShowMessageBar(Program& p, const std::string& message) {
  ClearToEnd(p, kMessageRow, 1);
  DrawBar(p, kMessageRow);
  PrintAtColour(p, kMessageRow, static_cast<int16_t>(CentreColumn(message.size())), message, kColourBar);
  SetColour(p, kColourText);
}

}  // namespace shop::ui
