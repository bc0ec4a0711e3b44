#pragma once
// One open index: its two files, the header copy, the node buffers and the
// B-tree operations over them. Every function returns a kit status (0 done).
//
// Node buffers: every node read is kept, tagged with the buffer epoch. A
// reload empties them: their memory goes back to a spare list, so that the
// few nodes a shared-mode command reads land in the same warm buffers each
// time. Every node read from the file is checked
// (entry count, own number) and every child followed is checked against the
// node count, the tree height and the path above it, so a damaged file gives
// status 27 instead of a wild read or an endless walk.
//
// Write order. The format has no journal, so each change to the tree (one
// entry added or removed) is planned in memory first and then written in an
// order that a kill or a failed write at any point leaves every entry of a
// finished command reachable, at worst twice, or a node that nothing reaches:
//   1. nodes appended to the node file (nothing reaches them yet);
//   2. the header's node count and free chain past the nodes taken from it,
//      then those nodes, then the header naming a new root;
//   3. the nodes that exist, in the order the change made them: a node that
//      gains entries or a child before the one that loses them;
//   4. a dropped root: the header naming its child;
//   5. nodes given to the free chain, then the header that chains them.
// The header goes with the first write of a change that is not growth, so an
// insert's new record number is on disk before its entries; a delete grows
// the free stack first and counts the freed number in the header last. A change that cannot finish is undone in memory; a
// failed write leaves the index refusing changes until it is opened again.
// Changed nodes are held back instead during a bulk load.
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
  // Creates both files and opens them; old ones are replaced only once the
  // new ones are whole (see the order in index_file.cpp). On failure *cause
  // (when given) is the host's first failure.
  static int Create(platform::FileSystem& fs, const format::IndexNames& names, const format::Header& header,
                    std::unique_ptr<IndexFile>* out, platform::Status* cause = nullptr);
  static int Open(platform::FileSystem& fs, const format::IndexNames& names, std::unique_ptr<IndexFile>* out,
                  platform::Status* cause = nullptr);

  ~IndexFile() { flush(); }
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  const format::IndexNames& names() const { return names_; }
  const std::string& lockName() const { return lock_name_; }
  const format::Header& header() const { return header_; }
  // Whether the map file is read through its pages (a local disk).
  bool mapped() const { return map_pages_ != nullptr; }

  // Opens both files again (another station may have replaced them), to be
  // read by reads: a file opened for one command is not worth mapping.
  int reopen(platform::FileSystem& fs);
  // Opens both files again only when a name no longer stands for the file
  // open under it: another station's C renamed new files over them, or they
  // were removed (22). C replaces the map file last, so a command that only
  // reads asks after the map file alone; a change asks after both. On a
  // local disk the open file's own status tells (one fstat, which also
  // gives the mapped map file its size), elsewhere a look-up of the name.
  // The files are read through mappings where they can be.
  int followReplaced(platform::FileSystem& fs, bool changing);
  // Whether the names still stand for the files open (the map file alone
  // unless changing).
  bool filesCurrent(platform::FileSystem& fs, bool changing) const;
  // Rereads the header and empties the node buffers.
  int reload();
  // On a network or FUSE file system (nothing on a local disk): refresh drops
  // this machine's copy of both files, so that what is read under a lock
  // comes from the server (27 when it cannot); writeThrough hands the server
  // what was written, before the lock goes (24 or 25 when it cannot, and
  // the index then refuses changes).
  int refresh();
  int writeThrough();
  // Writes the header as it is in memory; writeChangedHeader only when it
  // differs from the one on disk.
  int writeHeader();
  int writeChangedHeader();
  // The status of the write that failed (24 or 25), 0 while none has: the
  // index then refuses changes.
  int failed() const { return failed_; }
  // The host's first failure (the file and the reason) since clearCause.
  const platform::Status& cause() const { return cause_; }
  void clearCause() { cause_ = platform::Status::Ok(); }

  // While held, changed nodes stay in their buffers (a bulk load in an
  // unshared mode); flush writes them, in node order.
  void holdWrites(bool hold) { hold_writes_ = hold; }
  int flush() {
    hold_writes_ = false;
    return dirty_.empty() ? 0 : writeHeldNodes();
  }

  // Record numbers: the one the next insert takes (the newest free one, else
  // highest + 1). Taking it and giving it back change the header in memory;
  // the stack in the map file shrinks by trimStack, once the header that no
  // longer counts the number is written.
  int nextRecord(uint32_t* record, bool* from_stack);
  void takeRecord(uint32_t record, bool from_stack);
  void returnRecord(uint32_t record, bool from_stack);
  int trimStack();
  // Freeing one: pushStack grows the stack in the map file first (the header
  // does not count it yet), countFreed counts it; unpushStack takes the
  // growth back.
  int pushStack(uint32_t record);
  void countFreed() { ++header_.free_count; }
  int unpushStack() { return trimStack(); }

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

  // The writes of the tree change in progress (see "Write order").
  struct Plan {
    std::vector<uint16_t> appended, taken;  // new nodes: past the node count, from the free chain
    std::vector<uint16_t> overwrites;       // nodes that exist, in order; one buffer snapshot each
    std::vector<format::NodeBytes> images;
    std::vector<uint16_t> freed;            // nodes given to the free chain, in order
    std::vector<uint16_t> freed_links;      // the free node each of them links to
    format::Header before;                  // the header when the change began
  };

  explicit IndexFile(const format::IndexNames& names) : names_(names), lock_name_(names.lockName()) {}
  int openFiles(platform::FileSystem& fs, bool mapped);
  void mapFiles();
  static int readWhole(platform::File& file, platform::FileMapping* pages, uint64_t offset, void* buf, size_t n);
  static bool stillNamed(platform::FileSystem& fs, platform::FileMapping* pages, const std::string& name,
                         const platform::FileIdentity& identity);
  int writeWorkFiles(platform::FileSystem& fs, const format::Header& header);
  int noteIdentities();
  void beginChange();
  int endChange(int status);
  int writePlan();
  int writeHeaderIfChanged(const format::Header& h);
  int writeHeaderBytes(const format::Header& h);
  int writeThrough(uint16_t n, const uint8_t* bytes);
  void abandon(int status);
  // The kit's status of a failed write, the failure noted as the cause.
  int writeFailed(const platform::Status& s);
  void noteFailure(const platform::Status& s);
  int removeFound(Cursor& path);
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
  platform::FileIdentity node_identity_, map_identity_;  // of the files open
  // Their pages, where they are mapped (null: read by reads); made after
  // the files, so gone before them.
  std::unique_ptr<platform::FileMapping> node_pages_, map_pages_;
  format::Header header_;
  std::vector<Buffer*> buffers_;  // by node number; null: none yet
  std::vector<uint16_t> buffered_;  // the nodes that have one
  static constexpr size_t kBuffersPerBlock = 64;
  std::vector<std::unique_ptr<Buffer[]>> pool_;  // every buffer made, in blocks
  size_t pool_used_ = 0;  // the buffers handed out of the last block
  std::vector<Buffer*> spare_;  // buffers holding no node
  std::vector<uint16_t> dirty_;
  bool hold_writes_ = false;
  Plan plan_;
  format::Header disk_;  // the header as last read or written
  int failed_ = 0;
  platform::Status cause_;
  uint64_t epoch_ = 1;
  uint64_t version_ = 1;
};

// Maps a failed platform write to the kit's status: 24 disk full, else 25.
int WriteStatus(const platform::Status& s);

}  // namespace shop::storage
