// Option 5 keeps the count before a new one starts: the physical file moved
// into counts/ under the station's clock, its figures as a row of the table.
#include <gtest/gtest.h>

#include "programs/physcnt/count_figures.h"
#include "programs/physcnt/count_history.h"
#include "programs/physcnt/report_sources.h"
#include "tests/physcnt/physcnt_fixture.h"
#include "values/decimal_text.h"

namespace shop::physcnt {
namespace {

// Counts lines into the physical file, runs option 5 and checks that the file has moved into the
// counts folder byte for byte and that its figures stand in the table. The clock set by the test
// decides both the kept file's name and the row's date and time. What the file held, its bytes and
// its figures, must be taken before the "+" is typed, because the file is gone from its place
// afterwards. A run of "5" alone stops at the prompt and changes nothing.
constexpr const char* kEsc = "\x1b";

class KeepCountTest : public testing::PhyscntTest {
 protected:
  KeepCountTest() {
    startUp();
    addTickets({{"1001", 0, "12", "ANDERSOALI", "10.50", "2.25"}, {"1002", 1, "B4"}, {"1003", 2, "A1", "C", "7"}});
    clock.set("01-01-2027", "05:30:12");
  }
  // Three lines: one on file, one voided, one not on file.
  void countThreeLines() {
    addCounted({{"12", "  1001", "0"}, {"B4", "  1002", "1", true}, {"X1", "  9999", "0"}});
  }
  // The figures of the physical file as it is now.
  CountFigures figuresNow() {
    // Opens the ticket index for the reckoning and closes it again, so that the option run
    // afterwards does not find it open.
    CountFigures f;
    PhysicalFile file(p, state);
    EXPECT_TRUE(OpenTicketIndex(p));
    EXPECT_TRUE(ComputeCountFigures(p, file, state.NextRecordNumber, f));
    CloseTicketIndex(p);
    return f;
  }
  std::string keptBytes(const std::string& name) {
    const auto& b = files.folderBytes(kCountsFolder, name);
    return std::string(b.begin(), b.end());
  }
  std::string physicalBytes() {
    const auto& b = files.bytes(kPhysicalFileName);
    return std::string(b.begin(), b.end());
  }
};

TEST_F(KeepCountTest, TheFileMovesIntoCountsWithItsFiguresAsARow) {
  countThreeLines();
  const CountFigures f = figuresNow();
  const std::string bytes = physicalBytes();
  run("5");
  EXPECT_NE(row(25).find("Press <+> Keep 3 Lines, Initialize A New File"), std::string::npos) << row(25);
  run("5+");
  EXPECT_FALSE(files.exists(kPhysicalFileName));
  EXPECT_EQ(lock_table.holder(physicalLock()), 0);
  const KeptCounts kept = ReadKeptCounts(files);
  ASSERT_EQ(kept.counts.size(), 1u);
  EXPECT_TRUE(kept.damage.empty() && kept.left_out.empty());
  const KeptCount& c = kept.counts[0];
  EXPECT_EQ(c.file, "TPhyscal-20270101-0530.INV");
  EXPECT_EQ(keptBytes(c.file), bytes);
  // The clock was set as 01-01-2027; the row holds the year first.
  EXPECT_EQ(c.date + " " + c.time, "2027-01-01 05:30:12");
  EXPECT_EQ(c.station, values::NumericValue(p.shop.ShopConfig[frame::kStationNumber]).toInt16());
  EXPECT_EQ((std::vector<int32_t>{c.lines, c.counted, c.missing, c.not_on_file}),
            (std::vector<int32_t>{f.lines, f.counted, f.missing, f.not_on_file}));
  EXPECT_EQ(values::DecimalText(c.missing_value), values::DecimalText(f.missing_value));
  // The next option starts on a new, empty file.
  run("2");
  EXPECT_NE(row(22).find("* No Physical File Exists For Station *"), std::string::npos);
}

TEST_F(KeepCountTest, ASecondCountOfTheSameMinuteGetsANameOfItsOwn) {
  // The name stops at the minute, so the three keepings want the same one and the later two get -2
  // and -3. Lines are counted anew in each round, since an empty file would not be kept.
  for (const char* time : {"05:30:12", "05:30:48", "05:30:59"}) {
    clock.set("01-01-2027", time);
    countThreeLines();
    run("5+");
  }
  std::vector<std::string> names;
  for (const KeptCount& c : ReadKeptCounts(files).counts) names.push_back(c.file);
  EXPECT_EQ(names, (std::vector<std::string>{"TPhyscal-20270101-0530-3.INV", "TPhyscal-20270101-0530-2.INV",
                                             "TPhyscal-20270101-0530.INV"}));
}

TEST_F(KeepCountTest, AnEmptyFileIsNotKeptAndEscKeepsTheFileWhereItIs) {
  // With no lines the prompt does not speak of keeping, and "+" leaves nothing in the counts
  // folder.
  run("5");
  EXPECT_NE(row(25).find("Press <+> Initialize A New Physical File"), std::string::npos) << row(25);
  run("5+");
  std::vector<std::string> names;
  EXPECT_TRUE(files.listFolder(kCountsFolder, &names).ok());
  EXPECT_TRUE(names.empty());
  countThreeLines();
  const std::string bytes = physicalBytes();
  // Esc at the prompt must leave the three lines as they were, with no file in the counts folder.
  run("5" + std::string(kEsc));
  EXPECT_EQ(physicalBytes(), bytes);
  EXPECT_TRUE(files.listFolder(kCountsFolder, &names).ok());
  EXPECT_TRUE(names.empty());
}

}  // namespace
}  // namespace shop::physcnt
