#pragma once
// The state of one program run, in layers: each library takes the context of
// its own layer, and a Program (app/program.h) is all of them at once, so it
// is passed to any routine of the libraries below it. This layer: the machine
// and what start-up fills, the date helpers' results, the file parameters.
#include "frame/date_state.h"
#include "frame/file_params_state.h"
#include "frame/shop_state.h"
#include "platform/platform.h"

namespace shop {

// Thrown to end the program back to the shell (the DOS "end"): a fatal
// start-up condition, a fatal index error. main() catches it, restores the
// terminal and exits with the code.
struct ProgramExit {
  int code = 0;
};

struct FrameContext {
  platform::Platform os;
  frame::DateState dates;
  frame::FileParamState files;
  frame::ShopState shop;
};

}  // namespace shop
