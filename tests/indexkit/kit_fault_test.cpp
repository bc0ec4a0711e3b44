// Failures of the file system in the middle of a command: the status the
// command gives, what the checker finds in the files afterwards, and the
// status of the next command on the slot.
#include <cerrno>
#include <functional>
#include <map>
#include <sstream>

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

bool operator==(const FaultTest::Files& a, const FaultTest::Files& b) { return a.map == b.map && a.nodes == b.nodes; }

const std::vector<std::string> kTwoLeaves = {"A", "B", "C", "D", "E", "F", "G", "H", "HB", "HC", "HD", "HE"};
const std::vector<std::string> kThreeLeaves = {"A", "B", "C", "D", "E", "F", "G", "H", "HB", "HC", "HD", "HE", "HF"};

// One fault in one command: the keys inserted before it, the command, the
// call that fails (err 0: a read cut to 100 bytes), and what follows.
struct MidCommandFault {
  const char* what;
  const std::vector<std::string>* keys;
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
      // Leaf 2 (F to HE) splits: the new node 4 with the upper half is
      // appended, then the header counts it and issues record 13, the root
      // takes HC and node 4, and leaf 2 keeps its lower half.
      {"split, the disk is full", &kTwoLeaves, "I\\1\\HF", FileOp::Write, 1, ENOSPC, 24, {}, "I\\1\\HG", 24},
      {"split, the header's write fails", &kTwoLeaves, "I\\1\\HF", FileOp::Write, 2, EIO, 25,
       {"the node file holds 4096 bytes, more than its 3 nodes"}, "I\\1\\HG", 25},
      {"split, the root's write fails", &kTwoLeaves, "I\\1\\HF", FileOp::Write, 3, EIO, 25,
       {"node 4 is neither in the tree nor in the free-node chain", "record 13 has no entries"}, "I\\1\\HG", 25},
      {"split, the leaf's write fails", &kTwoLeaves, "I\\1\\HF", FileOp::Write, 4, EIO, 25,
       {"node 3 entry 2 is out of order", "node 3 entry 2 follows the end marker", "node 4 entry 1 follows the end marker", "node 4 entry 2 follows the end marker", "node 4 entry 3 follows the end marker", "node 4 entry 4 follows the end marker", "record 10 has 2 entries under key number 1", "record 11 has 2 entries under key number 1", "record 12 has 2 entries under key number 1"}, "I\\1\\HG", 25},
      {"split, the leaf's read fails", &kTwoLeaves, "I\\1\\HF", FileOp::Read, 3, EIO, 27, {}, "I\\1\\HG", 0},
      {"split, the leaf's read is short", &kTwoLeaves, "I\\1\\HF", FileOp::Read, 3, 0, 27, {}, "I\\1\\HG", 0},
      // Leaf 1 (A to D) loses A and merges with leaf 2 (F to HB) under
      // separator E: the free stack grows, leaf 1 takes E and leaf 2's
      // entries, the root lets go of E and leaf 2, leaf 2 joins the free
      // chain, the header chains it, and last counts record 1 as free.
      {"merge, the disk is full", &kThreeLeaves, "D\\1\\Y\\1\\A", FileOp::Write, 1, ENOSPC, 24, {}, "I\\1\\HG", 24},
      {"merge, the merged leaf's write fails", &kThreeLeaves, "D\\1\\Y\\1\\A", FileOp::Write, 2, EIO, 25,
       {"the map file holds 132 bytes; 0 free record numbers make 128"}, "I\\1\\HG", 25},
      {"merge, the root's write fails", &kThreeLeaves, "D\\1\\Y\\1\\A", FileOp::Write, 3, EIO, 25,
       {"the map file holds 132 bytes; 0 free record numbers make 128", "node 3 entry 1 is out of order", "record 5 has 2 entries under key number 1", "record 6 has 2 entries under key number 1", "record 7 has 2 entries under key number 1", "record 8 has 2 entries under key number 1", "record 9 has 2 entries under key number 1", "record 1 has no entries"}, "I\\1\\HG", 25},
      {"merge, the freed leaf's write fails", &kThreeLeaves, "D\\1\\Y\\1\\A", FileOp::Write, 4, EIO, 25,
       {"the map file holds 132 bytes; 0 free record numbers make 128", "node 2 is neither in the tree nor in the free-node chain", "record 1 has no entries"}, "I\\1\\HG", 25},
      {"merge, the last header's write fails", &kThreeLeaves, "D\\1\\Y\\1\\A", FileOp::Write, 6, EIO, 25,
       {"the map file holds 132 bytes; 0 free record numbers make 128", "record 1 has no entries"}, "I\\1\\HG", 25},
      {"merge, the sibling's read fails", &kThreeLeaves, "D\\1\\Y\\1\\A", FileOp::Read, 4, EIO, 27, {}, "I\\1\\HG",
       0},
  };
  for (const MidCommandFault& c : cases) {
    SCOPED_TRACE(c.what);
    fs = platform::MemoryFileSystem();
    IndexKit& k = prepare(*c.keys);
    if (c.err == ENOSPC && c.op == FileOp::Write)
      faulty.fillDiskAtWrite(c.nth);
    else if (c.err || c.op != FileOp::Read)
      faulty.failNth(c.op, c.nth, c.err);
    else
      faulty.shortReadNth(c.nth, 100);
    EXPECT_EQ(k.command(c.command).status, c.status);
    EXPECT_EQ(faulty.fired(), 1u);
    EXPECT_EQ(check(), c.problems);
    EXPECT_EQ(k.command(c.next).status, c.next_status);
  }
}

