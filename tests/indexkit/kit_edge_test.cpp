// The kit's results and the bytes it leaves in the files, case by case.
#include <cstring>
#include <functional>

#include "tests/indexkit/kit_fixture.h"

namespace shop::storage::kit_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A status such as 12, 13 or 15 still comes with the record and key of an entry, so the three are
// compared together.
struct Position {
  int status;
  uint32_t record;
  std::string key;
};

void ExpectPosition(const KitResult& r, const Position& want, const std::string& text) {
  EXPECT_EQ(r.status, want.status) << text;
  EXPECT_EQ(r.record, want.record) << text;
  EXPECT_EQ(r.keyText(), want.key) << text;
}

TEST_F(KitTest, NewIndexOfKeyLength8) {
  ok("C\\T.IDX\\8\\1\\A\\1");
  ASSERT_EQ(map().size(), 128u);
  std::vector<uint8_t> want(128, 0);
  // One byte of key number and 8 key bytes.
  want[0] = 9;     // K
  want[9] = 1;     // root
  // An entry takes 9 + 4 + 2 = 15 bytes for key field, record number and child. After the 5-byte
  // node head, 1019 bytes hold two halves of 33 entries (990 bytes) but not of 34 (1020).
  want[11] = 33;   // h
  want[12] = 1;    // N
  want[13] = 1;    // height
  want[14] = 'A';  // type
  want[16] = 1;    // node count
  EXPECT_EQ(map(), want);
  ASSERT_EQ(nodes().size(), 1024u);
  // The count is 1, the node's own number 1 and the leftmost child 0. The one entry is the end
  // marker, whose key number 2 is one above the index's last and so sorts behind all real entries.
  const uint8_t node1[] = {1, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(node(1), node1, sizeof node1), 0);
  EXPECT_THAT(check(), IsEmpty());
}

// Equal keys sort by record number, so the order is AAA 1, AAA 3, BBB 2.
TEST_F(KitTest, InsertsSearchesAndWalks) {
  ok("C\\T.IDX\\8\\1\\A\\1");
  EXPECT_EQ(ok("I\\1\\AAA").record, 1u);
  EXPECT_EQ(ok("I\\1\\BBB").record, 2u);
  EXPECT_EQ(ok("I\\1\\AAA").record, 3u);
  EXPECT_EQ(header().highest, 3u);
  // The cases run in order, as N and P move from where the command before them stopped. A search
  // between two entries gives 12 and the lower one: ABC lands on AAA 3. Before the first entry it
  // is 13, past the last 15. G accepts a key that begins with the text, so B finds BBB. A and E
  // step from a given key and record, which need not exist. The last case sets its own separator
  // by its first character.
  const struct {
    const char* text;
    Position want;
  } cases[] = {
      {"S\\1\\1\\AAA", {0, 1, "AAA"}},
      {"N\\1", {0, 3, "AAA"}},
      {"S\\1\\1\\ABC", {12, 3, "AAA"}},
      {"S\\1\\1\\A", {13, 1, "AAA"}},
      {"S\\1\\1\\0", {13, 1, "AAA"}},
      {"S\\1\\1\\ZZ", {15, 2, "BBB"}},
      {"G\\1\\1\\B", {0, 2, "BBB"}},
      {"N\\1", {15, 2, "BBB"}},
      {"G\\1\\1\\AA", {0, 1, "AAA"}},
      {"G\\1\\1\\AB", {12, 3, "AAA"}},
      {"G\\1\\1\\C", {15, 2, "BBB"}},
      {"F\\1\\1", {0, 1, "AAA"}},
      {"P\\1", {13, 1, "AAA"}},
      {"L\\1\\1", {0, 2, "BBB"}},
      {"P\\1", {0, 3, "AAA"}},
      {"A\\1\\1\\1\\AAA", {0, 3, "AAA"}},
      {"A\\1\\3\\1\\AAA", {0, 2, "BBB"}},
      {"A\\1\\2\\1\\BBB", {15, 2, "BBB"}},
      {"E\\1\\3\\1\\AAA", {0, 1, "AAA"}},
      {"E\\1\\1\\1\\AAA", {13, 1, "AAA"}},
      {"E\\1\\9\\1\\ZZZ", {0, 2, "BBB"}},
      {"/S/1/1/AAA", {0, 1, "AAA"}},
  };
  for (const auto& c : cases) ExpectPosition(run(c.text), c.want, c.text);
  EXPECT_THAT(check(), IsEmpty());
}

