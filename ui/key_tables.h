#pragma once
// Key names: the key tables read from the key table file, and the lookups
// that turn a key text ("27", "072") into its name ("ESC", "UP") through the
// tables KeyTableMask switches on.
//
// Key table file: list items separated by commas or line ends, in order
//   N                        number of tables
//   N entry counts           one per table, in table order
//   for table 1 to N:        its entries, each key text then key name
#include <cstdint>
#include <string>

#include "ui/context.h"

namespace shop::ui {

// The message shown when a mask names a table beyond those loaded.
inline constexpr const char* kUndefinedTableMessage = " TABLE STRING REFERS TO UNDEFINED TABLE";

// Reads the key table file into KeyTables and closes it (app's LoadKeyTables
// also releases it on the network). A missing or damaged file shows a message
// naming it and ends the program (ProgramExit 1).
void ReadKeyTables(UiContext& p, const std::string& file);
// Searches the tables the mask switches on, lowest first; on a hit sets name
// and found (-1), otherwise leaves both unchanged.
void LookupKeyName(UiContext& p, const std::string& key, std::string& name, int16_t& found);
// Binary search of table t; name is emptied, then set with found on a hit. A
// table beyond those loaded ends the program with kUndefinedTableMessage.
void SearchKeyTable(UiContext& p, const std::string& key, std::string& name, int16_t table, int16_t& found);

}  // namespace shop::ui
