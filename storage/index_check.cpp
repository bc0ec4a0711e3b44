/*
 * Opens an index's map file and node file for reading and turns what breaks the format into a list
 * of sentences. The map file comes first: its header gives the key layout, root and node count the
 * later steps use, and its stack of free record numbers is kept as a set. A walk of the tree from
 * the root then marks the nodes it reaches and counts entries per record and key number. The
 * closing steps set those marks and counts against the free-node chain, the stack and the highest
 * number issued, so they must follow the walk. A separate function reads just the map file to find
 * the highest number still in use.
 */
#include "storage/index_check.h"

#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "storage/index_format.h"
#include "storage/index_kit.h"
#include "storage/index_swap.h"

namespace shop::storage {

namespace {

using format::Header;
using format::NodeView;

std::string Num(uint64_t n) { return std::to_string(n); }

// A run of numbered things, first to last: "node 4" or "nodes 4 to 9", so
// that a damaged count makes one problem, not thousands.
std::string Run(const std::string& thing, uint64_t first, uint64_t last) {
  return first == last ? thing + " " + Num(first) : thing + "s " + Num(first) + " to " + Num(last);
}

class Checker {
 public:
  Checker(platform::FileSystem& files, const format::IndexNames& names)
      : files_(files), names_(names), map_name_(names.mapFile()) {}

  std::vector<std::string> run() {
    // Only the map file's name changes here; openNodes still takes the node file under its usual
    // name.
    if (SwapUnfinished(files_, names_)) {
      // What the index is: the next opening puts the rebuilt map in place.
      map_name_ = RebuildNames(names_).mapFile();
      report("a rebuild stopped before its map file took the old one's place: " + map_name_ +
             " is the index's map until the next program or station opens the index and puts it in place");
    }
    if (!readMap()) return problems_;
    checkStack();
    // Header faults that leave the layout fields sound do not end the check, so damage in the tree
    // is reported beside them.
    if (!format::HeaderSound(h_) && !nodesReadable()) return problems_;
    if (!openNodes()) return problems_;
    // Node numbers start at 1: place 0 stays unused and node_count itself is a valid index.
    in_tree_.assign(h_.node_count + 1u, false);
    visit(h_.root, 0, true);
    checkEndMarker();
    checkFreeChain();
    checkAccounted();
    checkRecords();
    reportPastLastRecord();
    return problems_;
  }

 private:
  void report(std::string problem) { problems_.push_back(std::move(problem)); }

  bool readMap() {
    std::unique_ptr<platform::File> map;
    if (!files_.open(map_name_, platform::OpenMode::Read, &map).ok()) {
      report("the map file " + map_name_ + " cannot be opened");
      return false;
    }
    // On a network file system, the files as the server holds them.
    if (!map->refresh().ok() || !map->readAll(&map_).ok() || map_.size() < format::kHeaderSize) {
      report("the map file holds " + Num(map_.size()) + " bytes, less than its 128-byte header");
      return false;
    }
    h_ = format::DecodeHeader(map_.data());
    for (const std::string& p : format::HeaderProblems(h_)) report("header: " + p);
    bool zero = map_[15] == 0;
    for (size_t i = 20; i < format::kHeaderSize; ++i) zero = zero && map_[i] == 0;
    if (!zero) report("header: the reserved bytes 15 and 20 to 127 are not all zero");
    return true;
  }

  // Nodes can still be read when the fields that give their layout are sound.
  bool nodesReadable() const {
    // The upper limit on key_field also keeps the key_field + 4 bytes that checkEntry copies
    // within previous_.
    return h_.key_field >= 1 && h_.key_field <= format::kMaxKeyLength + 1 &&
           h_.half == format::HalfCapacity(h_.key_field) && h_.root >= 1 && h_.root <= h_.node_count;
  }

  void checkStack() {
    if (map_.size() != h_.mapSize())
      report("the map file holds " + Num(map_.size()) + " bytes; " + Num(h_.free_count) +
             " free record numbers make " + Num(h_.mapSize()));
    // The division drops a partial entry at the end, and the loop stops at the smaller of what the
    // file holds and what the header counts, so a wrong count cannot lead past map_.
    size_t held = (map_.size() - format::kHeaderSize) / format::kStackEntrySize;
    for (size_t i = 0; i < held && i < h_.free_count; ++i) {
      uint32_t r = format::Get32BE(&map_[format::kHeaderSize + i * format::kStackEntrySize]);
      if (r == 0 || r > h_.highest)
        report("free stack entry " + Num(i + 1) + " holds record number " + Num(r) + ", never issued");
      else if (!freed_.insert(r).second)
        report("record number " + Num(r) + " is on the free stack more than once");
    }
  }

