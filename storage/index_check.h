#pragma once
// The index checker: reads an index's two files and reports, in words, every
// way they break the format or the tree's invariants.
#include <string>
#include <vector>

#include "platform/files.h"

namespace shop::storage {

// index_name is the node file's DOS name ("C:TICKETS.IDX"); the map file is
// found beside it. Empty when the index is sound. Checks the header, the map
// size and free record-number stack, every node reached from the root (own
// number, fill, order of all entries, leaf depth, children), the end marker,
// the free-node chain, nodes in neither, and one entry per key number for
// every record issued and not freed.
std::vector<std::string> CheckIndex(platform::FileSystem& files, const std::string& index_name);

// The highest record number the index has issued and not freed, from its
// map file (0 when there is none, or the map cannot be read).
uint32_t HighestLiveRecord(platform::FileSystem& files, const std::string& index_name);

}  // namespace shop::storage