// C over no index and over an old one, with a failure at each of its writes
// and opens: it gives its status, the old index is left whole (or none is
// there), and no work file stays behind.
TEST_F(FaultTest, ACreateThatFailsLeavesTheOldIndexWhole) {
  const char* create = "C\\T.IDX\\8\\2\\A\\1";
  for (const bool old_index : {false, true}) {
    SCOPED_TRACE(old_index ? "over an old index" : "over no index");
    auto setup = [&] {
      fs = platform::MemoryFileSystem();
      if (!old_index) return;
      ok("C\\T.IDX\\120\\1\\A\\1");
      for (const std::string& k : kTwoLeaves) ok("I\\1\\" + k);
      ok("K\\1");
    };
    setup();
    const std::vector<std::string> old_problems = check();
    const Files before = old_index ? files() : Files();
    ASSERT_EQ(fresh().command(create).status, 0);
    const uint64_t writes = faulty.count(FileOp::Write), opens = faulty.count(FileOp::Open);
    const struct {
      FileOp op;
      int err;
      uint64_t calls;
      int status;
    } faults[] = {{FileOp::Write, ENOSPC, writes, 24}, {FileOp::Write, EIO, writes, 25}, {FileOp::Open, EIO, opens, 23}};
    for (const auto& f : faults) {
      for (uint64_t n = 1; n <= f.calls; ++n) {
        SCOPED_TRACE(std::string(f.op == FileOp::Open ? "open " : "write ") + std::to_string(n) + " fails with " +
                     std::to_string(f.err));
        setup();
        IndexKit& k = fresh();
        if (f.err == ENOSPC)
          faulty.fillDiskAtWrite(n);
        else
          faulty.failNth(f.op, n, f.err);
        EXPECT_EQ(k.command(create).status, f.status);
        EXPECT_EQ(k.command("I\\1\\A\\B").status, 11) << "the slot is not open";
        EXPECT_FALSE(fs.exists("T.$$I") || fs.exists("T.$$M"));
        EXPECT_EQ(check(), old_problems);
        IndexKit reader(fs, nullptr);
        EXPECT_EQ(reader.command("O\\T.IDX\\1").status, old_index ? 0 : 22);
        if (old_index) {
          EXPECT_TRUE(files() == before);
          EXPECT_EQ(reader.command("S\\1\\1\\HE").record, 12u);
        }
      }
    }
  }
}

// A command that changes the index, run on an index made by setup (key
// length 120, one key number; key i of the setup is record i + 1).
struct Change {
  const char* what;
  std::vector<std::string> keys;
  std::vector<std::string> removed;  // keys of the setup deleted again, in order
  const char* command;
  const char* removes = "";  // the key the command takes out, if any
  int key_count = 1;         // a setup's keys then hold one text per key number
};

// Inserts until one more insert grows the tree to the height: the keys
// before that insert.
std::vector<std::string> KeysBeforeHeight(int height) {
  platform::MemoryFileSystem memory;
  IndexKit kit(memory, nullptr);
  EXPECT_EQ(kit.command("C\\T.IDX\\120\\1\\A\\1").status, 0);
  std::vector<std::string> keys;
  for (int i = 0; i < 1000; ++i) {
    const std::string key = "K" + std::to_string(1000 + i);
    EXPECT_EQ(kit.command("I\\1\\" + key).status, 0);
    if (format::DecodeHeader(memory.bytes("C:T.MAP").data()).height == height) return keys;
    keys.push_back(key);
  }
  return keys;
}