  bool openNodes() {
    if (!files_.open(names_.nodeFile(), platform::OpenMode::Read, &nodes_).ok() || !nodes_->refresh().ok()) {
      report("the node file " + names_.nodeFile() + " cannot be opened");
      return false;
    }
    uint64_t size = 0;
    const uint64_t want = uint64_t{h_.node_count} * format::kNodeSize;
    // A wrong size does not stop the check: nodes missing from a short file fail one by one in
    // readNode.
    if (nodes_->size(&size).ok() && size != want)
      report("the node file holds " + Num(size) + " bytes, " + (size < want ? "less" : "more") + " than its " +
             Num(h_.node_count) + " nodes");
    return true;
  }

  bool readNode(uint32_t n, format::NodeBytes* bytes) {
    size_t got = 0;
    // Tested before n - 1 is formed, since node 0 would wrap to a huge offset.
    if (n < 1 || n > h_.node_count) return false;
    return nodes_->read(uint64_t{n - 1} * format::kNodeSize, bytes->data(), bytes->size(), &got).ok() &&
           got == bytes->size();
  }

  // Walks the subtree in key order: child i, then entry i, and the last child after the last
  // entry. That lets checkEntry test the order of the whole tree by comparing neighbours alone.
  // Levels count from 0 at the root: with height 3, depths 0 and 1 are inner nodes and depth 2 is
  // a leaf.
  void visit(uint32_t n, int depth, bool root) {
    const std::string where = "node " + Num(n);
    if (n < 1 || n > h_.node_count) {
      report("a child points to node " + Num(n) + ", beyond the node count " + Num(h_.node_count));
      return;
    }
    if (in_tree_[n]) {
      report(where + " is reached twice in the tree (a cycle or a shared child)");
      return;
    }
    // Marked before the depth and read tests, so a node that fails them is not reported again by
    // checkAccounted as belonging nowhere.
    in_tree_[n] = true;
    if (depth >= format::kMaxHeight) {
      report(where + " lies deeper than " + Num(format::kMaxHeight) + " levels");
      return;
    }
    // The depth test above keeps this index in range. The recursion writes only to deeper buffers,
    // so the view of this node stays valid between its children.
    format::NodeBytes* bytes = &levels_[depth];  // free again once the node's subtree is done
    if (!readNode(n, bytes)) {
      report(where + " cannot be read");
      return;
    }
    std::string problem = format::NodeProblem(bytes->data(), n, h_);
    if (!problem.empty()) {
      report(problem);
      // Other faults let the walk go on, but a count above the capacity would take the loop below
      // past the node's entries.
      if (bytes->at(0) > h_.capacity()) return;
    }
    NodeView v(bytes->data(), h_.entrySize());
    if (!root && v.count() < h_.half)
      report(where + " holds " + Num(v.count()) + " entries, fewer than " + Num(h_.half));
    if (root && v.count() == 0) report("the root " + where + " holds no entries");
    bool leaf = depth + 1 >= h_.height;
    if (leaf && depth + 1 != h_.height) report("leaf " + where + " lies at depth " + Num(depth + 1));
    // A node has one child more than it has entries, hence the extra round. A child found in a
    // leaf is reported but not followed.
    for (int i = 0; i <= v.count(); ++i) {
      uint16_t child = v.child(i);
      if (leaf && child != 0) report("leaf " + where + " has a child in place " + Num(i));
      if (!leaf && child == 0) report("inner " + where + " lacks child " + Num(i));
      if (!leaf && child != 0) visit(child, depth + 1, false);
      if (i < v.count()) checkEntry(v.entry(i), n, i);
    }
    if (leaf && v.count() == 0 && !root) report("leaf " + where + " holds no entries");
  }

