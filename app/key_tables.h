#pragma once
// Loading the key tables of a program run.
#include <cstdint>
#include <string>

#include "app/program.h"

namespace shop::app {

// Reads the key table file into KeyTables (ui::ReadKeyTables), then releases
// it from the station's network log. A missing or damaged file ends the
// program with a message naming it.
void LoadKeyTables(Program& p, const std::string& file, int16_t number);

}  // namespace shop::app