class EachWriteTest : public FaultTest {
 public:
  // The setup's index; the live keys and their records.
  std::map<std::string, uint32_t> build(const Change& c) {
    fs = platform::MemoryFileSystem();
    ok("C\\T.IDX\\120\\" + std::to_string(c.key_count) + "\\A\\1");
    std::map<std::string, uint32_t> live;
    for (const std::string& k : c.keys) live[k] = ok("I\\1\\" + k).record;
    for (const std::string& k : c.removed) {
      ok("D\\" + std::to_string(live[k]) + "\\Y\\1\\" + k);
      live.erase(k);
    }
    ok("K\\1");
    return live;
  }
  IndexKit& openInModeZero() {
    station = std::make_unique<IndexKit>(faulty, nullptr);
    EXPECT_EQ(station->command("O\\T.IDX\\1").status, 0);
    faulty.resetCounts();
    return *station;
  }
  // Every key a finished command left is found under its record.
  void expectFound(const std::map<std::string, uint32_t>& live) {
    IndexKit reader(fs, nullptr);
    ASSERT_EQ(reader.command("O\\T.IDX\\1").status, 0);
    for (const auto& [keys, record] : live) {
      std::stringstream texts(keys);
      std::string key;
      for (int k = 1; std::getline(texts, key, '\\'); ++k) {
        const KitResult& r = reader.command("S\\" + std::to_string(k) + "\\1\\" + key);
        EXPECT_EQ(r.status, 0) << key;
        EXPECT_EQ(r.record, record) << key;
      }
    }
  }
  // What the index holds: its record numbers and every entry.
  std::vector<std::string> contents(int key_count) {
    IndexKit reader(fs, nullptr);
    EXPECT_EQ(reader.command("O\\T.IDX\\1").status, 0);
    std::vector<std::string> held;
    for (const char* number : {"T\\1", "U\\1", "Q\\1"}) held.push_back(std::to_string(reader.command(number).record));
    for (int k = 1; k <= key_count; ++k) {
      for (KitResult r = reader.command("F\\" + std::to_string(k) + "\\1"); r.status == 0; r = reader.command("N\\1"))
        held.push_back(std::to_string(k) + " " + r.keyText() + " " + std::to_string(r.record));
    }
    return held;
  }
  // A fresh slot over what a failure left: an insert there gives 0 only when
  // its entries are found under its record beside every finished one.
  void expectNextInsertSound(std::map<std::string, uint32_t> live, int key_count) {
    std::string keys = "NEXT1";
    for (int k = 2; k <= key_count; ++k) keys += "\\NEXT" + std::to_string(k);
    IndexKit next(fs, nullptr);
    ASSERT_EQ(next.command("O\\T.IDX\\1").status, 0);
    const KitResult r = next.command("I\\1\\" + keys);
    EXPECT_TRUE(r.status == 0 || r.status == 27) << r.status;
    if (r.status == 0) live[keys] = r.record;
    expectFound(live);
  }
  // Each write of the change fails in turn, with a full disk and with an I/O
  // error; the number of full-disk runs that undid entries they had written.
  int failEachWrite(const Change& c);
};

