// Voiding a line from Display: its number asked as shown, a confirmation,
// the record rewritten in its place with the mark, shown as voided.
#include <gtest/gtest.h>

#include "programs/physcnt/display_option.h"
#include "tests/physcnt/physcnt_fixture.h"

namespace shop::physcnt {
namespace {

constexpr const char* kEsc = "\x1b";

class VoidLineTest : public testing::PhyscntTest {
 protected:
  VoidLineTest() {
    startUp();
    addCountedTickets(20);
  }
  std::string bottom() { return textAt(25, 1, 60); }
};

TEST(VoidedRecord, AFourthTextMarksItAndTheThreeReadAsBefore) {
  const PhysicalRecord line{"B7", "  1019", "3"};
  PhysicalRecord voided = line;
  voided.voided = true;
  const std::string bytes = EncodePhysicalRecord(voided);
  const std::string text = "\"B7\",\"  1019\",\"3\",\"V\"\r\n";
  EXPECT_EQ(bytes, text + std::string(128 - text.size(), ' '));
  EXPECT_EQ(DecodePhysicalRecord(bytes), voided);
  EXPECT_EQ(DecodePhysicalRecord(EncodePhysicalRecord(line)), line);
  EXPECT_FALSE(DecodePhysicalRecord("\"B7\",\"  1019\",\"3\",\"X\"\r\n").voided);
}

// Each way back leaves every line as it was and shows the page again.
TEST_F(VoidLineTest, NoLineIsVoidedByEscNoOrANumberOutOfRange) {
  const auto before = counted();
  const struct {
    std::string keys, shown;
  } cases[] = {
      {"2V21\r", "* No Line 21: Lines Are 1 To 20 *"},
      {"2V0\r", "* No Line 0: Lines Are 1 To 20 *"},
      {"2V7\rN", "Press <Enter>"},
      {"2V7\r" + std::string(kEsc), "Press <Enter>"},
      {"2V" + std::string(kEsc), "Press <Enter>"},
  };
  for (const auto& c : cases) {
    run(c.keys);
    EXPECT_NE(bottom().find(c.shown), std::string::npos) << c.keys << ": " << bottom();
    EXPECT_EQ(counted(), before) << c.keys;
    EXPECT_EQ(lock_table.holder(physicalLock()), 0) << c.keys;
  }
}

TEST_F(VoidLineTest, YesVoidsTheLineInItsPlaceAndDisplayShowsIt) {
  auto expected = counted();
  run("2V7");
  EXPECT_NE(bottom().find("Void Line #"), std::string::npos) << bottom();
  run("2V7\r");
  EXPECT_NE(bottom().find("Void Line 7? (Y/N)"), std::string::npos) << bottom();
  run("2V7\rY");
  expected[6].voided = true;
  EXPECT_EQ(counted(), expected);
  EXPECT_EQ(files.bytes(kPhysicalFileName).size(), 20u * kPhysicalRecordLength);
  EXPECT_NE(textAt(10, 1, 80).find(kVoidedText), std::string::npos) << textAt(10, 1, 80);  // line 7, row 10
  for (int r : {9, 11}) EXPECT_EQ(textAt(r, 1, 80).find(kVoidedText), std::string::npos) << r;
  // On the second page too, and a voided line is not voided again.
  run("2\rV17\ry");
  expected[16].voided = true;
  EXPECT_EQ(counted(), expected);
  EXPECT_NE(textAt(5, 1, 80).find(kVoidedText), std::string::npos);  // line 17 is the second of page 2
  run("2V7\r");
  EXPECT_NE(bottom().find("* Line 7 Is Void Already *"), std::string::npos) << bottom();
  EXPECT_EQ(counted(), expected);
}

TEST_F(VoidLineTest, AnotherStationsLockRefusesTheDisplayAndSoTheVoiding) {
  platform::MemoryLockService other_station{lock_table, 2};
  bool granted = false;
  ASSERT_TRUE(other_station.lockSet({physicalLock()}, false, &granted).ok() && granted);
  const auto before = counted();
  run("2V7\rY");
  EXPECT_NE(bottom().find("Locked By"), std::string::npos) << bottom();
  EXPECT_EQ(counted(), before);
}

}  // namespace
}  // namespace shop::physcnt
