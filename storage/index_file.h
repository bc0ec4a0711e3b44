#pragma once
// One open index: its two files, the header copy, the node buffers and the
// B-tree operations over them. Every function returns a kit status (0 done).
//
// Node buffers: every node read is kept, tagged with the buffer epoch. A
// reload empties them: their memory goes back to a spare list, so that the
// few nodes a shared-mode command reads land in the same warm buffers each
// time. Changed nodes are written through at once, unless writes are held
// for a bulk load. Every node read from the file is checked
// (entry count, own number) and every child followed is checked against the
// node count, the tree height and the path above it, so a damaged file gives
// status 27 instead of a wild read or an endless walk.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "storage/index_format.h"

namespace shop::storage {

// A place in the tree: the nodes from the root down. At the deepest level,
// index is the entry the cursor stands on; above it, the child taken.
struct Cursor {
  int depth = 0;  // 0: on no entry
  std::array<uint16_t, format::kMaxHeight> node{};
  std::array<int, format::kMaxHeight> index{};
  uint64_t version = 0;  // the IndexFile version the cursor was made under
};

// The largest entry: a key field of 121 bytes plus overhead.
using EntryBytes = std::array<uint8_t, format::kMaxKeyLength + 1 + format::kEntryOverhead>;

class IndexFile {
 public:
  // Creates both files (replacing old ones) and opens them.
  static int Create(platform::FileSystem& fs, const format::IndexNames& names, const format::Header& header,
                    std::unique_ptr<IndexFile>* out);
  static int Open(platform::FileSystem& fs, const format::IndexNames& names, std::unique_ptr<IndexFile>* out);

  ~IndexFile() { flush(); }
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  const format::IndexNames& names() const { return names_; }
  const std::string& lockName() const { return lock_name_; }
  const format::Header& header() const { return header_; }

  // Opens both files again (another station may have replaced them).
  int reopen(platform::FileSystem& fs);
  // Rereads the header and empties the node buffers.
  int reload();
  int writeHeader();

  // While held, changed nodes stay in their buffers (a bulk load in an
  // unshared mode); flush writes them, in node order.
  void holdWrites(bool hold) { hold_writes_ = hold; }
  int flush() {
    hold_writes_ = false;
    return dirty_.empty() ? 0 : writeHeldNodes();
  }

  // Record numbers: the one the next insert takes (the newest free one, else
  // highest + 1), then taking it for good, and freeing one.
  int nextRecord(uint32_t* record, bool* from_stack);
  int takeRecord(uint32_t record, bool from_stack);
  int freeRecord(uint32_t record);

  // Entries are given as their first K + 4 bytes (key number, text, record).
  // insert: *added false when an identical entry is present already.
  int insert(const uint8_t* entry, bool* added);
  // 9 when inserting the entry would grow the tree past 7 levels.
  int checkRoom(const uint8_t* entry);
  int contains(const uint8_t* entry, bool* found);
  // 6 when the entry is not there.
  int remove(const uint8_t* entry);

  // The first entry whose first len bytes are >= target (> when strict).
  int seek(const uint8_t* target, size_t len, bool strict, Cursor* c);
  // Steps to the next or previous entry; depth 0 past either end.
  int next(Cursor* c);
  int prev(Cursor* c);
  // The entry a cursor stands on (valid until the next change). The nodes
  // of a cursor have been loaded, so their buffers are there.
  const uint8_t* entryAt(const Cursor& c) const {
    return buffers_[c.node[c.depth - 1]]->bytes.data() + format::kNodeHeaderSize +
           static_cast<size_t>(c.index[c.depth - 1]) * header_.entrySize();
  }
  bool current(const Cursor& c) const { return c.depth > 0 && c.version == version_; }

  // The slot's position: the entry it stands on and the cursor to it.
  struct Position {
    bool valid = false;
    EntryBytes entry{};
    Cursor cursor;
  };
  Position position;

 private:
  // The epoch first: checking it touches the node's first bytes too.
  struct Buffer {
    uint64_t epoch = 0;
    bool dirty = false;  // changed while writes were held back, not yet written
    format::NodeBytes bytes;
  };
  struct Path;

  explicit IndexFile(const format::IndexNames& names) : names_(names), lock_name_(names.lockName()) {}
  int openFiles(platform::FileSystem& fs);
  static bool holdsAtLeast(platform::File& file, uint64_t size);
  format::NodeView view(uint8_t* bytes) const { return format::NodeView(bytes, header_.entrySize()); }
  Buffer& buffer(uint16_t n);
  Buffer* newBuffer();
  void releaseBuffers();
  int writeHeldNodes();
  void prefetch(uint16_t n) const;
  int readNode(uint16_t n, Buffer& b);
  int load(uint16_t n, format::NodeView* out);
  int loadChild(const Cursor& above, format::NodeView parent, int i, format::NodeView* out, uint16_t* child);
  int writeNode(uint16_t n, const uint8_t* bytes);
  int writeNode(format::NodeView v) { return writeNode(v.self(), v.bytes()); }
  int allocateNode(const Cursor& path, format::NodeView* out);
  int releaseNode(format::NodeView v);
  int descend(const uint8_t* target, size_t len, bool strict, Cursor* path, bool* equal);
  int descendEdge(Cursor* c, bool rightmost);
  int skipEnded(Cursor* c);
  bool roomFor(const Cursor& path);
  int splitUp(Cursor& path, const uint8_t* entry);
  int rebalance(Cursor& path);
  int refill(Cursor& path, int level, format::NodeView x, format::NodeView parent, bool* done);
  void changed() { ++version_; }

  format::IndexNames names_;
  std::string lock_name_;
  std::unique_ptr<platform::File> node_file_;
  std::unique_ptr<platform::File> map_file_;
  format::Header header_;
  std::vector<Buffer*> buffers_;  // by node number; null: none yet
  std::vector<uint16_t> buffered_;  // the nodes that have one
  static constexpr size_t kBuffersPerBlock = 64;
  std::vector<std::unique_ptr<Buffer[]>> pool_;  // every buffer made, in blocks
  size_t pool_used_ = 0;  // the buffers handed out of the last block
  std::vector<Buffer*> spare_;  // buffers holding no node
  std::vector<uint16_t> dirty_;
  bool hold_writes_ = false;
  uint64_t epoch_ = 1;
  uint64_t version_ = 1;
};

// Maps a failed platform write to the kit's status: 24 disk full, else 25.
int WriteStatus(const platform::Status& s);

}  // namespace shop::storage
