#pragma once
// Byte format of an index: a map file ("NAME.MAP") and a node file (the name
// the program gives, "NAME.IDX"). Both are shared with the suite's other
// programs, so every byte below is fixed.
//
// Map file header, bytes 0 to 127. Integers little-endian unless marked BE.
//
//   OFFSET SIZE DESCRIPTION
//        0    1 K, the key field length: declared key length + 1 for
//               alphanumeric keys, 3 for integer keys
//        1    4 highest record number ever issued
//        5    4 count of record numbers on the free stack
//        9    2 root node number
//       11    1 h, half the node capacity: (1019 / 2) / (K + 6)
//       12    1 N, the number of key numbers
//       13    1 tree height, 1 to 7
//       14    1 key type: 'A' alphanumeric, 'I' integer
//       15    1 zero
//       16    2 number of nodes in the node file
//       18    2 first node of the free-node chain, 0 = none
//       20  108 zero
//
// Map file, from offset 128: the free record-number stack, one 4-byte BE
// record number per freed record, oldest first. The map file is exactly
// 128 + 4 * count bytes long.
//
// Node file: nodes of 1024 bytes, node n (from 1) at offset (n - 1) * 1024.
//
//   OFFSET SIZE DESCRIPTION
//        0    1 c, the number of entries (at most 2h)
//        1    2 the node's own number
//        3    2 leftmost child (entries below entry 0), 0 in a leaf
//        5  c*E the entries, ascending; E = K + 6
//    after      unused, left as it was
//
// Entry, K + 6 bytes:
//
//   OFFSET SIZE DESCRIPTION
//        0    1 key number, 1 to N (N + 1 for the end marker)
//        1  K-1 key text, zero-filled; an integer key as 2 bytes BE
//        K    4 record number, BE
//      K+4    2 child (entries between this one and the next), 0 in a leaf
//
// A free node holds the number of the next free node in bytes 0 and 1
// (little-endian, 0 ends the chain); its other bytes mean nothing.
//
// Invariants: entries compare as unsigned byte strings over their first
// K + 4 bytes. Every node but the root holds h to 2h entries; all leaves lie
// at depth height - 1. The end marker (key number N + 1, zero text, record 0)
// is the greatest entry and is never removed. Node numbers never shrink: a
// node that leaves the tree goes to the head of the free-node chain.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shop::storage::format {

constexpr size_t kHeaderSize = 128;
constexpr size_t kStackEntrySize = 4;
constexpr size_t kNodeSize = 1024;
constexpr size_t kNodeHeaderSize = 5;
constexpr size_t kEntryOverhead = 6;  // key number, record number, child
constexpr int kMaxHeight = 7;
constexpr int kMaxKeyLength = 120;
constexpr int kIntegerKeyField = 3;
constexpr int kMaxKeyCount = 254;  // N + 1 must fit the key-number byte
constexpr uint32_t kMaxNodes = 0xFFFF;
constexpr char kAlphanumeric = 'A';
constexpr char kInteger = 'I';

