#include "storage/index_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "storage/index_kit.h"
#include "storage/index_swap.h"

namespace shop::storage {

using format::NodeView;

namespace {

size_t EntryCompareLength(const format::Header& h) { return h.key_field + 4u; }

// A search target made ready for comparing with many entries: its first len
// bytes as big-endian words, so that one integer compare settles eight
// bytes. The last word ends at byte len and may overlap the one before it
// (the overlap is equal by then). A target shorter than 8 bytes is one word
// masked to its length; the 8 bytes read stay inside the node, since an
// entry is 7 bytes or more and a node's entries end before its last byte.
class EntryProbe {
 public:
  EntryProbe(const uint8_t* target, size_t len)
      : last_(len < 8 ? 0 : static_cast<int>((len - 1) / 8)), last_offset_(len < 8 ? 0 : len - 8),
        mask_(len < 8 ? ~uint64_t{0} << (64 - 8 * len) : ~uint64_t{0}) {
    for (int i = 0; i < last_; ++i) word_[i] = Word(target + 8 * i);
    word_[last_] = Word(target + last_offset_) & mask_;
  }

  // <0, 0 or >0 as the entry's first len bytes sort before, equal or after the target.
  int compare(const uint8_t* entry) const {
    for (int i = 0; i < last_; ++i) {
      uint64_t w = Word(entry + 8 * i);
      if (w != word_[i]) return w < word_[i] ? -1 : 1;
    }
    uint64_t w = Word(entry + last_offset_) & mask_;
    return w == word_[last_] ? 0 : w < word_[last_] ? -1 : 1;
  }

 private:
  static uint64_t Word(const uint8_t* p) {
    uint64_t w = 0;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
    return w;
  }

