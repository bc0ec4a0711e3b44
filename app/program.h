#pragma once
// One program run: the machine it runs on and every program-wide variable of
// the library, one copy each. Library routines take the context of their own
// layer, of which a Program is the whole; a test builds a fresh one on
// stand-in devices.
#include "frame/record_state.h"
#include "storage/context.h"

namespace shop {

struct Program : StorageContext {
  frame::RecordState records;
};

}  // namespace shop
