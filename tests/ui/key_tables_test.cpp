/*
 * Checks how key tables are read from a file, kept sorted and searched for the name of a key.
 * Tables get into the shared Program either through the fixture's setters or through
 * ReadKeyTables. Lookups then go through LookupKeyName, which picks the tables by the mask in
 * p.ui.KeyTableMask, or straight to SearchKeyTable, which takes one table number counted from 1.
 * Bad files and masks must end in ProgramExit with a message on the screen.
 */
#include "ui/key_tables.h"

#include "tests/ui/ui_fixture.h"

namespace shop::ui {
namespace {

using testing::UiTest;
using KeyTablesTest = UiTest;
using testing::TableEntries;

// The starting name is a marker: a lookup that finds nothing has to leave it alone.
struct Lookup {
  std::string name = "unchanged";
  int16_t found = kFalse;
};

Lookup LookUp(Program& p, const std::string& mask, const std::string& key) {
  Lookup out;
  p.ui.KeyTableMask = mask;
  LookupKeyName(p, key, out.name, out.found);
  return out;
}

TEST_F(KeyTablesTest, ShopTablesLoadInFileOrder) {
  setShopKeyTables();
  const auto& k = p.ui.KeyTables;
  ASSERT_EQ(k.count, 10);
  // Index t is table t + 1, so tables[3] below is table 4.
  const size_t sizes[] = {1, 1, 0, 9, 1, 0, 3, 0, 0, 0};
  for (size_t t = 0; t < 10; ++t) EXPECT_EQ(k.tables[t].size(), sizes[t]) << t + 1;
  EXPECT_EQ(k.tables[3][3].key_text, "072");
  EXPECT_EQ(k.tables[3][3].key_name, "UP");
}

TEST_F(KeyTablesTest, LookupSearchesTheMaskedTablesLowestFirst) {
  setKeyTables({{{"27", "ESC"}},
                {},
                {},
                {{"072", "UP"}},
                {},
                {},
                {{" 13", "ENTER"}, {"072", "OTHER"}},
                {},
                {},
                {{"9", "TAB"}}});
  const struct {
    // Position n of the mask switches table n on unless it holds "0"; "1004007001" searches tables
    // 1, 4, 7 and 10.
    const char* mask;
    const char* key;
    const char* name;  // "unchanged" when not found
  } cases[] = {
      {"1004007001", "072", "UP"},     // table 4 before table 7
      {"0000007001", "072", "OTHER"},  // table 4 switched off
      {"1004007001", "13", "ENTER"},   // " 13" in the file matches "13"
      {"1004007001", " 27", "ESC"},
      {"1004007001", "  9", "TAB"},
      {"1", "072", "unchanged"},
      {"0", "27", "unchanged"},  // "0" and "000" search nothing
      {"000", "27", "unchanged"},
      {"", "27", "unchanged"},
  };
  for (const auto& c : cases) {
    const Lookup got = LookUp(p, c.mask, c.key);
    EXPECT_EQ(got.name, c.name) << c.mask << " " << c.key;
    EXPECT_EQ(got.found, std::string(c.name) == "unchanged" ? kFalse : kTrue) << c.mask << " " << c.key;
  }
}

TEST_F(KeyTablesTest, BinarySearchFindsEveryEntryAndOnlyThose) {
  setKeyTables({{{"5", "FIVE"}}, {}, {{"1", "a"}, {"3", "c"}, {"22", "b"}, {"44", "d"}, {"072", "e"}}});
  std::string name;
  int16_t found = kFalse;
  SearchKeyTable(p, "5", name, 1, found);
  EXPECT_EQ(name, "FIVE");
  found = kFalse;
  // name still holds "FIVE" here, so the check for "" proves that SearchKeyTable clears it, unlike
  // LookupKeyName.
  SearchKeyTable(p, "5", name, 2, found);  // an empty table finds nothing
  EXPECT_EQ(found, kFalse);
  EXPECT_EQ(name, "");
  for (const auto& [key, expected] : TableEntries{{"1", "a"}, {"3", "c"}, {"22", "b"}, {"44", "d"}, {"072", "e"}}) {
    found = kFalse;
    SearchKeyTable(p, key, name, 3, found);
    EXPECT_EQ(name, expected) << key;
  }
  // Misses below the first key, between two keys, above the last one, and a stored key with a
  // character added.
  for (const char* key : {"0", "2", "45", "073", "072x"}) {
    found = kFalse;
    SearchKeyTable(p, key, name, 3, found);
    EXPECT_EQ(found, kFalse) << key;
  }
}

TEST_F(KeyTablesTest, AMaskBeyondTheLoadedTablesEndsTheProgram) {
  setKeyTables({{{"27", "ESC"}}});
  // Table 1 does not hold "13", so the search moves on to table 2, which was not loaded. The
  // message starts at the cursor, row 3 column 5.
  p.ui.KeyTableMask = "11";
  std::string name;
  int16_t found = kFalse;
  console.setCursor(3, 5);
  EXPECT_THROW(LookupKeyName(p, "13", name, found), ProgramExit);
  EXPECT_EQ(textAt(3, 5, 43), kUndefinedTableMessage);
}

TEST_F(KeyTablesTest, UnsortedTablesAreSortedAndTheFirstOfTwoEqualKeysStays) {
  // One table of four entries. " 13" and "13" count as equal, so three entries stay and "13" gives
  // "CR".
  files.put("KR3.MAS", "1,4\r\n80,\"LATE\"\r\n 13,\"CR\"\r\n9,\"TAB\"\r\n13,\"AGAIN\"\r\n");
  ReadKeyTables(p, "KR3.MAS");
  EXPECT_EQ(LookUp(p, "1", "80").name, "LATE");
  EXPECT_EQ(LookUp(p, "1", "13").name, "CR");
  EXPECT_EQ(LookUp(p, "1", "9").name, "TAB");
  EXPECT_EQ(p.ui.KeyTables.tables[0].size(), 3u);
}

TEST_F(KeyTablesTest, MissingOrDamagedFileEndsTheProgramNamingIt) {
  // In the last case table 1 has no entries and table 2 promises two, but its second key 13 has no
  // name after it.
  const struct {
    const char* content;  // nullptr: no file
    const char* message;
  } cases[] = {
      {nullptr, "File KR3.MAS Not Found"},
      {"", "File KR3.MAS Is Damaged: table count missing"},
      {"two,1,1", "File KR3.MAS Is Damaged: bad table count \"two\""},
      {"2,1", "File KR3.MAS Is Damaged: entry count 2 missing"},
      {"1,-1", "File KR3.MAS Is Damaged: bad entry count 1 \"-1\""},
      {"1,99999", "File KR3.MAS Is Damaged: bad entry count 1 \"99999\""},
      {"2,0,2,27,\"ESC\",13", "File KR3.MAS Is Damaged: table 2 entry 2 missing"},
  };
  for (const auto& c : cases) {
    static_cast<void>(files.remove("KR3.MAS"));
    if (c.content) files.put("KR3.MAS", c.content);
    p.ui.KeyTables = {};
    EXPECT_THROW(ReadKeyTables(p, "KR3.MAS"), ProgramExit) << c.message;
    // A message of n characters from column 10 ends in column 9 + n.
    EXPECT_EQ(textAt(10, 10, 9 + static_cast<int>(std::string(c.message).size())), c.message);
    EXPECT_EQ(p.ui.KeyTables.count, 0);  // nothing half-loaded
  }
}

}  // namespace
}  // namespace shop::ui