TEST_F(KitTest, EntriesSortAsUnsignedBytesInEveryWordOfTheKey) {
  ok("C\\T.IDX\\20\\1\\A\\1");
  // Records 1 to 4; they differ in the eighth character (entry byte 8), or
  // only in the record number.
  for (const char* key : {"ABCDEFG\xE9", "ABCDEFGz", "ABCDEFG\x01", "ABCDEFG\xE9"}) ok(std::string("I\\1\\") + key);
  // Compared as signed characters, E9 would come before 01 and z. As unsigned bytes the order is
  // 01, 7A, E9, and the two equal keys follow by record, 1 before 4. The search for 80 therefore
  // stops at z with 12.
  const struct {
    const char* text;
    Position want;
  } cases[] = {
      {"F\\1\\1", {0, 3, "ABCDEFG\x01"}},
      {"N\\1", {0, 2, "ABCDEFGz"}},
      {"N\\1", {0, 1, "ABCDEFG\xE9"}},
      {"N\\1", {0, 4, "ABCDEFG\xE9"}},
      {"S\\1\\1\\ABCDEFG\x80", {12, 2, "ABCDEFGz"}},
      {"G\\1\\1\\ABCDEFG\xE9", {0, 1, "ABCDEFG\xE9"}},
      {"A\\1\\1\\1\\ABCDEFG\xE9", {0, 4, "ABCDEFG\xE9"}},
      {"E\\1\\1\\1\\ABCDEFG\xE9", {0, 2, "ABCDEFGz"}},
      {"S\\1\\1\\ABCDEFG\xFF", {15, 4, "ABCDEFG\xE9"}},
  };
  for (const auto& c : cases) ExpectPosition(run(c.text), c.want, c.text);
}

TEST_F(KitTest, NumbersAboutTheIndex) {
  ok("C\\T.IDX\\8\\2\\A\\1");
  ok("I\\1\\AAA\\X");
  ok("I\\1\\BBB\\Y");
  ok("D\\1\\Y\\1\\AAA\\X");
  // After the delete T still gives 2, the highest number issued, while U counts the one freed
  // number and Q shows that number, 1, as the next to go out.
  const struct {
    const char* text;
    uint32_t number;
  } cases[] = {{"T\\1", 2}, {"U\\1", 1}, {"H\\1", 2}, {"M\\1", 8}, {"J\\1", 1024}, {"Q\\1", 1}};
  for (const auto& c : cases) EXPECT_EQ(ok(c.text).record, c.number) << c.text;
}

TEST_F(KitTest, DeletedNumberGoesOnTheStackAndIsReused) {
  ok("C\\T.IDX\\8\\1\\A\\1");
  for (const char* key : {"AAA", "BBB", "AAA"}) ok(std::string("I\\1\\") + key);
  EXPECT_EQ(ok("D\\2\\Y\\1\\BBB").record, 2u);
  ASSERT_EQ(map().size(), 132u);
  // The freed number is appended to the map file, high byte first, unlike the header's own fields.
  EXPECT_THAT(std::vector<uint8_t>(map().begin() + 128, map().end()), ElementsAre(0, 0, 0, 2));
  EXPECT_EQ(header().free_count, 1u);
  EXPECT_THAT(check(), IsEmpty());
  EXPECT_EQ(ok("I\\1\\CCC").record, 2u);
  // Taking the number back also cuts its 4 bytes off the file, so the map length always matches
  // the free count.
  EXPECT_EQ(map().size(), 128u);
  EXPECT_EQ(header().free_count, 0u);
  EXPECT_THAT(check(), IsEmpty());
}

