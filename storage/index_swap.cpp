/*
 * Puts a rebuilt index in the old one's place by two renames, and finishes or clears away what a
 * stop left behind. The functions get the rebuild's file names from RebuildNames, so no record of
 * a running swap is kept: which of those names exist tells how far it got.
 */
#include "storage/index_swap.h"

#include <algorithm>
#include <memory>

namespace shop::storage {

format::IndexNames RebuildNames(const format::IndexNames& names) {
  format::IndexNames rebuilt = names;
  // Cutting to seven characters first keeps the base within eight: "CUSTOMER" gives "CUSTOME$",
  // "AB" gives "AB$".
  rebuilt.base = names.base.substr(0, std::min<size_t>(names.base.size(), 7)) + "$";
  return rebuilt;
}

platform::Status SwapInRebuilt(platform::FileSystem& fs, const format::IndexNames& names) {
  const format::IndexNames rebuilt = RebuildNames(names);
  if (platform::Status s = fs.rename(rebuilt.nodeFile(), names.nodeFile()); !s.ok()) return s;
  const platform::Status s = fs.rename(rebuilt.mapFile(), names.mapFile());
  // A station that opened the index meanwhile may have finished the swap.
  return s.ok() || !fs.exists(rebuilt.mapFile()) ? platform::Status::Ok() : s;
}

bool SwapUnfinished(platform::FileSystem& fs, const format::IndexNames& names) {
  const format::IndexNames rebuilt = RebuildNames(names);
  // A full-length base already ending in "$" is its own rebuild name, so there is nothing to swap
  // in.
  if (rebuilt.base == names.base || !fs.exists(rebuilt.mapFile()) || fs.exists(rebuilt.nodeFile())) return false;
  std::unique_ptr<platform::File> map, nodes;
  format::HeaderBytes bytes;
  size_t got = 0;
  uint64_t node_bytes = 0;
  if (!fs.open(rebuilt.mapFile(), platform::OpenMode::Read, &map).ok() ||
      !map->read(0, bytes.data(), bytes.size(), &got).ok() || got != bytes.size() ||
      !fs.open(names.nodeFile(), platform::OpenMode::Read, &nodes).ok() || !nodes->size(&node_bytes).ok())
    return false;
  const format::Header h = format::DecodeHeader(bytes.data());
  // The size must match exactly, so a map left by some other rebuild is not paired with these
  // nodes.
  return format::HeaderSound(h) && node_bytes == uint64_t{h.node_count} * format::kNodeSize;
}

void FinishSwap(platform::FileSystem& fs, const format::IndexNames& names) {
  if (SwapUnfinished(fs, names)) (void)fs.rename(RebuildNames(names).mapFile(), names.mapFile());
}

void RemoveRebuilt(platform::FileSystem& fs, const format::IndexNames& names) {
  const format::IndexNames rebuilt = RebuildNames(names);
  for (const std::string& name : {rebuilt.mapFile(), rebuilt.nodeFile()})
    if (fs.exists(name)) (void)fs.remove(name);
}

}  // namespace shop::storage
