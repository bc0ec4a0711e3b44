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
  void SetUp() override {
    ok("C\\T.IDX\\120\\1\\A\\1");
    for (char c = 'A'; c <= 'H'; ++c) ok(std::string("I\\1\\") + c);
    ok("K\\1");
  }
  uint8_t* mutableNode(int n) { return nodes().data() + (n - 1) * format::kNodeSize; }
};

struct Damage {
  const char* what;
  std::function<void(DamageTest&)> apply;
  int open_status;
  const char* command;
  int status;
  const char* problem;  // part of one of the checker's messages
};

TEST_F(DamageTest, EachKindGivesAStatusAndAProblem) {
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
         t.ok("O\\T.IDX\\1");
         for (const char* key : {"HB", "HC", "HD", "HE"}) t.ok(std::string("I\\1\\") + key);  // leaf 2 full
         t.ok("K\\1");
         format::Put16(t.map().data() + 18, 4);
         format::Put16(t.map().data() + 16, 4);
         t.nodes().resize(4 * 1024);
         format::Put16(t.mutableNode(4), 50);
       },
       0, "I\\1\\HF", 27, "free-node chain points to node 50"},
      {"free stack entry never issued",
       [](DamageTest& t) {
         t.map().resize(132);
         format::Put32BE(t.map().data() + 128, 77);
         format::Put32(t.map().data() + 5, 1);
       },
       0, "I\\1\\Z", 27, "never issued"},
      {"free stack shorter than its count, taking", [](DamageTest& t) { format::Put32(t.map().data() + 5, 2); },
       0, "I\\1\\Z", 27, "free record numbers make 136"},
      {"free stack shorter than its count, freeing", [](DamageTest& t) { format::Put32(t.map().data() + 5, 2); },
       0, "D\\1\\Y\\1\\A", 27, "free record numbers make 136"},
      {"end marker gone", [](DamageTest& t) { t.mutableNode(2)[0] = 3; }, 0, "S\\1\\1\\ZZ", 27,
       "end marker"},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    SetUp();
    d.apply(*this);
    IndexKit fresh(fs, nullptr);
    EXPECT_EQ(fresh.command("O\\T.IDX\\1").status, d.open_status);
    EXPECT_EQ(fresh.command(d.command).status, d.status);
    std::vector<std::string> problems = check();
    EXPECT_THAT(problems, Contains(HasSubstr(d.problem)));
  }
}

TEST_F(DamageTest, CheckerReportsEveryProblemNotOnlyTheFirst) {
  format::Put16(mutableNode(1) + 1, 9);   // wrong own number
  mutableNode(2)[5 + 1] = 'A';            // an entry out of order
  format::Put32(map().data() + 1, 20);    // records 9 to 20 issued without entries
  std::vector<std::string> problems = check();
  EXPECT_THAT(problems, Contains(HasSubstr("carries the number 9")));
  EXPECT_THAT(problems, Contains(HasSubstr("out of order")));
  EXPECT_THAT(problems, Contains(HasSubstr("records 9 to 20 have no entries")));
}

TEST_F(DamageTest, ALeafThatLostEntriesIsUnderfilled) {
  mutableNode(2)[0] = 2;  // end marker and two more gone
  EXPECT_THAT(check(), Contains(HasSubstr("node 2 holds 2 entries, fewer than 4")));
}

}  // namespace
}  // namespace shop::storage::kit_test