  // Entry i of node n; its name is made only for a problem.
  void checkEntry(const uint8_t* e, uint32_t n, int i) {
    auto where = [&] { return "node " + Num(n) + " entry " + Num(i + 1u); };
    // Key number byte, key bytes and 4-byte record number; the child number behind them takes no
    // part in the order.
    const size_t key = h_.key_field + 4u;
    // Equal neighbours count as out of order too. The entry is remembered even when misplaced, so
    // in A, C, B, D only B is reported.
    if (have_previous_ && std::memcmp(previous_.data(), e, key) >= 0) report(where() + " is out of order");
    std::memcpy(previous_.data(), e, key);
    have_previous_ = true;
    if (seen_end_) report(where() + " follows the end marker");
    // Leaving here keeps the index e[0] - 1 below within the record's counts.
    if (e[0] == 0 || e[0] > h_.key_count + 1) {
      report(where() + " has key number " + Num(e[0]));
      return;
    }
    if (e[0] == h_.key_count + 1) {
      bool zero = true;
      for (size_t b = 1; b < key; ++b) zero = zero && e[b] == 0;
      if (!zero) report(where() + " has key number " + Num(e[0]) + " but is not the end marker");
      // Set for a damaged marker as well, so that it is not also reported missing.
      seen_end_ = true;
      return;
    }
    checkPadding(e, where);
    uint32_t r = format::EntryRecord(e, h_.key_field);
    // The count goes up only for records past the limit, and the first of them supplies the text
    // for reportPastLastRecord.
    if (r > kHighestRecordNumber && past_last_++ == 0) first_past_last_ = where() + " names record " + Num(r);
    auto& counts = records_[r];
    counts.resize(h_.key_count);
    ++counts[e[0] - 1];
  }

  // An alphanumeric key is its text, then zeros to the end of its field: a
  // byte after the first zero would keep the entry from its key's searches.
  template <typename Where>
  void checkPadding(const uint8_t* e, const Where& where) {
    if (h_.key_type != format::kAlphanumeric) return;
    const uint8_t* text = e + 1;
    const size_t length = h_.key_field - 1u;
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(text, 0, length));
    // No zero means the text fills its field and there is no padding to test.
    if (!zero) return;
    for (const uint8_t* b = zero; b < text + length; ++b) {
      if (*b != 0) {
        // Positions count from 1: the field bytes 'A', 0, 'B', 0 give key position 3.
        report(where() + " has byte " + Num(*b) + " at key position " + Num(b - text + 1u) + ", in the zero padding");
        return;
      }
    }
  }

  // Entries of records no data file can hold: the first is named.
  void reportPastLastRecord() {
    if (h_.highest > kHighestRecordNumber)
      report("header: record numbers up to " + Num(h_.highest) + " issued, past " + Num(kHighestRecordNumber) +
             ", the last a data file holds");
    if (past_last_ == 0) return;
    std::string more = past_last_ > 1 ? " (and " + Num(past_last_ - 1) + " more entries past it)" : "";
    report(first_past_last_ + ", past " + Num(kHighestRecordNumber) + ", the last a data file holds" + more);
  }

  void checkEndMarker() {
    if (!seen_end_) report("the end marker (key number " + Num(h_.key_count + 1u) + ") is missing");
  }

  // Follows the links in the first two bytes of the free nodes until a 0. Since a node already
  // marked ends the loop, it ends for a damaged chain too. Nodes beyond a break stay unmarked, and
  // checkAccounted reports those that are not in the tree.
  void checkFreeChain() {
    in_chain_.assign(h_.node_count + 1u, false);
    uint32_t n = h_.free_node;
    format::NodeBytes bytes;
    while (n != 0) {
      if (n > h_.node_count) {
        report("the free-node chain points to node " + Num(n) + ", beyond the node count");
        return;
      }
      if (in_chain_[n]) {
        report("the free-node chain runs in a cycle at node " + Num(n));
        return;
      }
      in_chain_[n] = true;
      if (in_tree_[n]) report("node " + Num(n) + " is both in the tree and in the free-node chain");
      if (!readNode(n, &bytes)) {
        report("free node " + Num(n) + " cannot be read");
        return;
      }
      n = format::Get16(bytes.data());
    }
  }

  void checkAccounted() {
    // The bound is tested first, so the run below may ask about node_count + 1.
    auto unaccounted = [&](uint32_t n) { return n <= h_.node_count && !in_tree_[n] && !in_chain_[n]; };
    for (uint32_t n = 1; n <= h_.node_count; ++n) {
      if (!unaccounted(n)) continue;
      uint32_t first = n;
      while (unaccounted(n + 1)) ++n;
      report(Run("node", first, n) + (first == n ? " is" : " are") + " neither in the tree nor in the free-node chain");
    }
  }

