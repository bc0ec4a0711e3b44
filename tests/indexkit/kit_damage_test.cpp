// Damaged index files: each kind of damage gives a status, never a crash or
// a hang, and the checker names it.
#include <functional>

#include "tests/indexkit/kit_fixture.h"

namespace shop::storage::kit_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Contains;

// Key length 120 (h = 4): eight inserts give root node 3 over leaves 1 and 2.
class DamageTest : public KitTest {
 public:
  // Leaf 1 gets A to D, the root E, and leaf 2 F, G, H and the end marker. Closing slot 1 leaves
  // the whole index in the files, where the tests can alter its bytes.
  void SetUp() override {
    ok("C\\T.IDX\\120\\1\\A\\1");
    for (char c = 'A'; c <= 'H'; ++c) ok(std::string("I\\1\\") + c);
    ok("K\\1");
  }
  // Nodes count from 1, so node 3 starts at byte 2048. The pointer goes straight into the file's
  // bytes and must be fetched again after a resize.
  uint8_t* mutableNode(int n) { return nodes().data() + (n - 1) * format::kNodeSize; }
};

// One damage and its expected results. The command runs on slot 1 after the open; where the open
// itself fails with 27, the slot stays closed and the command gets 11.
struct Damage {
  const char* what;
  std::function<void(DamageTest&)> apply;
  int open_status;
  const char* command;
  int status;
  const char* problem;  // part of one of the checker's messages
};

TEST_F(DamageTest, EachKindGivesAStatusAndAProblem) {
  // A bad key type, height, map length or free-chain start already stops the open. The other
  // damage opens with 0 and shows once a command meets it, except the overlong node file, which
  // the search tolerates and the checker alone reports.
  const Damage cases[] = {
      {"node file shorter than its nodes", [](DamageTest& t) { t.nodes().resize(1024 + 100); }, 0, "S\\1\\1\\G", 27,
       "less than its 3 nodes"},
      {"entry count beyond capacity", [](DamageTest& t) { t.mutableNode(2)[0] = 200; }, 0, "L\\1\\1", 27,
       "holds 200 entries"},
      {"child beyond the node count", [](DamageTest& t) { format::Put16(t.mutableNode(3) + 3, 99); }, 0,
       "F\\1\\1", 27, "beyond the node count"},
      {"child pointing back to the root", [](DamageTest& t) { format::Put16(t.mutableNode(3) + 3, 3); }, 0,
       "F\\1\\1", 27, "reached twice"},
      {"wrong own number", [](DamageTest& t) { format::Put16(t.mutableNode(1) + 1, 7); }, 0, "F\\1\\1", 27,
       "carries the number 7"},
      {"bad key type", [](DamageTest& t) { t.map()[14] = 'X'; }, 27, "F\\1\\1", 11, "neither A nor I"},
      {"height beyond 7", [](DamageTest& t) { t.map()[13] = 9; }, 27, "F\\1\\1", 11, "height is out of range"},
      {"map shorter than its header", [](DamageTest& t) { t.map().resize(60); }, 27, "F\\1\\1", 11,
       "less than its 128-byte header"},
      {"free chain beyond the node count", [](DamageTest& t) { format::Put16(t.map().data() + 18, 40); }, 27,
       "F\\1\\1", 11, "free-node chain starts beyond"},
      {"free node linking past the end",
       [](DamageTest& t) {
         // Leaf 2 must be full, at 8 entries, so that inserting HF has to split it and take a node
         // from the free chain.
         t.ok("O\\T.IDX\\1");
         for (const char* key : {"HB", "HC", "HD", "HE"}) t.ok(std::string("I\\1\\") + key);  // leaf 2 full
         t.ok("K\\1");
         format::Put16(t.map().data() + 18, 4);
         format::Put16(t.map().data() + 16, 4);
         t.nodes().resize(4 * 1024);
         // A free node keeps its link in its first two bytes; 50 lies past the node count of 4.
         format::Put16(t.mutableNode(4), 50);
       },
       0, "I\\1\\HF", 27, "free-node chain points to node 50"},
      {"free stack entry never issued",
       [](DamageTest& t) {
         // The stack follows the 128-byte header with 4 bytes a number. Here it holds one number,
         // 77, though only 8 records were issued.
         t.map().resize(132);
         format::Put32BE(t.map().data() + 128, 77);
         format::Put32(t.map().data() + 5, 1);
       },
       0, "I\\1\\Z", 27, "never issued"},
      {"free stack shorter than its count, taking", [](DamageTest& t) { format::Put32(t.map().data() + 5, 2); },
       0, "I\\1\\Z", 27, "free record numbers make 136"},
      {"free stack shorter than its count, freeing", [](DamageTest& t) { format::Put32(t.map().data() + 5, 2); },
       0, "D\\1\\Y\\1\\A", 27, "free record numbers make 136"},
      {"node file longer than its nodes", [](DamageTest& t) { t.nodes().resize(4 * 1024 + 10); }, 0, "S\\1\\1\\G", 0,
       "the node file holds 4106 bytes, more than its 3 nodes"},
      {"stray byte in a key's zero padding", [](DamageTest& t) { t.mutableNode(1)[5 + 1 + 100] = 'X'; }, 0,
       "S\\1\\1\\A", 13, "node 1 entry 1 has byte 88 at key position 101, in the zero padding"},
      {"end marker gone", [](DamageTest& t) { t.mutableNode(2)[0] = 3; }, 0, "S\\1\\1\\ZZ", 27,
       "end marker"},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    // Builds the index anew, so no case inherits the damage of the one before.
    SetUp();
    d.apply(*this);
    // A new kit has no nodes or header in memory and must read the damaged bytes.
    IndexKit fresh(fs, nullptr);
    EXPECT_EQ(fresh.command("O\\T.IDX\\1").status, d.open_status);
    EXPECT_EQ(fresh.command(d.command).status, d.status);
    std::vector<std::string> problems = check();
    // One damage can raise several messages, so the expected one need only be among them.
    EXPECT_THAT(problems, Contains(HasSubstr(d.problem)));
  }
}

