/*
 * Turns the index header into its on-disk bytes and back, describes unsound headers and nodes, and
 * derives an index's file and lock names from one typed name. EncodeHeader and DecodeHeader share
 * one byte layout, so a change to either needs the same change in the other. NewHeader and
 * InitialNode together make up a fresh tree: the header names node 1 as root at height 1, and the
 * node carries that number. ParseIndexNames fills the parts that the name functions later join.
 */
#include "storage/index_format.h"

#include <cctype>
#include <cstring>

#include "platform/files.h"

namespace shop::storage::format {

// Byte 15 belongs to no field: it is written as zero and ignored on reading, so rewriting a header
// clears whatever stood there.
HeaderBytes EncodeHeader(const Header& h) {
  HeaderBytes b{};
  b[0] = h.key_field;
  Put32(&b[1], h.highest);
  Put32(&b[5], h.free_count);
  Put16(&b[9], h.root);
  b[11] = h.half;
  b[12] = h.key_count;
  b[13] = h.height;
  b[14] = static_cast<uint8_t>(h.key_type);
  Put16(&b[16], h.node_count);
  Put16(&b[18], h.free_node);
  return b;
}

Header DecodeHeader(const uint8_t* b) {
  Header h;
  h.key_field = b[0];
  h.highest = Get32(b + 1);
  h.free_count = Get32(b + 5);
  h.root = Get16(b + 9);
  h.half = b[11];
  h.key_count = b[12];
  h.height = b[13];
  h.key_type = static_cast<char>(b[14]);
  h.node_count = Get16(b + 16);
  h.free_node = Get16(b + 18);
  return h;
}

std::vector<std::string> HeaderProblems(const Header& h) {
  std::vector<std::string> problems;
  CheckHeader(h, [&](bool sound, const char* problem) {
    if (!sound) problems.push_back(problem);
  });
  return problems;
}

Header NewHeader(int key_field, int key_count, char key_type) {
  Header h;
  h.key_field = static_cast<uint8_t>(key_field);
  h.root = 1;
  h.half = static_cast<uint8_t>(HalfCapacity(key_field));
  h.key_count = static_cast<uint8_t>(key_count);
  h.height = 1;
  h.key_type = key_type;
  h.node_count = 1;
  return h;
}

// NodeSound decides; the rest only words the result. A node with both faults is reported for its
// entry count alone.
std::string NodeProblem(const uint8_t* node, uint32_t n, const Header& h) {
  if (NodeSound(node, n, h)) return "";
  if (node[0] > h.capacity())
    return "node " + std::to_string(n) + " holds " + std::to_string(node[0]) + " entries, more than " +
           std::to_string(h.capacity());
  return "node " + std::to_string(n) + " carries the number " + std::to_string(Get16(node + 1));
}

void InitialNode(const Header& h, uint8_t* node) {
  std::memset(node, 0, kNodeSize);
  NodeView view(node, h.entrySize());
  view.setCount(1);
  view.setSelf(1);
  // The single entry is an end marker: with 3 keys its key number is 4, so it sorts after entries
  // numbered 1 to 3.
  view.entry(0)[0] = static_cast<uint8_t>(h.key_count + 1);
}

std::string IndexNames::nodeFile() const {
  std::string name = std::string(1, drive) + ":" + base;
  return extension.empty() ? name : name + "." + extension;
}

std::string IndexNames::mapFile() const { return std::string(1, drive) + ":" + base + ".MAP"; }
std::string IndexNames::nodeWorkFile() const { return std::string(1, drive) + ":" + base + ".$$I"; }
std::string IndexNames::mapWorkFile() const { return std::string(1, drive) + ":" + base + ".$$M"; }

// Fixed width of 13 without a dot: drive C, base ORDERS and extension IDX give "C:ORDERS  IDX". A
// base over 8 characters would be cut by the first resize.
std::string IndexNames::lockName() const {
  std::string name = std::string(1, drive) + ":" + base;
  name.resize(10, ' ');
  name += extension;
  name.resize(13, ' ');
  return name;
}

// Optional drive letter and ':', a base name of up to 8 characters, optional
// '.' and an extension of up to 3; upper case.
bool ParseIndexNames(std::string_view f, char current_drive, IndexNames* names) {
  // Set before any check, so names may be partly changed when the result is false.
  names->drive = current_drive;
  if (f.size() >= 2 && f[1] == ':') {
    if (!std::isalpha(static_cast<unsigned char>(f[0]))) return false;
    names->drive = static_cast<char>(std::toupper(static_cast<unsigned char>(f[0])));
    f.remove_prefix(2);
  }
  size_t dot = f.find('.');
  std::string_view base = f.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : f.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  std::string spelled(f);
  if (!platform::ParseDosName(spelled, names->drive)) return false;
  names->base.clear();
  names->extension.clear();
  // Upper-casing comes before the final test, so name.map is refused just as NAME.MAP is.
  for (char ch : base) names->base += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (char ch : ext) names->extension += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // A node file named NAME.MAP would be its own map file; one named as a
  // work file would be made over by C.
  return names->extension != "MAP" && names->extension != "$$I" && names->extension != "$$M";
}

}  // namespace shop::storage::format
