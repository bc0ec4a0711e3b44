// Failures of the file system in the middle of a command: the status the
// command gives, what the checker finds in the files afterwards, and the
// status of the next command on the slot.
#include <cerrno>
#include <functional>

#include "platform/fault_files.h"
#include "tests/indexkit/kit_fixture.h"

namespace shop::storage::kit_test {
namespace {

using platform::FileOp;
using ::testing::Contains;
using ::testing::HasSubstr;

// The kit on a failing file system over memory; key length 120 (h = 4).
class FaultTest : public KitTest {
 public:
  struct Files {
    std::vector<uint8_t> map, nodes;
  };
  Files files() { return {map(), nodes()}; }
  void restore(const Files& f) {
    map() = f.map;
    nodes() = f.nodes;
  }
  // A fresh kit in lock mode 1 on the index, with the counts at zero.
  IndexKit& reopen() {
    fresh();
    EXPECT_EQ(station->command("O\\T.IDX\\1").status, 0);
    faulty.resetCounts();
    return *station;
  }
  // The index with the keys, then a fresh kit on it.
  IndexKit& prepare(const std::vector<std::string>& keys) {
    ok("C\\T.IDX\\120\\1\\A\\1");
    for (const std::string& k : keys) ok("I\\1\\" + k);
    ok("K\\1");
    return reopen();
  }
  // A kit in lock mode 1 with no index open.
  IndexKit& fresh() {
    station = std::make_unique<IndexKit>(faulty, nullptr);
    EXPECT_EQ(station->command("Y\\1").status, 0);
    faulty.resetCounts();
    return *station;
  }

  platform::FaultyFileSystem faulty{fs};
  std::unique_ptr<IndexKit> station;
};

const std::vector<std::string> kTwoLeaves = {"A", "B", "C", "D", "E", "F", "G", "H", "HB", "HC", "HD", "HE"};
const std::vector<std::string> kThreeLeaves = {"A", "B", "C", "D", "E", "F", "G", "H", "HB", "HC", "HD", "HE", "HF"};

// One fault in one command: the keys inserted before it, the command, the
// call that fails (err 0: a read cut to 100 bytes), and what follows.
struct MidCommandFault {
  const char* what;
  const std::vector<std::string>* keys;  // null: no index before the command
  const char* command;
  FileOp op;
  uint64_t nth;
  int err;
  int status;
  std::vector<std::string> problems;  // the checker's words afterwards
  const char* next;
  int next_status;
};

TEST_F(FaultTest, AFailureMidCommandGivesItsStatusAndTheCheckerNamesWhatIsLeft) {
  const MidCommandFault cases[] = {
      // Leaf 2 (F to HE) splits: its lower half is written, then the new
      // node 4 with the upper half, the root, the header.
      {"split, the new node cannot grow the file", &kTwoLeaves, "I\\1\\HF", FileOp::Write, 2, ENOSPC, 24,
       {"the node file holds 3072 bytes, less than its 4 nodes", "the end marker (key number 2) is missing",
        "node 4 is neither in the tree nor in the free-node chain", "records 10 to 12 have no entries"},
       "I\\1\\HG", 0},
      {"split, the leaf's write fails", &kTwoLeaves, "I\\1\\HF", FileOp::Write, 1, EIO, 25,
       {"the node file holds 3072 bytes, less than its 4 nodes",
        "node 4 is neither in the tree nor in the free-node chain"},
       "I\\1\\HG", 27},
      {"split, the leaf's read fails", &kTwoLeaves, "I\\1\\HF", FileOp::Read, 3, EIO, 27, {}, "I\\1\\HG", 0},
      {"split, the leaf's read is short", &kTwoLeaves, "I\\1\\HF", FileOp::Read, 3, 0, 27, {}, "I\\1\\HG", 0},
      // Leaf 1 (A to D) loses A and merges with leaf 2 (F to HB) under
      // separator E: the free stack grows, leaf 1 is written, leaf 2 goes to
      // the free chain, then the root and the header.
      {"merge, the merged leaf's write fails", &kThreeLeaves, "D\\1\\Y\\1\\A", FileOp::Write, 2, EIO, 25,
       {"node 3 entry 1 is out of order", "record 5 has 2 entries under key number 1",
        "record 6 has 2 entries under key number 1", "record 7 has 2 entries under key number 1",
        "record 8 has 2 entries under key number 1", "record 9 has 2 entries under key number 1",
        "record 1 has no entries"},
       "I\\1\\HG", 0},
      {"merge, the freed leaf's write fails", &kThreeLeaves, "D\\1\\Y\\1\\A", FileOp::Write, 3, ENOSPC, 24,
       {"node 3 entry 1 is out of order", "node 2 carries the number 0", "node 2 holds 0 entries, fewer than 4",
        "leaf node 2 holds no entries", "node 2 is both in the tree and in the free-node chain",
        "record 5 has 2 entries under key number 1", "record 1 has no entries"},
       "I\\1\\HG", 0},
      {"merge, the sibling's read fails", &kThreeLeaves, "D\\1\\Y\\1\\A", FileOp::Read, 4, EIO, 27, {}, "I\\1\\HG",
       0},
      // C writes the header, then node 1.
      {"create, node 1 cannot grow the file", nullptr, "C\\T.IDX\\120\\1\\A\\1", FileOp::Write, 2, ENOSPC, 24,
       {"the node file holds 0 bytes, less than its 1 nodes", "node 1 cannot be read",
        "the end marker (key number 2) is missing"}, "I\\1\\A", 11},
      {"create, the map file cannot be opened", nullptr, "C\\T.IDX\\120\\1\\A\\1", FileOp::Open, 2, EIO, 23,
       {"the map file C:T.MAP cannot be opened"}, "I\\1\\A", 11},
  };
  for (const MidCommandFault& c : cases) {
    SCOPED_TRACE(c.what);
    fs = platform::MemoryFileSystem();
    IndexKit& k = c.keys ? prepare(*c.keys) : fresh();
    if (c.err || c.op != FileOp::Read)
      faulty.failNth(c.op, c.nth, c.err);
    else
      faulty.shortReadNth(c.nth, 100);
    EXPECT_EQ(k.command(c.command).status, c.status);
    EXPECT_EQ(faulty.fired(), 1u);
    EXPECT_EQ(check(), c.problems);
    EXPECT_EQ(k.command(c.next).status, c.next_status);
  }
}

}  // namespace
}  // namespace shop::storage::kit_test
