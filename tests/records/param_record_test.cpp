/*
 * Writes parameter records to an in-memory file and reads them back, covering full, oversized and
 * partly filled records, then the department names loaded from them. The tests share file number
 * 5, which the fixture opens with 256-byte records, and the one current record in the program
 * context. They fill that record, write it, and then read it or load the names.
 */
#include "app/param_record.h"

#include "storage/keyed_access.h"
#include "tests/case_name.h"
#include "tests/records/records_test_support.h"
#include "values/decimal_text.h"

namespace shop::app {
namespace {

using values::NumericValue;

constexpr int16_t kParamFile = 5;

class ParamTest : public testing::RecordsTest {
 protected:
  // An ASSERT cannot be used in a constructor, so a failed open is recorded and the test body
  // still runs.
  ParamTest() { EXPECT_TRUE(storage::OpenRandomFile(p, kParamFile, "C:PARAMS.DAT", 256)); }
  frame::ParamRecordVars& r() { return p.records.ParamRecord; }
};

TEST_F(ParamTest, EveryItemSurvivesAWriteAndARead) {
  // The comma must come back as part of the text and not split it into two items.
  r().param_text_1 = "first, with comma";
  r().department_name = "Shirts";
  r().param_number_3 = NumericValue("-2.5");
  r().param_text_4 = "four";
  for (size_t i = 0; i < r().param_numbers_5_to_16.size(); ++i) r().param_numbers_5_to_16[i] = NumericValue(std::to_string(i));
  r().param_integer_17 = -17;
  r().param_text_18 = "";
  r().param_text_19 = "nineteen";
  r().param_number_20 = NumericValue("12345678.9");
  const frame::ParamRecordVars written = r();
  ASSERT_TRUE(WriteParam(p, kParamFile, 2).ok());
  // Emptying the record first means that the values compared below can only have come from the
  // file.
  r() = {};
  ASSERT_TRUE(ReadParam(p, kParamFile, 2));
  EXPECT_EQ(r(), written);
  // Record 2 ends at 2 x 256 = 512, although record 1 was never written.
  EXPECT_EQ(bytes("PARAMS.DAT").size(), 512u);
}

TEST_F(ParamTest, ItemsThatDoNotFitTheRecordAreNotWritten) {
  r().param_text_1 = std::string(300, 'x');
  EXPECT_FALSE(WriteParam(p, kParamFile, 1).ok());
  // The refusal has to come before anything reaches the file or the log.
  EXPECT_TRUE(bytes("PARAMS.DAT").empty());
  EXPECT_TRUE(p.net.logged_records.empty());
}

TEST_F(ParamTest, MissingItemsReadAsEmpty) {
  files.put("PARAMS.DAT", "\"Only\",\"Coats\"\r\n");
  r().param_text_19 = "old";
  ASSERT_TRUE(ReadParam(p, kParamFile, 1));
  EXPECT_EQ(r().department_name, "Coats");
  EXPECT_EQ(r().param_text_19, "");
  EXPECT_TRUE(r().param_number_20.isZero());
  // Number 6 was never opened here, so the read fails instead of giving an empty record.
  EXPECT_FALSE(ReadParam(p, 6, 1));
}

struct DepartmentCase {
  int16_t code;
  std::string name;
};
void PrintTo(const DepartmentCase& c, std::ostream* os) { *os << "code " << c.code; }

class DepartmentNameTest : public ParamTest, public ::testing::WithParamInterface<DepartmentCase> {};

TEST_P(DepartmentNameTest, CodeDShowsRecordDPlusOne) {
  for (int16_t n = 1; n <= kDepartmentCount; ++n) {
    r() = {};
    r().department_name = "Dept" + std::to_string(n);
    ASSERT_TRUE(WriteParam(p, kParamFile, n).ok());
  }
  LoadDepartmentNames(p, kParamFile);
  EXPECT_EQ(DepartmentName(p, GetParam().code), GetParam().name);
}

// Code 0 shows record 1 and code 9 shows record 10. The other codes give an empty name, among them
// 32767, where adding one no longer fits an int16_t.
INSTANTIATE_TEST_SUITE_P(Codes, DepartmentNameTest,
                         ::testing::Values(DepartmentCase{0, "Dept1"}, DepartmentCase{9, "Dept10"},
                                           DepartmentCase{10, ""}, DepartmentCase{-1, ""},
                                           DepartmentCase{11, ""}, DepartmentCase{-2, ""},
                                           DepartmentCase{32767, ""}),
                         test_names::Printed());

}  // namespace
}  // namespace shop::app