TEST_F(EachWriteTest, AFailureAtEachWriteLosesNoFinishedEntry) {
  const std::vector<std::string> before_root_split = KeysBeforeHeight(3);
  const Change changes[] = {
      {"insert", kTwoLeaves, {}, "I\\1\\AB"},
      {"insert taking a freed number", kTwoLeaves, {"HE"}, "I\\1\\AB"},
      {"insert with a split", kTwoLeaves, {}, "I\\1\\HF"},
      {"insert splitting the root", before_root_split, {}, "I\\1\\K9999"},
      {"insert splitting into a freed node", kThreeLeaves, {"A"}, "I\\1\\HI"},
      {"delete", kTwoLeaves, {}, "D\\10\\Y\\1\\HC", "HC"},
      {"delete with a merge", kThreeLeaves, {}, "D\\1\\Y\\1\\A", "A"},
      {"delete dropping the root", {"A", "B", "C", "D", "E", "F", "G", "H"}, {}, "D\\1\\Y\\1\\A", "A"},
      {"delete of an inner entry", kThreeLeaves, {}, "D\\5\\Y\\1\\E", "E"},
      {"delete borrowing from the left", {"A", "B", "C", "D", "E", "F", "G", "H", "HB", "HC", "HD", "HE", "HF", "AB"},
       {}, "D\\6\\Y\\1\\F", "F"},
      {"replace", kTwoLeaves, {}, "R\\1\\1\\1\\A\\HF", "A"},
      {"entry added with a split", kTwoLeaves, {}, "1\\1\\3\\1\\HF"},
      {"entry removed with a merge", kThreeLeaves, {}, "2\\1\\1\\1\\A", "A"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    failEachWrite(c);
  }
}

// A record under three key numbers: when one entry's insert finds the disk
// full, the entries written before it are taken out again. Nine records: the
// leaf of key number 1 has room, those of LC to LI and of MC to MI are full.
TEST_F(EachWriteTest, AFullDiskUndoesTheEntriesOfAnInsertUnderSeveralKeyNumbers) {
  std::vector<std::string> keys;
  for (char k = 'A'; k <= 'I'; ++k) keys.push_back(std::string(1, k) + "\\L" + k + "\\M" + k);
  const Change changes[] = {
      {"the second and third entries split a leaf", keys, {}, "I\\1\\AB\\LCB\\MCB", "", 3},
      {"the third entry splits a leaf", keys, {}, "I\\1\\AB\\LAB\\MCB", "", 3},
      {"the third entry splits a leaf, taking a freed number", keys, {"A\\LA\\MA"}, "I\\1\\AB\\LAB\\MCB", "", 3},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    EXPECT_GT(failEachWrite(c), 0) << "an insert was undone";
  }
}

int EachWriteTest::failEachWrite(const Change& c) {
  std::map<std::string, uint32_t> live = build(c);
  live.erase(c.removes);
  const Files before = files();
  const std::vector<std::string> before_contents = contents(c.key_count);
  EXPECT_EQ(openInModeZero().command(c.command).status, 0);
  const Files after = files();
  const std::vector<std::string> after_contents = contents(c.key_count);
  const std::vector<std::string> after_problems = check();
  restore(before);
  const std::vector<std::string> before_problems = check();
  const uint64_t writes = faulty.count(FileOp::Write), truncates = faulty.count(FileOp::Truncate);
  EXPECT_GT(writes, 0u);
  int undone = 0;
  for (uint64_t n = 1; n <= writes; ++n) {
    SCOPED_TRACE("full disk from write " + std::to_string(n));
    restore(before);
    IndexKit& k = openInModeZero();
    faulty.fillDiskAtWrite(n);
    const int status = k.command(c.command).status;
    EXPECT_TRUE(status == 0 || status == 24) << status;
    EXPECT_EQ(contents(c.key_count), status == 0 ? after_contents : before_contents);
    // An undo leaves the bytes past a node's entries, and any node it freed,
    // other than they were.
    if (status && !(files() == before)) ++undone;
    if (c.key_count == 1) {
      EXPECT_TRUE(status == 0 ? files() == after : files() == before);
    }
    EXPECT_EQ(check(), status == 0 ? after_problems : before_problems);
    if (status) {
      EXPECT_EQ(k.command(c.command).status, 24) << "the slot takes no changes";
    }
  }
  for (FileOp op : {FileOp::Write, FileOp::Truncate}) {
    for (uint64_t n = 1; n <= (op == FileOp::Write ? writes : truncates); ++n) {
      SCOPED_TRACE((op == FileOp::Write ? "I/O error at write " : "I/O error at truncate ") + std::to_string(n));
      restore(before);
      IndexKit& k = openInModeZero();
      faulty.failNth(op, n, EIO);
      EXPECT_EQ(k.command(c.command).status, 25);
      EXPECT_EQ(k.command(c.command).status, 25) << "the slot takes no changes";
      EXPECT_EQ(k.command("I\\1\\ZZ").status, 25);
      const bool whole = files() == before || files() == after;
      EXPECT_TRUE(whole || !check().empty()) << "what is left is named";
      expectFound(live);
      expectNextInsertSound(live, c.key_count);
    }
  }
  return undone;
}

}  // namespace
}  // namespace shop::storage::kit_test
