#pragma once
// PrinterCodes of the station's printer type.
namespace shop::ui {

struct PrinterState {};

}  // namespace shop::ui