// An entry takes 121 + 4 + 2 = 127 bytes, so a node holds 8. Seven keys and the end marker fill
// the root; the eighth key makes 9 entries, which split into 4, one moved up, and 4.
TEST_F(KitTest, EighthInsertAtKeyLength120SplitsTheRoot) {
  ok("C\\T.IDX\\120\\1\\A\\1");
  EXPECT_EQ(header().half, 4);
  for (char c = 'A'; c < 'H'; ++c) ok(std::string("I\\1\\") + c);
  EXPECT_EQ(header().node_count, 1);
  ok("I\\1\\H");
  format::Header h = header();
  EXPECT_EQ(h.node_count, 3);
  EXPECT_EQ(h.height, 2);
  EXPECT_EQ(h.root, 3);
  EXPECT_EQ(nodes().size(), 3 * 1024u);
  EXPECT_EQ(node(1)[0], 4);
  EXPECT_EQ(node(2)[0], 4);
  EXPECT_EQ(node(3)[0], 1);
  const uint8_t root_head[] = {1, 3, 0, 1, 0, 1, 'E'};  // count, self 3, leftmost 1, key 1 "E"
  EXPECT_EQ(std::memcmp(node(3), root_head, sizeof root_head), 0);
  // The child follows the 121-byte key field and the 4-byte record number.
  EXPECT_EQ(format::Get16(node(3) + 5 + 125), 2);  // the root entry's child
  EXPECT_THAT(check(), IsEmpty());
  EXPECT_EQ(ok("S\\1\\1\\E").record, 5u);
}

// An integer key is stored in 16 bits, so 65536 becomes 0 and sorts first. High byte first keeps
// byte order equal to number order, with 7 before 300.
TEST_F(KitTest, IntegerKeys) {
  ok("C\\T.IDX\\0\\1\\I\\1");
  EXPECT_EQ(header().key_field, 3);
  EXPECT_EQ(header().half, 56);
  ok("I\\1\\00007");
  ok("I\\1\\65536");
  ok("I\\1\\300");
  ExpectPosition(run("S\\1\\1\\7"), {0, 1, "7"}, "S 7");
  ExpectPosition(run("S\\1\\1\\0"), {0, 2, "0"}, "S 0");
  ExpectPosition(run("F\\1\\1"), {0, 2, "0"}, "F");
  ExpectPosition(run("L\\1\\1"), {0, 3, "300"}, "L");
  const uint8_t stored[] = {1, 0, 7, 0, 0, 0, 1};  // key 1, 7 BE, record 1 BE
  // Entries here are 3 + 4 + 2 = 9 bytes, so this is the second one, behind the key 0.
  EXPECT_EQ(std::memcmp(node(1) + 5 + 9, stored, sizeof stored), 0);
  for (const char* bad : {"S\\1\\1\\12a", "S\\1\\1\\123456", "I\\1\\-1"}) EXPECT_EQ(run(bad).status, 4) << bad;
  EXPECT_EQ(run("G\\1\\1\\7").status, 5);
}

TEST_F(KitTest, StatusesOfRefusedCommands) {
  ok("C\\T.IDX\\8\\2\\A\\1");
  // The statuses tell the causes apart: 16 for a key number without entries, 11 for a slot that is
  // not open, 22 for a missing file, 7 for a wrong number of keys, 10 for a key too long, 6 for a
  // record or entry that is not there, and 8 for a malformed command or value.
  const struct {
    const char* text;
    int status;
  } cases[] = {
      {"F\\1\\1", 16},
      {"S\\1\\1\\A", 16},
      {"N\\1", 16},
      {"K\\2", 11},
      {"S\\1\\3\\A", 11},
      {"O\\NONE.IDX\\3", 22},
      {"O\\NONE\\21", 8},
      {"O\\TOOLONGNAME.IDX\\3", 8},
      {"C\\T.IDX\\121\\1\\A\\2", 8},
      {"C\\T.IDX\\8\\255\\A\\2", 8},
      {"C\\T.IDX\\8\\1\\B\\2", 8},
      {"C\\X.MAP\\8\\1\\A\\2", 8},  // the node file would be its own map file
      {"O\\t.map\\2", 8},
      {"C\\X.$$I\\8\\1\\A\\2", 8},  // C makes its new files under these names
      {"O\\x.$$m\\2", 8},
      {"Q", 8},
      {"Q\\0", 8},
      {"Q\\x", 8},
      {"V\\1", 8},
      {"s\\1\\1\\A", 8},
      {"", 8},
      {"Y\\5", 8},
      {"I\\1\\A", 7},
      {"I\\1\\A\\B\\C", 7},
      {"I\\1\\A\\", 8},
      {"I\\1\\ABCDEFGHI\\B", 10},
      {"S\\3\\1\\A", 8},
      {"S\\0\\1\\A", 8},
      {"S\\1\\1", 8},
      {"D\\1\\Q\\1\\A\\B", 8},
      {"D\\x\\Y\\1\\A\\B", 8},
      {"A\\1\\2147483648\\1\\A", 8},
      {"D\\1\\Y\\1\\A\\B", 6},
      {"2\\1\\1\\1\\A", 6},
      {"R\\1\\1\\1\\A\\B", 6},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.text).status, c.status) << c.text;
  EXPECT_THAT(check(), IsEmpty());
  // A refused insert or delete must not put a number on the free stack.
  EXPECT_EQ(map().size(), 128u);
}