using HeaderBytes = std::array<uint8_t, kHeaderSize>;
using NodeBytes = std::array<uint8_t, kNodeSize>;

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t Get32BE(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}
inline void Put32BE(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// (1019 div 2) div (K + 6).
inline int HalfCapacity(int key_field) { return 509 / (key_field + static_cast<int>(kEntryOverhead)); }

struct Header {
  uint8_t key_field = 0;  // K
  uint32_t highest = 0;
  uint32_t free_count = 0;
  uint16_t root = 0;
  uint8_t half = 0;  // h
  uint8_t key_count = 0;  // N
  uint8_t height = 0;
  char key_type = kAlphanumeric;
  uint16_t node_count = 0;
  uint16_t free_node = 0;

  size_t entrySize() const { return key_field + kEntryOverhead; }
  int capacity() const { return 2 * half; }
  uint64_t mapSize() const { return kHeaderSize + kStackEntrySize * uint64_t{free_count}; }
};

HeaderBytes EncodeHeader(const Header& h);
Header DecodeHeader(const uint8_t* bytes);

// Hands every check of a decoded header to check(sound, problem), the
// problem in words.
template <typename Check>
void CheckHeader(const Header& h, Check&& check) {
  check(h.key_type == kAlphanumeric || h.key_type == kInteger, "the key type is neither A nor I");
  check(h.key_type != kInteger || h.key_field == kIntegerKeyField, "an integer index with a key field length other than 3");
  check(h.key_field >= 1 && h.key_field <= kMaxKeyLength + 1, "the key field length is out of range");
  check(h.half == HalfCapacity(h.key_field), "the half node capacity does not match the key field length");
  check(h.key_count <= kMaxKeyCount, "there are too many key numbers");
  check(h.height >= 1 && h.height <= kMaxHeight, "the tree height is out of range");
  check(h.node_count >= 1, "the node count is 0");
  check(h.root >= 1 && h.root <= h.node_count, "the root node lies beyond the node count");
  check(h.free_node <= h.node_count, "the free-node chain starts beyond the node count");
  check(h.free_count <= h.highest, "more record numbers are free than were ever issued");
}

// What is wrong with a decoded header, in words; empty when it is sound.
std::vector<std::string> HeaderProblems(const Header& h);
inline bool HeaderSound(const Header& h) {
  bool sound = true;
  CheckHeader(h, [&](bool ok, const char*) { sound = sound && ok; });
  return sound;
}

// The header of a new index.
Header NewHeader(int key_field, int key_count, char key_type);

// Read and write access to the fields of one node's bytes.
class NodeView {
 public:
  NodeView(uint8_t* bytes, size_t entry_size) : b_(bytes), e_(entry_size) {}
  int count() const { return b_[0]; }
  void setCount(int c) { b_[0] = static_cast<uint8_t>(c); }
  uint16_t self() const { return Get16(b_ + 1); }
  void setSelf(uint32_t n) { Put16(b_ + 1, n); }
  // Child i for i in 0..count: 0 is the leftmost, i the child of entry i - 1.
  uint16_t child(int i) const { return i == 0 ? Get16(b_ + 3) : Get16(entry(i - 1) + e_ - 2); }
  void setChild(int i, uint32_t n) { Put16(i == 0 ? b_ + 3 : entry(i - 1) + e_ - 2, n); }
  uint8_t* entry(int i) const { return b_ + kNodeHeaderSize + static_cast<size_t>(i) * e_; }
  uint8_t* bytes() const { return b_; }

 private:
  uint8_t* b_;
  size_t e_;
};

inline uint32_t EntryRecord(const uint8_t* entry, int key_field) { return Get32BE(entry + key_field); }

// Whether node n's bytes as read are sound: the entry count within the
// capacity and the node's own number n.
inline bool NodeSound(const uint8_t* node, uint32_t n, const Header& h) {
  return node[0] <= h.capacity() && Get16(node + 1) == n;
}
// What is wrong with node n's bytes, in words; empty when sound.
std::string NodeProblem(const uint8_t* node, uint32_t n, const Header& h);

// Writes node 1 of a new index: only the end marker.
void InitialNode(const Header& h, uint8_t* node);

// The index's DOS names: "D:NAME.EXT" of the node file and "D:NAME.MAP".
struct IndexNames {
  char drive = 'C';
  std::string base;       // 1 to 8 characters, upper case
  std::string extension;  // 0 to 3 characters, upper case
  std::string nodeFile() const;
  std::string mapFile() const;
  // Where C makes the new files before they take the place of the old:
  // "D:NAME.$$I" and "D:NAME.$$M".
  std::string nodeWorkFile() const;
  std::string mapWorkFile() const;
  // The 13-character network lock name: drive, ':', base and extension
  // blank-padded to 8 and 3 ("C:TPHYSCALIDX").
  std::string lockName() const;
};

// Reads an index name: optional drive letter and ':' (else current_drive), a
// base name of up to 8 characters, optional '.' and up to 3 more; upper case.
// The extension MAP, the map file's own, is refused, and so are $$I and $$M,
// those of the work files.
bool ParseIndexNames(std::string_view text, char current_drive, IndexNames* names);

}  // namespace shop::storage::format
