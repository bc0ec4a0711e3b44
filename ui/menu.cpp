/*
 * Draws a menu window and runs it until an item is chosen or Esc leaves it. SetMenuWindow fills
 * p.ui.MenuWindow, with the title in row 0 of cells and the items from row 1; MenuSelect draws
 * that state and then reads each key through a one-character FieldEntry. Moves change cur_row and
 * repaint just the item left and the item reached. The answer stays in cur_row, 0 meaning Esc, and
 * the key that ended the menu stays in EntryResult.
 */
#include "ui/menu.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "ui/field_entry.h"
#include "ui/screen.h"
#include "ui/video.h"

namespace shop::ui {
namespace {

struct MenuColours {
  int16_t frame, title, item, highlight;
};

// Colour indexes of menu styles 0 to 11.
constexpr std::array<MenuColours, 12> kMenuStyles = {{
    {0, 1, 1, 2}, {0, 1, 1, 2}, {0, 1, 1, 2}, {0, 1, 0, 2},
    {0, 1, 2, 1}, {2, 2, 2, 1}, {0, 2, 1, 2}, {2, 2, 1, 1},
    {0, 2, 1, 1}, {0, 2, 0, 0}, {0, 2, 1, 1}, {2, 2, 2, 2},
}};

// Navigation keys that end the menu with the highlighted item.
constexpr std::array<std::string_view, 8> kChoosingKeys = {"CR", "TAB", "SPCBR", "PGUP",
                                                           "PGDN", "PLUS", "HYPHEN", "STAR"};

MenuColours ColoursOf(int16_t style) {
  // Styles outside the table take the nearest end: -3 is drawn as 0 and 20 as 11.
  return kMenuStyles[static_cast<size_t>(std::clamp<int>(style, 0, kMenuStyles.size() - 1))];
}

// Text of cells row r, empty when the program left it out.
const std::string& CellText(const MenuWindowState& m, int r) {
  // Static, so that the reference returned for a missing row stays valid.
  static const std::string kNone;
  if (r < 0 || static_cast<size_t>(r) >= m.cells.size()) return kNone;
  return m.cells[static_cast<size_t>(r)][1];
}

// At least 1 even for an empty menu, which keeps the limits for cur_row in order.
int LastItem(const MenuWindowState& m) { return std::max<int>(m.item_count, 1); }

int RowStep(const MenuWindowState& m) { return m.row_step == 0 ? 1 : m.row_step; }

// With top 5 and a step of 2, item 1 is on row 6 and item 3 on row 10.
int16_t ItemRow(const MenuWindowState& m, int r) { return static_cast<int16_t>(m.top + 1 + (r - 1) * RowStep(m)); }

// Paints whichever item is current, so a move calls it before and after cur_row changes.
void WriteItem(UiContext& p, int16_t colour) {
  const MenuWindowState& m = p.ui.MenuWindow;
  PrintAtColour(p, ItemRow(m, m.cur_row), m.left, CellText(m, m.cur_row), colour);
}

void DrawWindow(UiContext& p, const MenuColours& colours) {
  const MenuWindowState& m = p.ui.MenuWindow;
  // The title's length sets the width of the window.
  const auto width = static_cast<int16_t>(CellText(m, 0).size());
  const auto left = static_cast<int16_t>(m.left - 1), right = static_cast<int16_t>(m.left + width);
  // One row below the last item: top 5 with 3 items at step 2 gives 5 + 4 + 2 = 11.
  const auto bottom = static_cast<int16_t>(m.top + (m.item_count - 1) * RowStep(m) + 2);
  SelectBoxStyle(p, m.style);
  SetColour(p, colours.frame);
  p.ui.EchoInput = kFalse;
  // The title box ends on row m.top, where the item box begins, so the two share that edge.
  DrawBox(p, static_cast<int16_t>(m.top - 2), left, m.top, right, kFalse);
  SetColour(p, colours.frame);
  p.ui.EchoInput = kFalse;
  DrawBox(p, m.top, left, bottom, right, kTrue);
  PrintAtColour(p, static_cast<int16_t>(m.top - 1), m.left, CellText(m, 0), colours.title);
  // Fills the inside, including the rows between items, with the item colour. It has to come
  // before the items are written, or it would blank them.
  if (colours.item > 1)
    for (int r = m.top + 1; r < bottom; ++r)
      PrintAtColour(p, static_cast<int16_t>(r), m.left, std::string(static_cast<size_t>(width), ' '), colours.item);
  for (int r = 1; r <= m.item_count; ++r)
    PrintAtColour(p, ItemRow(m, r), m.left, CellText(m, r), r == m.cur_row ? colours.highlight : colours.item);
}

// The first character that is not a blank, upper-cased; 0 when there is none.
char FirstCharacter(const std::string& text) {
  const auto at = text.find_first_not_of(' ');
  if (at == std::string::npos) return 0;
  const char c = text[at];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Makes the first item that begins with the typed character the current one;
// true on a match. Only a lone character (blanks aside) can match: a key name
// such as "HOME" matches nothing, and neither does a blank entry.
bool ChooseByFirstCharacter(MenuWindowState& m, const std::string& typed) {
  const auto first = typed.find_first_not_of(' ');
  if (first == std::string::npos || typed.find_last_not_of(' ') != first) return false;
  // Never 0 here, as typed has a character that is not a blank; blank items give 0 and so cannot
  // match.
  const char wanted = FirstCharacter(typed);
  // The first match from the top wins, so typing the same letter again does not move on to a later
  // item.
  for (int r = 1; r <= m.item_count; ++r)
    if (FirstCharacter(CellText(m, r)) == wanted) {
      m.cur_row = static_cast<int16_t>(r);
      return true;
    }
  return false;
}

bool IsChoosingKey(const std::string& name) {
  return std::find(kChoosingKeys.begin(), kChoosingKeys.end(), name) != kChoosingKeys.end();
}

bool IsNavigationKey(const std::string& name) {
  // LFT and RHT count as navigation, but Navigate does nothing for them and the menu goes on.
  return name == "UP" || name == "DOWN" || name == "LFT" || name == "RHT" || IsChoosingKey(name);
}

// Applies a navigation key; true when it ends the menu.
bool Navigate(MenuWindowState& m, const std::string& name) {
  // UP and DOWN stop at the ends instead of wrapping round.
  if (name == "UP") m.cur_row = static_cast<int16_t>(std::max(m.cur_row - 1, 1));
  if (name == "DOWN") m.cur_row = static_cast<int16_t>(std::min(m.cur_row + 1, LastItem(m)));
  return IsChoosingKey(name);
}

void ShowAvailableMemory(UiContext& p) {
  PrintAt(p, 1, 1, " " + std::to_string(p.os.console->availableMemory()) + " Bytes ");
}

}  // namespace

std::string MenuMask(const std::string& mask) {
  const std::string full = kMenuMask;
  if (mask.empty()) return full;
  // A short mask keeps its own characters and takes the rest from kMenuMask: "11" is completed
  // from the third character on. kMenuMask needs at least 8 characters, or substr could throw.
  if (mask.size() < 9) return mask + full.substr(mask.size());
  return mask;
}

void SetMenuWindow(UiContext& p, const std::string& title, const std::vector<std::string>& items, int16_t top,
                   int16_t left, int16_t style) {
  MenuWindowState& m = p.ui.MenuWindow;
  m.cells.assign(1, {"", title});
  // Each item is padded or cut to the title's length, so repainting it covers its whole row. Under
  // a title of 10, "Exit" gets 6 blanks.
  for (const auto& item : items) m.cells.push_back({"", (item + std::string(title.size(), ' ')).substr(0, title.size())});
  m.item_count = static_cast<int16_t>(items.size());
  m.cur_row = 1;
  m.top = top;
  m.left = left;
  m.row_step = 2;
  m.style = style;
  m.auto_select = kTrue;
}

void MenuSelect(UiContext& p, int16_t /*mode*/) {
  MenuWindowState& m = p.ui.MenuWindow;
  const MenuColours colours = ColoursOf(m.style);
  // Brings a cur_row of 0, as Esc leaves it, back to the first item when the same window is run
  // again.
  m.cur_row = static_cast<int16_t>(std::clamp<int>(m.cur_row, 1, LastItem(m)));
  DrawWindow(p, colours);
  // Worked out once before the loop, because FieldEntry empties KeyTableMask at the end of every
  // entry.
  const std::string mask = MenuMask(p.ui.KeyTableMask);
  for (bool done = false; !done;) {
    p.ui.EchoInput = kFalse;
    p.ui.KeyTableMask = mask;
    SetCursorShape(p, 14, 14);
    // Makes F1 inside the entry show the help for a menu instead of the one for a text field.
    p.ui.in_menu = true;
    // With a length of 1 and AutoAdvance back at its default after each entry, a typed character
    // returns at once without Enter.
    FieldEntry(p, 80, 25, "A", 1, 0);
    p.ui.in_menu = false;
    const std::string key = p.ui.EntryResult;
    if (key == "!") {
      ShowAvailableMemory(p);
    } else if (key == "ESC") {
      m.cur_row = 0;
      done = true;
    } else if (IsNavigationKey(key)) {
      // The old item loses its highlight before cur_row moves, since WriteItem paints the current
      // row.
      WriteItem(p, colours.item);
      done = Navigate(m, key);
      WriteItem(p, colours.highlight);
    } else {
      WriteItem(p, colours.item);
      // The highlight moves to the matching item in either case; auto_select decides whether that
      // also ends the menu.
      done = ChooseByFirstCharacter(m, key) && m.auto_select;
      WriteItem(p, colours.highlight);
    }
  }
  SetCursorShape(p, 12, 13);
}

}  // namespace shop::ui
