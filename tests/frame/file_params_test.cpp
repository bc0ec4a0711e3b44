/*
 * Checks how one entry of the shop's file directory becomes the names, key field and record length
 * in p.files, and how the temporary names are derived from it. A test first stores an entry with
 * the fixture's entry(), then calls FileParams or TempFileNames and reads the results. FileParams
 * leaves its results in the shared context, so repeated calls on one context also show whether old
 * values are replaced.
 */
#include "frame/file_params.h"

#include <gtest/gtest.h>

namespace shop::frame {
namespace {

struct FileParamsTest : ::testing::Test {
  FrameContext p;
  void entry(int n, std::array<std::string, 8> fields) { p.shop.FileDirectory[n] = std::move(fields); }
};

TEST_F(FileParamsTest, NamesAndLengthComeFromTheDirectoryEntry) {
  struct Case {
    std::array<std::string, 8> fields;  // label, drive, index drive, kept, length, name, indexed
    const char *data, *index, *map, *key;
    int16_t length;
  };
  // The length rounds a half up, so " 64.5" gives 65, and a negative length becomes 0. An indexed
  // field of "0.5" still means no index. A name without a point leaves only the extension:
  // OPERLIST gives F:IDX.
  const Case cases[] = {
      {{"Cust", "C", "D", "", "248", "CUSTOMER.DAT", "1"}, "C:CUSTOMER.DAT", "D:CUSTOMER.IDX", "D:CUSTOMER.MAP", "1", 248},
      {{"Oper", "E", "F", "", "40", "OPERLIST", "2"}, "E:OPERLIST", "F:IDX", "F:MAP", "2", 40},
      {{"Parm", "C", "C", "", "256", "PARAMS.DAT", "0"}, "C:PARAMS.DAT", "", "", "", 256},
      {{"Parm", "C", "C", "", " 64.5", "PARAMS.DAT", ""}, "C:PARAMS.DAT", "", "", "", 65},
      {{"Dead", "C", "C", "", "-5", "OLD.DAT", "0.5"}, "C:OLD.DAT", "", "", "", 0},
      {{}, ":", "", "", "", 0},
  };
  for (const Case& c : cases) {
    entry(7, c.fields);
    FileParams(p, 7);
    EXPECT_EQ(p.files.DataFileName, c.data) << c.fields[5];
    EXPECT_EQ(p.files.IndexFileName, c.index) << c.fields[5];
    EXPECT_EQ(p.files.MapFileName, c.map) << c.fields[5];
    EXPECT_EQ(p.files.KeyField, c.key) << c.fields[5];
    EXPECT_EQ(p.files.RecordLength, c.length) << c.fields[5];
  }
}

TEST_F(FileParamsTest, NumbersOutsideTheDirectoryGiveNoFile) {
  for (int n : {0, 21, 20}) entry(n, {"X", "C", "C", "", "10", "X.DAT", "1"});
  for (int16_t n : {int16_t{0}, int16_t{21}, int16_t{-1}, int16_t{32767}}) {
    // Entry 20 is valid and fills p.files first, so the empty names below prove that a bad number
    // clears the earlier result.
    FileParams(p, 20);
    FileParams(p, n);
    EXPECT_EQ(p.files.DataFileName, "") << n;
    EXPECT_EQ(p.files.IndexFileName, "") << n;
    EXPECT_EQ(p.files.RecordLength, 0) << n;
  }
}

TEST_F(FileParamsTest, TempFileNamesPutATAfterTheDrive) {
  entry(1, {"Cust", "C", "D", "", "248", "CUSTOMER.DAT", "1"});
  entry(13, {"Parm", "C", "C", "", "256", "PARAMS.DAT", "0"});
  std::string data, index, map;
  TempFileNames(p, 1, data, index, map);
  EXPECT_EQ(data, "C:TCUSTOMER.DAT");
  EXPECT_EQ(index, "D:TCUSTOMER.IDX");
  EXPECT_EQ(map, "D:TCUSTOMER.MAP");
  EXPECT_EQ(p.files.DataFileName, "C:CUSTOMER.DAT");
  // The three strings still hold the names of entry 1, so the unindexed entry 13 must empty index
  // and map itself.
  TempFileNames(p, 13, data, index, map);
  EXPECT_EQ(data, "C:TPARAMS.DAT");
  EXPECT_EQ(index, "");
  EXPECT_EQ(map, "");
}

}  // namespace
}  // namespace shop::frame