  int last_;
  size_t last_offset_;
  uint64_t mask_;
  std::array<uint64_t, (format::kMaxKeyLength + 1 + 4 + 7) / 8> word_{};
};

// The first entry of the node whose first len bytes are >= target (> when strict).
int LowerBound(NodeView v, const EntryProbe& probe, bool strict) {
  int lo = 0;
  int hi = v.count();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (probe.compare(v.entry(mid)) < static_cast<int>(strict))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

bool OnPath(const Cursor& path, int depth, uint16_t n) {
  for (int l = 0; l < depth; ++l)
    if (path.node[l] == n) return true;
  return false;
}

}  // namespace

int WriteStatus(const platform::Status& s) { return s.err() == ENOSPC ? kDiskFull : kWriteError; }

int IndexFile::writeFailed(const platform::Status& s) {
  noteFailure(s);
  return WriteStatus(s);
}

void IndexFile::noteFailure(const platform::Status& s) {
  if (cause_.ok() && !s.ok()) cause_ = s;
}

// The new files are made whole under work names, then renamed over the old
// ones, the map file last: a failed write leaves the old index as it was.
// The old map file goes first, so that between the renames the index is
// refused (no map file) rather than read as a new node file under an old
// header. The files stay open across the renames.
int IndexFile::Create(platform::FileSystem& fs, const format::IndexNames& names, const format::Header& header,
                      std::unique_ptr<IndexFile>* out, platform::Status* cause) {
  // A read-only index is refused whole: as root the open would succeed.
  for (const std::string& name : {names.nodeFile(), names.mapFile()}) {
    if (fs.exists(name) && !fs.writable(name)) {
      if (cause) *cause = platform::Status::FromErrno("cannot write", name, EACCES);
      return kCannotCreate;
    }
  }
  std::unique_ptr<IndexFile> index(new IndexFile(names));
  int status = index->writeWorkFiles(fs, header);
  if (!status) status = index->writeThrough();
  if (!status && fs.exists(names.mapFile()) && !fs.remove(names.mapFile()).ok()) status = kCannotCreate;
  if (!status && (!fs.rename(names.nodeWorkFile(), names.nodeFile()).ok() ||
                  !fs.rename(names.mapWorkFile(), names.mapFile()).ok()))
    status = kCannotCreate;
  if (!status && index->noteIdentities()) status = kCannotCreate;
  if (!status) index->mapFiles();
  if (status) {  // only the work files this call made: what was in their place stays
    if (index->node_file_ && fs.exists(names.nodeWorkFile())) (void)fs.remove(names.nodeWorkFile());
    if (index->map_file_ && fs.exists(names.mapWorkFile())) (void)fs.remove(names.mapWorkFile());
    if (cause) *cause = index->cause();
    return status;
  }
  *out = std::move(index);
  return kDone;
}

int IndexFile::writeWorkFiles(platform::FileSystem& fs, const format::Header& header) {
  for (auto [name, file] : {std::pair{names_.nodeWorkFile(), &node_file_}, std::pair{names_.mapWorkFile(), &map_file_}}) {
    const platform::Status opened = fs.open(name, platform::OpenMode::CreateWork, file);
    noteFailure(opened);
    if (!opened.ok()) return kCannotCreate;
  }
  header_ = header;
  Buffer& first = buffer(1);
  format::InitialNode(header, first.bytes.data());
  first.epoch = epoch_;
  if (int s = writeThrough(1, first.bytes.data())) return s;
  return writeHeaderBytes(header);
}

int IndexFile::Open(platform::FileSystem& fs, const format::IndexNames& names, std::unique_ptr<IndexFile>* out,
                    platform::Status* cause) {
  std::unique_ptr<IndexFile> index(new IndexFile(names));
  int s = index->openFiles(fs, true);
  if (!s) s = index->refresh();
  if (!s) s = index->reload();
  if (s) {
    if (cause) *cause = index->cause();
    return s;
  }
  *out = std::move(index);
  return kDone;
}

int IndexFile::openFiles(platform::FileSystem& fs, bool mapped) {
  FinishSwap(fs, names_);  // a rebuild stopped between its renames
  std::unique_ptr<platform::File> node_file;
  std::unique_ptr<platform::File> map_file;
  for (auto [name, file] : {std::pair{names_.nodeFile(), &node_file}, std::pair{names_.mapFile(), &map_file}}) {
    const platform::Status opened = fs.open(name, platform::OpenMode::ReadWrite, file);
    noteFailure(opened);
    if (!opened.ok()) return kCannotOpen;
  }
  node_pages_.reset();
  map_pages_.reset();
  node_file_ = std::move(node_file);
  map_file_ = std::move(map_file);
  if (mapped) mapFiles();
  return noteIdentities();
}

// Where a file cannot be mapped (a network or FUSE file system), it is read
// by reads.
void IndexFile::mapFiles() {
  if (!node_file_->map(&node_pages_).ok()) node_pages_.reset();
  if (!map_file_->map(&map_pages_).ok()) map_pages_.reset();
}

// n bytes at offset, through the file's pages where they are mapped; 27
// when the file holds fewer.
int IndexFile::readWhole(platform::File& file, platform::FileMapping* pages, uint64_t offset, void* buf, size_t n) {
  size_t got = 0;
  const platform::Status s = pages ? pages->read(offset, buf, n, &got) : file.read(offset, buf, n, &got);
  return s.ok() && got == n ? kDone : kReadError;
}

// A file's own status tells, on a local disk, whether a name still stands
// for it; elsewhere the name is looked up.
bool IndexFile::stillNamed(platform::FileSystem& fs, platform::FileMapping* pages, const std::string& name,
                           const platform::FileIdentity& identity) {
  platform::FileState st;
  if (pages && pages->state(&st).ok() && st.named != platform::FileState::Named::Unknown)
    return st.named == platform::FileState::Named::Yes;
  platform::FileIdentity now;
  return fs.identity(name, &now).ok() && now == identity;
}

int IndexFile::noteIdentities() {
  return node_file_->identity(&node_identity_).ok() && map_file_->identity(&map_identity_).ok() ? kDone : kCannotOpen;
}

int IndexFile::reopen(platform::FileSystem& fs) { return openFiles(fs, false); }

bool IndexFile::filesCurrent(platform::FileSystem& fs, bool changing) const {
  return stillNamed(fs, map_pages_.get(), names_.mapFile(), map_identity_) &&
         (!changing || stillNamed(fs, node_pages_.get(), names_.nodeFile(), node_identity_));
}

int IndexFile::followReplaced(platform::FileSystem& fs, bool changing) {
  return filesCurrent(fs, changing) ? kDone : openFiles(fs, true);
}

int IndexFile::reload() {
  if (int s = flush()) return s;
  format::HeaderBytes bytes;
  if (int s = readWhole(*map_file_, map_pages_.get(), 0, bytes.data(), bytes.size())) return s;
  format::Header h = format::DecodeHeader(bytes.data());
  if (!format::HeaderSound(h)) return kReadError;
  header_ = h;
  disk_ = h;
  releaseBuffers();
  ++epoch_;
  changed();
  return kDone;
}

int IndexFile::refresh() {
  return node_file_->refresh().ok() && map_file_->refresh().ok() ? kDone : kReadError;
}

// The nodes before the header, as they were written.
int IndexFile::writeThrough() {
  for (platform::File* file : {node_file_.get(), map_file_.get()}) {
    const platform::Status s = file->writeThrough();
    if (s.ok()) continue;
    const int status = writeFailed(s);
    abandon(status);
    return status;
  }
  return kDone;
}

int IndexFile::writeHeaderBytes(const format::Header& h) {
  format::HeaderBytes bytes = format::EncodeHeader(h);
  platform::Status s = map_file_->write(0, bytes.data(), bytes.size());
  if (!s.ok()) return writeFailed(s);
  disk_ = h;
  return kDone;
}

int IndexFile::writeHeader() {
  const int s = writeHeaderBytes(header_);
  if (s) abandon(s);
  return s;
}

int IndexFile::writeChangedHeader() {
  const int s = writeHeaderIfChanged(header_);
  if (s) abandon(s);
  return s;
}

// After a failed write nothing in memory can be trusted to be on disk: the
// header goes back to the one last written, the buffers are read again, and
// the index refuses changes.
void IndexFile::abandon(int status) {
  failed_ = status;
  header_ = disk_;
  for (uint16_t n : dirty_) buffer(n).dirty = false;
  dirty_.clear();
  hold_writes_ = false;
  position.valid = false;
  ++epoch_;
  changed();
}

int IndexFile::nextRecord(uint32_t* record, bool* from_stack) {
  *from_stack = header_.free_count > 0;
  if (!*from_stack) {
    if (header_.highest == UINT32_MAX) return kTreeFull;
    *record = header_.highest + 1;
    return kDone;
  }
  uint8_t b[format::kStackEntrySize];
  if (int s = readWhole(*map_file_, map_pages_.get(), header_.mapSize() - sizeof b, b, sizeof b)) return s;
  *record = format::Get32BE(b);
  return *record == 0 || *record > header_.highest ? kReadError : kDone;
}

void IndexFile::takeRecord(uint32_t record, bool from_stack) {
  if (from_stack)
    --header_.free_count;
  else
    header_.highest = record;
}

void IndexFile::returnRecord(uint32_t record, bool from_stack) {
  if (from_stack)
    ++header_.free_count;
  else
    header_.highest = record - 1;
}

int IndexFile::trimStack() {
  platform::Status s = map_file_->truncate(header_.mapSize());
  if (s.ok()) return kDone;
  abandon(writeFailed(s));
  return failed_;
}

// Files shorter than their header says are damaged: an append at the offset
// such a header gives could reach far outside them.
bool IndexFile::holdsAtLeast(platform::File& file, uint64_t size) {
  uint64_t actual = 0;
  return file.size(&actual).ok() && actual >= size;
}

int IndexFile::pushStack(uint32_t record) {
  if (!holdsAtLeast(*map_file_, header_.mapSize())) return kReadError;
  uint8_t b[format::kStackEntrySize];
  format::Put32BE(b, record);
  platform::Status s = map_file_->write(header_.mapSize(), b, sizeof b);
  if (s.ok()) return kDone;
  abandon(writeFailed(s));
  return failed_;
}

int IndexFile::writeHeldNodes() {
  std::sort(dirty_.begin(), dirty_.end());
  for (uint16_t n : dirty_) {
    Buffer& b = buffer(n);
    if (int s = writeThrough(n, b.bytes.data())) {
      abandon(s);
      return s;
    }
    b.dirty = false;
  }
  dirty_.clear();
  return kDone;
}

IndexFile::Buffer& IndexFile::buffer(uint16_t n) {
  if (n >= buffers_.size()) buffers_.resize(n + 1u, nullptr);
  Buffer*& b = buffers_[n];
  if (b) return *b;
  if (spare_.empty()) {
    b = newBuffer();
  } else {
    b = spare_.back();
    spare_.pop_back();
    b->epoch = 0;
  }
  buffered_.push_back(n);
  return *b;
}

// Buffers come in blocks, side by side: the nodes of a search then lie in
// few memory pages, wherever the program's other allocations fall.
IndexFile::Buffer* IndexFile::newBuffer() {
  if (pool_.empty() || pool_used_ == kBuffersPerBlock) {
    pool_.push_back(std::make_unique<Buffer[]>(kBuffersPerBlock));
    pool_used_ = 0;
  }
  return &pool_.back()[pool_used_++];
}

// Only after a flush: no buffer holds a write still to be made.
void IndexFile::releaseBuffers() {
  for (uint16_t n : buffered_) {
    spare_.push_back(buffers_[n]);
    buffers_[n] = nullptr;
  }
  buffered_.clear();
}

int IndexFile::readNode(uint16_t n, Buffer& b) {
  const uint64_t offset = uint64_t{n - 1u} * format::kNodeSize;
  return readWhole(*node_file_, node_pages_.get(), offset, b.bytes.data(), b.bytes.size());
}

int IndexFile::load(uint16_t n, NodeView* out) {
  if (n < 1 || n > header_.node_count) return kReadError;
  if (n < buffers_.size() && buffers_[n] && buffers_[n]->epoch == epoch_) {
    *out = view(buffers_[n]->bytes.data());
    return kDone;
  }
  Buffer& b = buffer(n);
  if (b.epoch != epoch_) {
    if (!b.dirty) {
      if (int s = readNode(n, b)) return s;
    }
    if (!format::NodeSound(b.bytes.data(), n, header_)) return kReadError;
    b.epoch = epoch_;
  }
  *out = view(b.bytes.data());
  return kDone;
}

// Child i of the node at the cursor's deepest level; refused when it points
// outside the file or back onto the path (a cycle).
int IndexFile::loadChild(const Cursor& above, NodeView parent, int i, NodeView* out, uint16_t* child) {
  *child = parent.child(i);
  if (*child == 0 || OnPath(above, above.depth, *child)) return kReadError;
  return load(*child, out);
}

int IndexFile::writeThrough(uint16_t n, const uint8_t* bytes) {
  uint64_t offset = uint64_t{n - 1u} * format::kNodeSize;
  platform::Status s = node_file_->write(offset, bytes, format::kNodeSize);
  return s.ok() ? kDone : writeFailed(s);
}

// Plans the node's write as it is now; a new node is written from its
// buffer as it is at the end.
int IndexFile::writeNode(uint16_t n, const uint8_t* bytes) {
  if (hold_writes_) {
    Buffer& b = buffer(n);
    if (!b.dirty) dirty_.push_back(n);
    b.dirty = true;
    return kDone;
  }
  auto is_new = [n](const std::vector<uint16_t>& nodes) { return std::find(nodes.begin(), nodes.end(), n) != nodes.end(); };
  if (is_new(plan_.appended) || is_new(plan_.taken)) return kDone;
  plan_.overwrites.push_back(n);
  plan_.images.emplace_back();
  std::memcpy(plan_.images.back().data(), bytes, format::kNodeSize);
  return kDone;
}

void IndexFile::beginChange() {
  plan_.appended.clear();
  plan_.taken.clear();
  plan_.overwrites.clear();
  plan_.images.clear();
  plan_.freed.clear();
  plan_.freed_links.clear();
  plan_.before = header_;
}

// A change that failed before writing anything is undone in memory; one that
// is complete is written, or held back in a bulk load.
int IndexFile::endChange(int status) {
  if (status && hold_writes_) {
    abandon(status);  // held nodes may carry part of it
  } else if (status) {
    header_ = plan_.before;
    ++epoch_;
  } else if (!hold_writes_) {
    status = writePlan();
    if (status) abandon(status);
  }
  return status;
}

int IndexFile::writeHeaderIfChanged(const format::Header& h) {
  return format::EncodeHeader(h) == format::EncodeHeader(disk_) ? kDone : writeHeaderBytes(h);
}

int IndexFile::writePlan() {
  auto is_new = [&](uint16_t n) {
    return std::find(plan_.appended.begin(), plan_.appended.end(), n) != plan_.appended.end() ||
           std::find(plan_.taken.begin(), plan_.taken.end(), n) != plan_.taken.end();
  };
  for (uint16_t n : plan_.appended) {
    if (int s = writeThrough(n, buffer(n).bytes.data())) {
      // Nothing counts the nodes appended so far: the file goes back to its length.
      (void)node_file_->truncate(uint64_t{disk_.node_count} * format::kNodeSize);
      return s;
    }
  }
  // Before the nodes that exist: the header with a new root, but not yet
  // one that a merge dropped, nor a free chain of nodes still in the tree.
  format::Header first = header_;
  if (!is_new(header_.root)) {
    first.root = disk_.root;
    first.height = disk_.height;
  }
  if (!plan_.freed.empty()) first.free_node = disk_.free_node;
  if (!plan_.taken.empty()) {
    format::Header past_taken = first;
    past_taken.root = disk_.root;
    past_taken.height = disk_.height;
    if (int s = writeHeaderIfChanged(past_taken)) return s;
    for (uint16_t n : plan_.taken)
      if (int s = writeThrough(n, buffer(n).bytes.data())) return s;
  }
  if (int s = writeHeaderIfChanged(first)) return s;
  for (size_t i = 0; i < plan_.overwrites.size(); ++i)
    if (int s = writeThrough(plan_.overwrites[i], plan_.images[i].data())) return s;
  if (!plan_.freed.empty()) {
    format::Header root_moved = header_;
    root_moved.free_node = disk_.free_node;
    if (int s = writeHeaderIfChanged(root_moved)) return s;
    for (size_t i = 0; i < plan_.freed.size(); ++i) {
      Buffer& b = buffer(plan_.freed[i]);
      format::Put16(b.bytes.data(), plan_.freed_links[i]);
      if (int s = writeThrough(plan_.freed[i], b.bytes.data())) return s;
    }
  }
  return writeHeaderIfChanged(header_);
}

int IndexFile::allocateNode(const Cursor& path, NodeView* out) {
  uint16_t n = header_.free_node;
  if (n != 0) {
    if (OnPath(path, path.depth, n)) return kReadError;
    Buffer& b = buffer(n);
    if (!b.dirty) {
      if (int s = readNode(n, b)) return s;
    }
    uint16_t after = format::Get16(b.bytes.data());
    if (after > header_.node_count) return kReadError;
    header_.free_node = after;
    plan_.taken.push_back(n);
  } else {
    if (header_.node_count >= format::kMaxNodes) return kTreeFull;
    bool last_pending = !plan_.appended.empty() || (header_.node_count < buffers_.size() &&
                                                    buffers_[header_.node_count] && buffers_[header_.node_count]->dirty);
    if (!last_pending && !holdsAtLeast(*node_file_, uint64_t{header_.node_count} * format::kNodeSize))
      return kReadError;
    n = ++header_.node_count;
    buffer(n).bytes.fill(0);
    plan_.appended.push_back(n);
  }
  Buffer& b = buffer(n);
  b.epoch = epoch_;
  *out = view(b.bytes.data());
  out->setSelf(n);
  return kDone;
}

int IndexFile::releaseNode(NodeView v) {
  uint16_t n = v.self();
  format::Put16(v.bytes(), header_.free_node);
  if (hold_writes_) {
    if (int s = writeNode(n, v.bytes())) return s;
  } else {
    plan_.freed.push_back(n);
    plan_.freed_links.push_back(header_.free_node);
  }
  header_.free_node = n;
  buffer(n).epoch = 0;
  return kDone;
}

// Walks from the root towards target, recording in each node the first entry
// >= target (> when strict). With equal given, stops at an exact hit.
// Asks for every cache line of node n's buffer, if it has one, at once: a
// binary search over a node not in cache would otherwise wait for one line
// after another, and the epoch check for the first.
void IndexFile::prefetch(uint16_t n) const {
  if (n >= buffers_.size() || !buffers_[n]) return;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(buffers_[n]);
  constexpr size_t kLine = 64;
#pragma GCC unroll 17
  for (size_t offset = 0; offset < sizeof(Buffer); offset += kLine) __builtin_prefetch(bytes + offset);
}

int IndexFile::descend(const uint8_t* target, size_t len, bool strict, Cursor* path, bool* equal) {
  path->depth = 0;
  const EntryProbe probe(target, len);
  NodeView v(nullptr, 0);
  uint16_t n = header_.root;
  prefetch(n);
  if (int s = load(n, &v)) return s;
  for (int level = 0; level < header_.height; ++level) {
    if (level > 0) {
      prefetch(v.child(path->index[level - 1]));
      if (int s = loadChild(*path, v, path->index[level - 1], &v, &n)) return s;
    }
    int i = LowerBound(v, probe, strict);
    path->node[level] = n;
    path->index[level] = i;
    path->depth = level + 1;
    if (equal && i < v.count() && probe.compare(v.entry(i)) == 0) {
      *equal = true;
      return kDone;
    }
  }
  return kDone;
}

// Extends the cursor from its deepest node, through the child its index
// names, down to a leaf along the leftmost or rightmost children.
int IndexFile::descendEdge(Cursor* c, bool rightmost) {
  while (c->depth < header_.height) {
    NodeView parent(nullptr, 0);
    NodeView v(nullptr, 0);
    uint16_t n = 0;
    if (int s = load(c->node[c->depth - 1], &parent)) return s;
    if (int s = loadChild(*c, parent, c->index[c->depth - 1], &v, &n)) return s;
    bool leaf = c->depth + 1 == header_.height;
    c->node[c->depth] = n;
    c->index[c->depth] = rightmost ? v.count() - (leaf ? 1 : 0) : 0;
    ++c->depth;
  }
  return kDone;
}

int IndexFile::seek(const uint8_t* target, size_t len, bool strict, Cursor* c) {
  if (int s = descend(target, len, strict, c, nullptr)) return s;
  c->version = version_;
  return skipEnded(c);
}

// Past the end of a node: the entry after it is the separator above.
int IndexFile::skipEnded(Cursor* c) {
  while (c->depth > 0) {
    NodeView v(nullptr, 0);
    if (int s = load(c->node[c->depth - 1], &v)) return s;
    if (c->index[c->depth - 1] < v.count()) break;
    --c->depth;
  }
  return kDone;
}

int IndexFile::next(Cursor* c) {
  int l = c->depth - 1;
  ++c->index[l];
  if (l + 1 < header_.height) {
    if (int s = descendEdge(c, false)) return s;
  }
  return skipEnded(c);
}

int IndexFile::prev(Cursor* c) {
  int l = c->depth - 1;
  if (l + 1 < header_.height) {
    if (int s = descendEdge(c, true)) return s;
  } else {
    --c->index[l];
  }
  // Before the start of a node: the entry before it is the separator left
  // of the child taken above.
  while (c->depth > 0 && c->index[c->depth - 1] < 0) {
    if (--c->depth > 0) --c->index[c->depth - 1];
  }
  return kDone;
}

int IndexFile::contains(const uint8_t* entry, bool* found) {
  Cursor path;
  *found = false;
  return descend(entry, EntryCompareLength(header_), false, &path, found);
}

// An insert along a path of full nodes splits every one of them; refused
// when that would grow the tree past its height limit or the node numbers.
bool IndexFile::roomFor(const Cursor& path) {
  int splits = 0;
  for (int l = path.depth - 1; l >= 0; --l) {
    NodeView v(nullptr, 0);
    if (load(path.node[l], &v) || v.count() < header_.capacity()) break;
    ++splits;
  }
  if (splits == path.depth && header_.height >= format::kMaxHeight) return false;
  return header_.node_count + splits + 1u <= format::kMaxNodes || header_.free_node != 0;
}

int IndexFile::checkRoom(const uint8_t* entry) {
  Cursor path;
  bool equal = false;
  if (int s = descend(entry, EntryCompareLength(header_), false, &path, &equal)) return s;
  return equal || roomFor(path) ? kDone : kTreeFull;
}

int IndexFile::insert(const uint8_t* entry, bool* added) {
  Cursor path;
  bool equal = false;
  *added = false;
  if (int s = descend(entry, EntryCompareLength(header_), false, &path, &equal)) return s;
  if (equal) return kDone;
  if (!roomFor(path)) return kTreeFull;
  changed();
  *added = true;
  beginChange();
  return endChange(splitUp(path, entry));
}

// Puts the entry into the leaf of the path; a node that overflows keeps its
// lower h entries, hands the middle one up and moves the upper h to a new node.
int IndexFile::splitUp(Cursor& path, const uint8_t* entry) {
  const size_t e = header_.entrySize();
  const int h = header_.half;
  EntryBytes pending{};
  std::memcpy(pending.data(), entry, EntryCompareLength(header_));
  std::vector<uint8_t> scratch((header_.capacity() + 1u) * e);
  // The nodes split, from the leaf up; written from the top down after the
  // node that takes the last middle entry, so each keeps its upper half until
  // the node above reaches the new node that holds it.
  std::array<uint16_t, format::kMaxHeight> split{};
  int splits = 0;
  auto write_split = [&]() -> int {
    while (splits > 0) {
      NodeView x(nullptr, 0);
      if (int s = load(split[--splits], &x)) return s;
      if (int s = writeNode(x)) return s;
    }
    return kDone;
  };
  for (int l = path.depth - 1; l >= 0; --l) {
    NodeView x(nullptr, 0);
    if (int s = load(path.node[l], &x)) return s;
    int pos = path.index[l];
    int c = x.count();
    if (c < header_.capacity()) {
      std::memmove(x.entry(pos + 1), x.entry(pos), (c - pos) * e);
      std::memcpy(x.entry(pos), pending.data(), e);
      x.setCount(c + 1);
      if (int s = writeNode(x)) return s;
      return write_split();
    }
    std::memcpy(scratch.data(), x.entry(0), pos * e);
    std::memcpy(scratch.data() + pos * e, pending.data(), e);
    std::memcpy(scratch.data() + (pos + 1) * e, x.entry(pos), (c - pos) * e);
    NodeView y(nullptr, 0);
    if (int s = allocateNode(path, &y)) return s;
    const uint8_t* middle = scratch.data() + h * e;
    x.setCount(h);
    std::memcpy(x.entry(0), scratch.data(), h * e);
    y.setCount(h);
    y.setChild(0, format::Get16(middle + e - 2));
    std::memcpy(y.entry(0), middle + e, h * e);
    std::memcpy(pending.data(), middle, e);
    format::Put16(pending.data() + e - 2, y.self());
    split[splits++] = x.self();
    if (int s = writeNode(y)) return s;
  }
  NodeView root(nullptr, 0);
  if (int s = allocateNode(path, &root)) return s;
  root.setCount(1);
  root.setChild(0, header_.root);
  std::memcpy(root.entry(0), pending.data(), e);
  header_.root = root.self();
  ++header_.height;
  if (int s = writeNode(root)) return s;
  return write_split();
}

int IndexFile::remove(const uint8_t* entry) {
  Cursor path;
  bool equal = false;
  if (int s = descend(entry, EntryCompareLength(header_), false, &path, &equal)) return s;
  if (!equal) return kEntryMissing;
  changed();
  beginChange();
  return endChange(removeFound(path));
}

int IndexFile::removeFound(Cursor& path) {
  const size_t e = header_.entrySize();
  int l = path.depth - 1;
  NodeView x(nullptr, 0);
  if (int s = load(path.node[l], &x)) return s;
  int i = path.index[l];
  if (l + 1 < header_.height) {
    // An inner entry gives way to its predecessor, the last entry of the
    // rightmost leaf below it.
    if (int s = descendEdge(&path, true)) return s;
    NodeView leaf(nullptr, 0);
    if (int s = load(path.node[path.depth - 1], &leaf)) return s;
    if (leaf.count() == 0) return kReadError;
    std::memcpy(x.entry(i), leaf.entry(leaf.count() - 1), EntryCompareLength(header_));
    if (int s = writeNode(x)) return s;
    leaf.setCount(leaf.count() - 1);
  } else {
    std::memmove(x.entry(i), x.entry(i + 1), (x.count() - i - 1) * e);
    x.setCount(x.count() - 1);
  }
  return rebalance(path);
}

// Brings every node on the path back to h entries or more, from the leaf up.
int IndexFile::rebalance(Cursor& path) {
  for (int l = path.depth - 1;; --l) {
    NodeView x(nullptr, 0);
    if (int s = load(path.node[l], &x)) return s;
    if (l == 0) {
      if (x.count() > 0 || header_.height == 1) return writeNode(x);
      uint16_t child = x.child(0);
      if (child == 0 || child > header_.node_count) return kReadError;
      header_.root = child;
      --header_.height;
      return releaseNode(x);
    }
    if (x.count() >= header_.half) return writeNode(x);
    NodeView parent(nullptr, 0);
    if (int s = load(path.node[l - 1], &parent)) return s;
    bool done = false;
    if (int s = refill(path, l, x, parent, &done)) return s;
    if (done) return kDone;
  }
}

// Refills node x (at the path's level l) from a neighbour: borrows one entry
// through the parent when the neighbour has more than h, else merges the two
// and the separator into the left one, freeing the right one.
int IndexFile::refill(Cursor& path, int level, NodeView x, NodeView parent, bool* done) {
  const size_t e = header_.entrySize();
  const size_t key = EntryCompareLength(header_);
  const int j = path.index[level - 1];
  const bool left = j > 0;
  if (!left && j + 1 > parent.count()) return kReadError;
  const int sep = left ? j - 1 : j;
  Cursor above = path;
  above.depth = level;
  NodeView s(nullptr, 0);
  uint16_t sn = 0;
  if (int st = loadChild(above, parent, left ? j - 1 : j + 1, &s, &sn)) return st;
  if (sn == x.self()) return kReadError;
  uint8_t* separator = parent.entry(sep);
  if (s.count() > header_.half) {
    int c = x.count();
    if (left) {
      uint8_t* last = s.entry(s.count() - 1);
      std::memmove(x.entry(1), x.entry(0), c * e);
      std::memcpy(x.entry(0), separator, key);
      x.setChild(1, x.child(0));
      x.setChild(0, format::Get16(last + e - 2));
      std::memcpy(separator, last, key);
      s.setCount(s.count() - 1);
    } else {
      std::memcpy(x.entry(c), separator, key);
      x.setChild(c + 1, s.child(0));
      std::memcpy(separator, s.entry(0), key);
      s.setChild(0, s.child(1));
      std::memmove(s.entry(0), s.entry(1), (s.count() - 1) * e);
      s.setCount(s.count() - 1);
    }
    x.setCount(c + 1);
    *done = true;
    // The node that gains first, the one that gives last.
    if (int st = writeNode(x)) return st;
    if (int st = writeNode(parent)) return st;
    return writeNode(s);
  }
  NodeView a = left ? s : x;
  NodeView b = left ? x : s;
  int c = a.count();
  std::memcpy(a.entry(c), separator, key);
  a.setChild(c + 1, b.child(0));
  std::memcpy(a.entry(c + 1), b.entry(0), b.count() * e);
  a.setCount(c + 1 + b.count());
  std::memmove(separator, separator + e, (parent.count() - sep - 1) * e);
  parent.setCount(parent.count() - 1);
  *done = false;
  if (int st = writeNode(a)) return st;
  return releaseNode(b);
}

}  // namespace shop::storage