// With Y a missing entry stops the delete before anything goes. With N the entries that exist are
// removed first, and the status is still 6. Either way the record number is not freed.
TEST_F(KitTest, DeleteWithYRemovesNothingWhenOneEntryIsMissing) {
  ok("C\\T.IDX\\8\\2\\A\\1");
  ok("I\\1\\AAA\\XXX");
  EXPECT_EQ(run("D\\1\\Y\\1\\AAA\\ZZZ").status, 6);
  EXPECT_EQ(ok("S\\1\\1\\AAA").record, 1u);
  EXPECT_EQ(run("D\\1\\N\\1\\AAA\\ZZZ").status, 6);
  EXPECT_EQ(run("S\\1\\1\\AAA").status, 16);  // key number 1 holds no entry now
  EXPECT_EQ(header().free_count, 0u);
}

// The split leaves A1 to A4 in leaf 1, B1 in the root, and B2 to B4 with the end marker in leaf 2.
// Without A1 leaf 1 has 3 entries, and 3 + 1 + 4 = 8 fit one node, so the height falls to 1. The
// header must record that although the delete then fails on B9.
TEST_F(KitTest, AFailedDeleteLeavesAHeaderThatMatchesTheNodesItWrote) {
  ok("C\\T.IDX\\120\\2\\A\\1");  // h = 4: the fourth record splits the root
  for (const char* keys : {"A1\\B1", "A2\\B2", "A3\\B3", "A4\\B4"}) ok(std::string("I\\1\\") + keys);
  ASSERT_EQ(header().height, 2);
  // Removing A1 merges the leaves and drops the root; then B9 is missing.
  EXPECT_EQ(run("D\\1\\N\\1\\A1\\B9").status, 6);
  ok("K\\1");
  EXPECT_EQ(header().height, 1);
  EXPECT_EQ(header().highest, 4u);
  EXPECT_EQ(header().free_count, 0u);
  ok("O\\T.IDX\\1");
  ExpectPosition(run("F\\1\\1"), {0, 2, "A2"}, "F 1");
  ExpectPosition(run("F\\2\\1"), {0, 1, "B1"}, "F 2");
  // The half-done delete shows: record 1 lost A1 but kept B1.
  EXPECT_THAT(check(), ElementsAre("record 1 has 0 entries under key number 1"));
}

