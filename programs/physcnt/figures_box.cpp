/*
 * Puts a count's figures on the screen as framed rows of a label and a right-justified value.
 * CountedFigures gives the five rows that the live box and the summary share, and DrawFigures sets
 * out both, so a change to either affects the two displays. The live box has a fixed place checked
 * at compile time, while the summary adds rows of its own and waits for a key.
 */
#include "programs/physcnt/figures_box.h"

#include <string>
#include <utility>
#include <vector>

#include "frame/record_codec.h"
#include "programs/physcnt/physcnt_screen.h"
#include "ui/screen.h"
#include "ui/video.h"
#include "values/print_mask.h"

namespace shop::physcnt {
namespace {

constexpr int16_t kBoxTop = 14;
constexpr int16_t kBoxLeft = 55;
constexpr int16_t kBoxBottom = 20;
constexpr int16_t kBoxRight = 79;
constexpr int16_t kSummaryTop = 6;
constexpr int16_t kSummaryLeft = 18;
constexpr int16_t kSummaryRight = 62;
// As wide as "Not On File", the longest label of the live box; the value width below equals the 12
// characters of the money mask.
constexpr size_t kLabelWidth = 11;
constexpr size_t kValueWidth = 12;

using Figure = std::pair<std::string, std::string>;  // label, value

std::string Count(int32_t n) { return std::to_string(n); }
std::string Money(const values::Decimal& value) { return values::FormatWithMask("#,###,###.##", {value}); }

// The figures both the box and the summary show, in their order.
std::vector<Figure> CountedFigures(const CountFigures& f) {
  return {{"On File", Count(f.on_file)},
          {"Counted", Count(f.counted)},
          {"Missing", Count(f.missing)},
          {"Missing $", Money(f.missing_value)},
          {"Not On File", Count(f.not_on_file)}};
}

std::string FigureLine(const Figure& figure, size_t label_width) {
  return frame::LeftJustified(figure.first, label_width) + frame::RightJustified(figure.second, kValueWidth);
}

// The figures framed from (top, left), a row each, the box as wide as the
// lines.
void DrawFigures(Program& p, int16_t top, int16_t left, int16_t right, const std::vector<Figure>& figures,
                 size_t label_width) {
  ui::SetColour(p, ui::kColourText);
  // The bottom edge follows from the number of rows: five figures from row 14 end at 14 + 5 + 1 =
  // 20.
  ui::DrawBox(p, top, left, static_cast<int16_t>(top + figures.size() + 1), right, 0);
  ui::SetColour(p, ui::kColourText);
  int16_t row = top;
  for (const Figure& figure : figures) {
    ui::PrintAt(p, ++row, static_cast<int16_t>(left + 1), FigureLine(figure, label_width));
  }
}

}  // namespace

void DrawFiguresBox(Program& p, const CountFigures& figures) {
  // Ties the fixed corners to the contents: five rows and two edges, and 11 + 12 characters
  // between the side edges. A further figure in CountedFigures needs a new kBoxBottom, which this
  // check cannot notice by itself.
  static_assert(kBoxBottom - kBoxTop == 6 && kBoxRight - kBoxLeft == kLabelWidth + kValueWidth + 1);
  DrawFigures(p, kBoxTop, kBoxLeft, kBoxRight, CountedFigures(figures), kLabelWidth);
}

void ShowCountSummary(Program& p, int32_t lines_entered, const CountFigures& figures) {
  std::vector<Figure> rows = {{"Lines Entered This Sitting", Count(lines_entered)},
                              {"Lines In The File", Count(figures.lines)}};
  for (Figure& figure : CountedFigures(figures)) rows.push_back(std::move(figure));
  rows.push_back({"Counted Twice", Count(figures.counted_twice)});
  ui::ClearToEnd(p, 2, 1);
  ui::PrintAtColour(p, kSummaryTop - 2, kSummaryLeft, " Count Summary ", ui::kColourBar);
  // The label takes what the value leaves inside the frame: 62 - 18 - 1 = 43 columns, less 12,
  // gives 31.
  DrawFigures(p, kSummaryTop, kSummaryLeft, kSummaryRight, rows,
              static_cast<size_t>(kSummaryRight - kSummaryLeft - 1) - kValueWidth);
  ui::ShowMessageBar(p, " Any Key For The Menu ");
  ui::ShowBottomLine(p, "Press Any Key ");
  WaitForAnyKey(p);
}

}  // namespace shop::physcnt
