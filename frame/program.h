#pragma once
// One program run: the machine it runs on and every program-wide variable of
// the library, one copy each. Library routines take the Program they work for;
// a test builds a fresh one on stand-in devices.
#include "frame/date_state.h"
#include "frame/file_params_state.h"
#include "frame/record_state.h"
#include "frame/shop_state.h"
#include "platform/platform.h"
#include "storage/index_state.h"
#include "storage/net_state.h"
#include "ui/printer_state.h"
#include "ui/ui_state.h"

namespace shop {

// Thrown to end the program back to the shell (the DOS "end"): a fatal
// start-up condition, a fatal index error. main() catches it, restores the
// terminal and exits with the code.
struct ProgramExit {
  int code = 0;
};

struct Program {
  platform::Platform os;
  frame::DateState dates;
  frame::FileParamState files;
  frame::ShopState shop;
  frame::RecordState records;
  ui::UiState ui;
  ui::PrinterState printer;
  storage::NetState net;
  storage::IndexState index;
};

}  // namespace shop
