#pragma once
// The network layer's per-program state.
namespace shop::storage {

struct NetState {};

}  // namespace shop::storage
