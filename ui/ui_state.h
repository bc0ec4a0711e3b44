#pragma once
// Screen library state: colour, box slots, EntryResult, KeyTableMask, AutoAdvance, EchoInput, MenuWindow, KeyTables.
namespace shop::ui {

struct UiState {};

}  // namespace shop::ui