// A matching entry does not make a number valid, nor does an index without keys, where no entry
// can be missing. Once on the free stack, such a number would go out to a later insert.
TEST_F(KitTest, DeleteRefusesARecordNumberNeverIssued) {
  const struct {
    const char* create;
    const char* entry;  // an entry for record 5, which no insert gave
    const char* remove;
  } cases[] = {
      {"C\\T.IDX\\8\\0\\A\\1", nullptr, "D\\5\\Y\\1"},
      {"C\\T.IDX\\8\\1\\A\\1", "1\\1\\5\\1\\ZZ", "D\\5\\Y\\1\\ZZ"},
      {"C\\T.IDX\\8\\1\\A\\1", "1\\1\\0\\1\\ZZ", "D\\0\\N\\1\\ZZ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remove);
    ok(c.create);
    if (c.entry) ok(c.entry);
    EXPECT_EQ(run(c.remove).status, 6);
    EXPECT_EQ(map().size(), 128u);
    EXPECT_EQ(header().free_count, 0u);
    ok("K\\1");
    ok("O\\T.IDX\\1");
  }
}

TEST_F(KitTest, SingleEntryCommands) {
  ok("C\\T.IDX\\8\\2\\A\\1");
  ok("I\\1\\AAA\\XXX");
  // R swaps the key of one entry and keeps its record; the fields are key number, record, slot,
  // old key and new key.
  EXPECT_EQ(ok("R\\2\\1\\1\\XXX\\MMM").record, 1u);
  EXPECT_EQ(ok("S\\2\\1\\MMM").record, 1u);
  EXPECT_EQ(run("S\\2\\1\\XXX").status, 15);
  ok("2\\2\\1\\1\\MMM");
  EXPECT_EQ(run("F\\2\\1").status, 16);
  ok("1\\2\\1\\1\\NNN");
  ok("1\\2\\1\\1\\NNN");  // an identical entry is not added twice
  EXPECT_EQ(ok("F\\2\\1").keyText(), "NNN");
  // No second NNN follows, so the repeated add left one entry.
  EXPECT_EQ(run("N\\1").status, 15);
  EXPECT_THAT(check(), IsEmpty());
}

TEST_F(KitTest, BulkInsertKeepsTheHeaderInMemoryUntilW) {
  ok("C\\T.IDX\\8\\1\\A\\1");
  ok("B\\1\\AAA");
  ok("B\\1\\BBB");
  EXPECT_EQ(header().highest, 0u);
  EXPECT_EQ(node(1)[0], 1);  // node writes are held back too, until another command
  EXPECT_EQ(ok("T\\1").record, 2u);
  // T made the kit write the node: AAA, BBB and the end marker.
  EXPECT_EQ(node(1)[0], 3);
  ok("W\\1");
  EXPECT_EQ(header().highest, 2u);
  EXPECT_THAT(check(), IsEmpty());
}

TEST_F(KitTest, ZRereadsTheHeader) {
  ok("C\\T.IDX\\8\\1\\A\\1");
  ok("B\\1\\AAA");
  ok("Z\\1");
  // The count of 1 from the bulk insert was in memory alone, and Z replaces it with the 0 on file.
  EXPECT_EQ(ok("T\\1").record, 0u);
}

TEST_F(KitTest, XMovesTheHighHalfOfTheLastRecordNumber) {
  ok("C\\T.IDX\\8\\1\\A\\1");
  ok("I\\1\\AAA");
  ok("D\\1\\Y\\1\\AAA");
  map().resize(132);
  format::Put32BE(map().data() + 128, 0x00030000);  // a freed record 196608
  // The highest number must be raised too, or the freed one would count as not issued and be
  // refused.
  format::Put32(map().data() + 1, 0x00030000);
  ok("Z\\1");
  EXPECT_EQ(ok("Q\\1").record, 0x30000u);
  // 196608 is 3 times 65536, so its high half is 3. X takes no slot, as it refers to the last
  // number given.
  EXPECT_EQ(ok("X").record & 0xFFFF, 3u);
}

TEST_F(KitTest, NamesTakeTheCurrentDriveAndUpperCase) {
  fs.setCurrentDrive('D');
  ok("C\\phys.idx\\8\\1\\A\\1");
  EXPECT_TRUE(fs.exists("D:PHYS.IDX"));
  EXPECT_TRUE(fs.exists("D:PHYS.MAP"));
  ok("K\\1");
  // Any case and an explicit drive reach the same files, and 20 is the highest slot number taken.
  ok("O\\d:Phys.Idx\\20");
  EXPECT_EQ(ok("M\\20").record, 8u);
}

// Two characters of drive, eight of name and three of extension, padded with blanks and without
// the point. The default drive C applies where the name gives none, as for T.IDX.
TEST(IndexNames, LockNameIsThirteenCharacters) {
  const struct {
    const char* name;
    const char* lock;
  } cases[] = {{"C:TPhyscal.IDX", "C:TPHYSCALIDX"}, {"T.IDX", "C:T       IDX"}, {"D:AB", "D:AB         "}};
  for (const auto& c : cases) {
    format::IndexNames names;
    ASSERT_TRUE(format::ParseIndexNames(c.name, 'C', &names)) << c.name;
    EXPECT_EQ(names.lockName(), c.lock);
  }
}

// A bulk load's header is written by whatever command follows it on the
// slot, K and the end of the kit included, in the modes that hold it back.
TEST_F(KitTest, BulkLoadThenCloseLeavesASoundHeader) {
  const struct {
    const char* name;
    std::function<void(IndexKit&)> after;
  } cases[] = {{"K", [](IndexKit& k) { EXPECT_EQ(k.command("K\\1").status, 0); }},
               {"S", [](IndexKit& k) { EXPECT_EQ(k.command("S\\1\\1\\K3").status, 0); }},
               {"the kit's end", [](IndexKit&) {}}};
  for (const char* mode : {"Y\\0", "Y\\4"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(mode) + ", then " + c.name);
      platform::MemoryFileSystem files;
      {
        // The inner block ends the kit's life before the files are checked, which is the whole of
        // the third case.
        IndexKit bulk(files, nullptr);
        ASSERT_EQ(bulk.command("C\\T.IDX\\8\\1\\A\\1").status, 0);
        for (int i = 1; i <= 8; ++i) ASSERT_EQ(bulk.command("I\\1\\K" + std::to_string(i)).status, 0);
        // The free stack now holds 2, 4, 6, 7 and 8, with 8 on top.
        for (int r : {2, 4, 6, 7, 8}) ASSERT_EQ(bulk.command("D\\" + std::to_string(r) + "\\Y\\1\\K" + std::to_string(r)).status, 0);
        ASSERT_EQ(bulk.command(mode).status, 0);
        // The three bulk inserts take 8, 7 and 6, leaving 2 and 4. With a stale header the next
        // insert would get 8 again, which N0 already has.
        for (int i = 0; i < 3; ++i) ASSERT_EQ(bulk.command("B\\1\\N" + std::to_string(i)).status, 0);
        c.after(bulk);
      }
      EXPECT_THAT(CheckIndex(files, "C:T.IDX"), IsEmpty());
      IndexKit other(files, nullptr);
      ASSERT_EQ(other.command("O\\T.IDX\\1").status, 0);
      EXPECT_EQ(other.command("U\\1").record, 2u);
      EXPECT_EQ(other.command("I\\1\\NEXT").record, 4u) << "the next free number, not one the bulk load took";
    }
  }
}

