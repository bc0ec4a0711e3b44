#pragma once
// The storage layer's part of a program run: the screen library's state (the
// network and keyed access layers show their errors on the screen), the
// network layer's station state and the index kit's slots.
#include "storage/index_state.h"
#include "storage/net_state.h"
#include "ui/context.h"

namespace shop {

struct StorageContext : UiContext {
  storage::NetState net;
  storage::IndexState index;
};

}  // namespace shop
