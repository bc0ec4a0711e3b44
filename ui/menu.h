#pragma once
// Menu windows: a framed title box over a framed list of items, one item
// highlighted, chosen with the arrow keys or by its first character.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/context.h"

namespace shop::ui {

// The mask a menu reads its keys with: Esc and the navigation tables.
inline constexpr const char* kMenuMask = "1004007001";

// The caller's KeyTableMask completed to a menu mask: empty gives
// kMenuMask; shorter than 9 gets the last 10 - length characters of it.
std::string MenuMask(const std::string& mask);

// Fills MenuWindow for a menu as every program shows it: the title, the
// items blank-padded or cut to the title's length, item 1 highlighted, items
// on every other row, a first-character match choosing at once.
void SetMenuWindow(UiContext& p, const std::string& title, const std::vector<std::string>& items, int16_t top,
                   int16_t left, int16_t style);

// Draws MenuWindow and lets the operator choose; on return cur_row holds the
// chosen item (0 after Esc) and EntryResult the key or character that ended
// the menu. mode 0 (the only one) chooses by arrows or first character.
void MenuSelect(UiContext& p, int16_t mode);

}  // namespace shop::ui
