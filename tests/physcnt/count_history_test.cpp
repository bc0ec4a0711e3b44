// The history of counts: the table's rows and the kept files read back,
// newest first; damage and rows of a keeping cut short named, never fatal.
#include "programs/physcnt/count_history.h"

#include <gtest/gtest.h>

#include "values/decimal_text.h"

namespace shop::physcnt {
namespace {

// Puts kept-count rows and files into an in-memory file system, reads them back with
// ReadKeptCounts and checks which come back as counts, which as left-out rows and which as damage.
// Count fills a row with set figures and the fixture's keep lays down the row and then its file,
// so a test gets a broken state by leaving one half out. The damage test goes past
// AppendKeptCountRow and writes raw text into the table's bytes. The names of kept files are
// checked apart, for the next free one and for their form.
KeptCount Count(const std::string& date, const std::string& time, const std::string& file, int32_t lines = 3) {
  KeptCount c;
  c.date = date;
  c.time = time;
  c.station = 2;
  c.lines = lines;
  c.counted = lines - 1;
  c.missing = 4;
  c.missing_value = values::NumericValue("37.5");
  c.not_on_file = 1;
  c.file = file;
  return c;
}

class CountHistoryTest : public ::testing::Test {
 protected:
  // Both halves are needed: a row alone comes back in left_out, a file alone as damage. The blanks
  // only make the file exist; they are not the three lines the row speaks of, and the tests expect
  // no damage from that.
  void keep(const KeptCount& c) {
    ASSERT_TRUE(files.makeFolder(kCountsFolder).ok());
    ASSERT_TRUE(AppendKeptCountRow(files, c).ok());
    files.folderBytes(kCountsFolder, c.file).assign(128, ' ');
  }
  std::string table() {
    const auto& bytes = files.folderBytes(kCountsFolder, kCountsTable);
    return std::string(bytes.begin(), bytes.end());
  }
  platform::MemoryFileSystem files;
};

TEST_F(CountHistoryTest, RowsReadBackNewestFirstWithTheirFigures) {
  std::vector<KeptCount> kept = {Count("2026-12-30", "17:05:00", "TPhyscal-20261230-1705.INV", 5),
                                       Count("2027-01-01", "05:30:12", "TPhyscal-20270101-0530.INV", 23),
                                       Count("2027-01-01", "05:30:40", "TPhyscal-20270101-0530-2.INV", 2)};
  kept[0].missing_value = values::NumericValue("0");
  kept[1].missing_value = values::NumericValue("-12.5");
  for (const KeptCount& c : kept) keep(c);
  EXPECT_EQ(table().substr(0, table().find('\n')), kCountsHeader);
  const KeptCounts read = ReadKeptCounts(files);
  ASSERT_EQ(read.counts.size(), 3u);
  EXPECT_TRUE(read.damage.empty()) << read.damage[0];
  // The rows went in oldest first, so the first one read is kept[2]. The last two share their
  // minute and differ only in seconds, 12 and 40.
  const size_t order[] = {2, 1, 0};
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(KeptCountRow(read.counts[i]), KeptCountRow(kept[order[i]])) << i;
  // The value is compared once more by itself, as decimal text: if KeptCountRow lost a digit or a
  // sign, it would do so on both sides above and the rows would still match.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(values::DecimalText(read.counts[i].missing_value), values::DecimalText(kept[order[i]].missing_value)) << i;
  }
}

TEST_F(CountHistoryTest, NoFolderHoldsNoCounts) {
  const KeptCounts read = ReadKeptCounts(files);
  EXPECT_TRUE(read.counts.empty() && read.damage.empty() && read.left_out.empty());
}

TEST_F(CountHistoryTest, ARowWhoseFileIsMissingIsLeftOutAndItsNameNotUsedAgain) {
  keep(Count("2027-01-01", "05:30:12", "TPhyscal-20270101-0530.INV"));
  const KeptCount cut = Count("2027-01-01", "05:31:00", "TPhyscal-20270101-0531.INV");
  ASSERT_TRUE(AppendKeptCountRow(files, cut).ok());  // the move never came
  const KeptCounts read = ReadKeptCounts(files);
  ASSERT_EQ(read.counts.size(), 1u);
  ASSERT_EQ(read.left_out.size(), 1u);
  EXPECT_NE(read.left_out[0].find("line 3: TPhyscal-20270101-0531.INV"), std::string::npos) << read.left_out[0];
  EXPECT_TRUE(read.damage.empty());
  // The row alone reserves the name. Seconds are no part of it, so 05:31:59 meets the row of
  // 05:31:00 and gets -2, while 05:32 has no row and gets the plain name.
  EXPECT_EQ(FreeKeptCountName(files, "01-01-2027", "05:31:59"), "TPhyscal-20270101-0531-2.INV");
  EXPECT_EQ(FreeKeptCountName(files, "01-01-2027", "05:30:59"), "TPhyscal-20270101-0530-2.INV");
  EXPECT_EQ(FreeKeptCountName(files, "01-01-2027", "05:32:00"), "TPhyscal-20270101-0532.INV");
}

TEST_F(CountHistoryTest, DamageIsNamedByItsPlaceAndTheRestStillReads) {
  keep(Count("2027-01-01", "05:30:12", "TPhyscal-20270101-0530.INV"));
  const struct {
    std::string row, named;
  } cases[] = {
      {"2027-01-01,05:40:00,2,3", "line 3: holds 4 fields, not 9"},
      {"01-01-2027,05:40:00,2,3,2,4,37.50,1,TPhyscal-20270101-0540.INV", "line 4: date \"01-01-2027\""},
      {"2027-01-01,05:40:00,2,x,2,4,37.50,1,TPhyscal-20270101-0540.INV", "line 5: lines \"x\" is not a number"},
      {"2027-01-01,05:40:00,2,3,2,4,3$7,1,TPhyscal-20270101-0540.INV", "line 6: missing value \"3$7\""},
      {"2027-01-01,05:40:00,2,3,2,4,37.50,1,../KR1.MAS", "line 7: file \"../KR1.MAS\""},
      {"2027-01-01,05:40:00,2,3,2,4,37.50,1,TPhyscal-20270101-0530.INV", "line 8: TPhyscal-20270101-0530.INV has a row"},
      {"2027-01-01,05:40:00,2,3,2,4,37.5", "line 9: holds 7 fields"},  // cut short by a crash
  };
  auto& bytes = files.folderBytes(kCountsFolder, kCountsTable);
  for (const auto& c : cases) {
    // The last case is known by its address, so the loop must go by reference. It gets no newline,
    // which leaves the table ending in the middle of a row.
    const std::string line = c.row + (&c == &cases[std::size(cases) - 1] ? "" : "\n");
    bytes.insert(bytes.end(), line.begin(), line.end());
  }
  files.folderBytes(kCountsFolder, "TPhyscal-20270101-0600.INV");
  files.folderBytes(kCountsFolder, "notes.txt");
  KeptCounts read = ReadKeptCounts(files);
  ASSERT_EQ(read.counts.size(), 1u);
  std::string all;
  // Joined into one text, so that the checks do not depend on the order in which damage is
  // reported.
  for (const std::string& d : read.damage) all += d + "\n";
  for (const auto& c : cases) EXPECT_NE(all.find("counts/counts.csv " + c.named), std::string::npos) << c.named << "\n" << all;
  EXPECT_NE(all.find("counts/TPhyscal-20270101-0600.INV: no row in counts.csv"), std::string::npos) << all;
  EXPECT_NE(all.find("counts/notes.txt: not a kept count"), std::string::npos) << all;
  // A row after one cut short starts a line of its own.
  keep(Count("2027-01-02", "08:00:00", "TPhyscal-20270102-0800.INV"));
  read = ReadKeptCounts(files);
  ASSERT_EQ(read.counts.size(), 2u);
  EXPECT_EQ(read.counts[0].file, "TPhyscal-20270102-0800.INV");
}

TEST(KeptCountName, OnlyTheNamesOfKeptCounts) {
  const struct {
    const char* name;
    bool kept;
  } cases[] = {{"TPhyscal-20270101-0530.INV", true}, {"TPhyscal-20270101-0530-12.INV", true},
               {"TPhyscal-20270101-0530-0.INV", false}, {"TPhyscal-2027011-0530.INV", false},
               {"TPhyscal-20270101-0530.IDX", false},  {"counts.csv", false},
               {"TPhyscal-20270101-0530-.INV", false},  {"TPhyscal-20270101-0530x.INV", false}};
  for (const auto& c : cases) EXPECT_EQ(IsKeptCountName(c.name), c.kept) << c.name;
}

}  // namespace
}  // namespace shop::physcnt
