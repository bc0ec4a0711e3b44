#pragma once
// The screen library's part of a program run: the frame's state, the screen
// library's program-wide values and the printer codes.
#include "frame/context.h"
#include "ui/printer_state.h"
#include "ui/ui_state.h"

namespace shop {

struct UiContext : FrameContext {
  ui::UiState ui;
  ui::PrinterState printer;
};

}  // namespace shop
