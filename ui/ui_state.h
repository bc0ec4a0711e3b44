#pragma once
// Screen library state, one copy per program run: the current attribute and
// box characters, the field-entry switches and result, the menu description
// and the key tables.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace shop::ui {

// 16-bit flags: true is -1, false is 0.
inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

// Box slots 1 to 11 (slot 0 unused): the element each slot draws.
enum BoxSlot : int {
  kBottomLeft = 1,
  kHorizontal = 2,
  kTopLeft = 3,
  kVertical = 4,
  kTopRight = 5,
  kBottomRight = 6,
  kLeftTee = 7,
  kRightTee = 8,
  kTopTee = 9,
  kBottomTee = 10,
  kCross = 11,
};
inline constexpr int kBoxSlots = 11;

// The menu description the program fills before each MenuSelect.
// cells[r][1] is the text of row r: row 0 the title, rows 1 to item_count the
// items; all padded by the program to the title's length.
struct MenuWindowState {
  std::vector<std::array<std::string, 2>> cells;
  int16_t item_count = 0;
  int16_t cur_row = 1;  // highlighted item; on return the choice, 0 after Esc
  int16_t top = 0;      // row of the line between title box and item box
  int16_t left = 0;     // column of the first character of title and items
  int16_t row_step = 2;  // rows from one item to the next; 0 counts as 1
  int16_t style = 0;     // 0 to 11
  int16_t auto_select = kTrue;
};

struct KeyTableEntry {
  std::string key_text;  // "27", " 27", "072" ...
  std::string key_name;  // "ESC", "UP" ...
};

// Tables 1 to count; tables[t - 1] holds table t's entries, sorted by the key
// text right-justified in three characters, key texts unique.
struct KeyTableSet {
  int16_t count = 0;
  std::vector<std::vector<KeyTableEntry>> tables;
};

struct UiState {
  uint8_t attribute = 0x02;                        // current attribute
  std::array<uint8_t, kBoxSlots + 1> box_chars = {  // double-line set
      0, 200, 205, 201, 186, 187, 188, 204, 185, 203, 202, 206};

  std::string EntryResult;   // typed value, or the name of the ending key
  std::string KeyTableMask;  // tables active for the next field
  int16_t AutoAdvance = kTrue;
  int16_t EchoInput = kTrue;
  bool in_menu = false;  // MenuSelect waits for the key (F1's help tells the menu's keys)

  MenuWindowState MenuWindow;
  KeyTableSet KeyTables;
};

}  // namespace shop::ui