TEST_F(DamageTest, CheckerReportsEveryProblemNotOnlyTheFirst) {
  format::Put16(mutableNode(1) + 1, 9);   // wrong own number
  // The first entry of leaf 2 turns from F into A, which is below the root's E.
  mutableNode(2)[5 + 1] = 'A';            // an entry out of order
  format::Put32(map().data() + 1, 20);    // records 9 to 20 issued without entries
  std::vector<std::string> problems = check();
  EXPECT_THAT(problems, Contains(HasSubstr("carries the number 9")));
  EXPECT_THAT(problems, Contains(HasSubstr("out of order")));
  EXPECT_THAT(problems, Contains(HasSubstr("records 9 to 20 have no entries")));
}

// In the second case node 6 is the whole free chain, which splits the stray nodes into 4 to 5 and
// 7 to 9. In the third, 65532 stray nodes must give one message, not one each.
TEST_F(DamageTest, NodesOutsideTreeAndChainAreReportedAsRuns) {
  const struct {
    uint16_t node_count;
    uint16_t free_node;  // its link is 0: the node file is zero past node 3
    size_t file_nodes;
    std::vector<std::string> want;
  } cases[] = {
      {4, 0, 4, {"node 4 is neither in the tree nor in the free-node chain"}},
      {9, 6, 9,
       {"nodes 4 to 5 are neither in the tree nor in the free-node chain",
        "nodes 7 to 9 are neither in the tree nor in the free-node chain"}},
      {65535, 0, 3, {"nodes 4 to 65535 are neither in the tree nor in the free-node chain"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node_count);
    SetUp();
    format::Put16(map().data() + 16, c.node_count);
    format::Put16(map().data() + 18, c.free_node);
    nodes().resize(c.file_nodes * format::kNodeSize);
    std::vector<std::string> unaccounted;
    // Other problems, such as a node file too short for the raised count, are left out of the
    // comparison.
    for (const std::string& p : check())
      if (p.find("neither") != std::string::npos) unaccounted.push_back(p);
    EXPECT_EQ(unaccounted, c.want);
  }
}

// Record 2 has B and Z under key number 1 and nothing under 2 to 4. The three equal counts of 0
// share a message; the differing count of 2 gets its own.
TEST_F(DamageTest, KeyNumbersInARowWithTheSameWrongCountAreOneProblem) {
  ok("O\\T.IDX\\1");
  ok("1\\1\\2\\1\\Z");  // a second entry of record 2 under key number 1
  ok("K\\1");
  map()[12] = 4;  // N raised from 1 to 4
  std::vector<std::string> record2;
  for (const std::string& p : check())
    if (p.rfind("record 2 ", 0) == 0) record2.push_back(p);
  EXPECT_THAT(record2, ::testing::ElementsAre("record 2 has 2 entries under key number 1",
                                              "record 2 has 0 entries under key numbers 2 to 4"));
}

// Leaf 2 keeps F and G, below the least of 4 that a node other than the root must hold.
TEST_F(DamageTest, ALeafThatLostEntriesIsUnderfilled) {
  mutableNode(2)[0] = 2;  // end marker and two more gone
  EXPECT_THAT(check(), Contains(HasSubstr("node 2 holds 2 entries, fewer than 4")));
}

// The root's single entry raises no problem either, since the least does not bind the root.
TEST_F(DamageTest, ANodeHoldingTheLeastEntriesIsSound) {
  ASSERT_EQ(mutableNode(1)[0], 4);  // leaf 1 holds exactly h entries
  EXPECT_THAT(check(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace shop::storage::kit_test