TEST_F(KitTest, NewRecordNumbersStopAt32766) {
  ok("C\\T.IDX\\8\\1\\A\\1");
  format::Put32(map().data() + 1, 32765);  // as though 32765 had been issued
  ok("Z\\1");
  EXPECT_EQ(ok("I\\1\\LAST").record, 32766u);
  EXPECT_EQ(run("Q\\1").status, 27);
  EXPECT_EQ(run("I\\1\\PAST").status, 27);
  EXPECT_EQ(run("B\\1\\PAST").status, 27);
  // The refused commands did not raise the highest number.
  EXPECT_EQ(ok("T\\1").record, 32766u);
  ok("D\\32766\\Y\\1\\LAST");
  EXPECT_EQ(ok("I\\1\\AGAIN").record, 32766u) << "a freed number goes out again";
}

// Command 1 adds entries without the limit that stops new numbers at 32766. Both entries are past
// it; the checker names the first in full and only counts the other.
TEST_F(KitTest, CheckerNamesAnEntryPastTheLastRecordNumber) {
  ok("C\\T.IDX\\8\\1\\A\\1");
  format::Put32(map().data() + 1, 32770);
  ok("Z\\1");
  ok("1\\1\\32767\\1\\A");
  ok("1\\1\\32770\\1\\B");
  const std::vector<std::string> problems = check();
  EXPECT_THAT(problems, ::testing::Contains("header: record numbers up to 32770 issued, past 32766, the last a data file holds"));
  EXPECT_THAT(problems, ::testing::Contains("node 1 entry 1 names record 32767, past 32766, the last a data file holds "
                                            "(and 1 more entries past it)"));
}

}  // namespace
}  // namespace shop::storage::kit_test