  void checkRecords() {
    for (const auto& [r, counts] : records_) {
      if (r == 0 || r > h_.highest) {
        report("record " + Num(r) + " has entries but was never issued");
        continue;
      }
      if (freed_.count(r)) {
        report("record " + Num(r) + " has entries but is on the free stack");
        continue;
      }
      // Key numbers in a row with the same wrong count make one problem.
      for (size_t k = 0; k < counts.size(); ++k) {
        if (counts[k] == 1) continue;
        size_t last = k;
        while (last + 1 < counts.size() && counts[last + 1] == counts[k]) ++last;
        // The vector counts from 0 and key numbers from 1: counts of 1, 0, 0, 2 give 0 entries
        // under key numbers 2 to 3 and 2 entries under key number 4.
        report("record " + Num(r) + " has " + Num(counts[k]) + " entries under " + Run("key number", k + 1, last + 1));
        k = last;
      }
    }
    // Without keys no record can have an entry, and the search for gaps would report them all.
    if (h_.key_count == 0) return;
    // Records issued, not freed, and without any entry: reported as ranges.
    std::set<uint32_t> known(freed_);
    for (const auto& item : records_) known.insert(item.first);
    // The first number not yet accounted for, in 64 bits so that one past the highest 32-bit
    // number does not wrap to 0. With 10 issued and 1, 2 and 5 known, the gaps reported are 3 to 4
    // and 6 to 10.
    uint64_t from = 1;
    auto gap = [&](uint64_t to) {
      if (from < to) report(Run("record", from, to - 1) + (from + 1 == to ? " has" : " have") + " no entries");
    };
    for (uint32_t r : known) {
      if (r > h_.highest) break;
      gap(r);
      from = uint64_t{r} + 1;
    }
    gap(uint64_t{h_.highest} + 1);
  }

  platform::FileSystem& files_;
  format::IndexNames names_;
  std::string map_name_;
  std::vector<uint8_t> map_;
  std::unique_ptr<platform::File> nodes_;
  std::array<format::NodeBytes, format::kMaxHeight> levels_;  // the node being visited at each depth
  Header h_;
  std::set<uint32_t> freed_;
  std::vector<bool> in_tree_;
  std::vector<bool> in_chain_;
  // Entries found per record; place k counts those under key number k + 1.
  std::map<uint32_t, std::vector<uint32_t>> records_;
  std::array<uint8_t, format::kMaxKeyLength + 1 + 4> previous_{};
  bool have_previous_ = false;
  bool seen_end_ = false;
  uint64_t past_last_ = 0;  // entries naming a record past the last
  std::string first_past_last_;
  std::vector<std::string> problems_;
};

}  // namespace

uint32_t HighestLiveRecord(platform::FileSystem& files, const std::string& index_name) {
  format::IndexNames names;
  std::unique_ptr<platform::File> map;
  std::vector<uint8_t> bytes;
  if (!format::ParseIndexNames(index_name, files.currentDrive(), &names) ||
      !files.open(names.mapFile(), platform::OpenMode::Read, &map).ok() || !map->refresh().ok() ||
      !map->readAll(&bytes).ok() || bytes.size() < format::kHeaderSize)
    return 0;
  const Header h = format::DecodeHeader(bytes.data());
  std::set<uint32_t> freed;
  const size_t held = (bytes.size() - format::kHeaderSize) / format::kStackEntrySize;
  for (size_t i = 0; i < held && i < h.free_count; ++i)
    freed.insert(format::Get32BE(&bytes[format::kHeaderSize + i * format::kStackEntrySize]));
  // With 12 issued and 12, 11 and 7 on the stack the answer is 10. A set makes the order of the
  // stack and repeated entries harmless, and the loop takes no more steps than the set has
  // numbers.
  uint32_t r = h.highest;
  while (r > 0 && freed.count(r)) --r;
  return r;
}

std::vector<std::string> CheckIndex(platform::FileSystem& files, const std::string& index_name) {
  format::IndexNames names;
  // A bad name comes back as a problem, since an empty list would mean a sound index.
  if (!format::ParseIndexNames(index_name, files.currentDrive(), &names))
    return {"\"" + index_name + "\" is not an index file name"};
  return Checker(files, names).run();
}

}  // namespace shop::storage
