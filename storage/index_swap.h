#pragma once
// An index rebuilt beside the old one, and how it takes the old one's place.
//
// The node file and the map file cannot change names together, so the
// rebuilt node file goes in first and the rebuilt map file last. A stop
// between leaves the rebuilt map file under its own name with no rebuilt
// node file beside it: FinishSwap, run before an index's files are opened,
// then puts it in place. A reader so finds the old pair or the new pair,
// never a node file with another index's map. A rebuild's files are removed
// map first, so that a map file never stands alone unless the swap began.
#include "platform/files.h"
#include "platform/status.h"
#include "storage/index_format.h"

namespace shop::storage {

// Where an index is rebuilt: its base name with the last character (the
// eighth at most) made "$", "C:TICKETS.IDX" giving "C:TICKETS$.IDX".
format::IndexNames RebuildNames(const format::IndexNames& names);

// Puts the rebuilt index (the files of RebuildNames) in the index's place.
platform::Status SwapInRebuilt(platform::FileSystem& fs, const format::IndexNames& names);

// Whether a swap stopped between its renames: the rebuilt map file is there
// without its node file, and its header fits the node file now in place.
bool SwapUnfinished(platform::FileSystem& fs, const format::IndexNames& names);

// Finishes a swap that stopped between its renames; nothing otherwise. A
// rename that another station made first is no failure.
void FinishSwap(platform::FileSystem& fs, const format::IndexNames& names);

// Removes a rebuild's files, the map file first.
void RemoveRebuilt(platform::FileSystem& fs, const format::IndexNames& names);

}  // namespace shop::storage
