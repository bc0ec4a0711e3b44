#pragma once
// Printer control: the codes of the station's printer type.
#include <cstdint>
#include <string>

#include "frame/program.h"

namespace shop::ui {

// Printer lines are 255 columns wide, which means unlimited: a line of any
// length reaches the printer unbroken.
inline constexpr int16_t kPrinterLineWidth = 255;

// The printer type in the station codes: the numeric value of their first two
// characters ("07" is 7, "x7" is 0).
int16_t PrinterTypeOf(const std::string& station_codes);

// Writes the codes of printer type 1 to 11 into PrinterCodes; the fields a
// type has no code for keep what they held. Types 12 to 14 and any number
// outside 1 to 14 change nothing.
void SelectPrinterCodes(Program& p, int16_t type);

}  // namespace shop::ui
