/*
 * Checks how a customer record is laid out in its file, against a file system and a lock server
 * held by the test fixture. The tests set fields in the program's record, call WriteCustomer or
 * ReadCustomer, and compare either the record or the raw bytes of CUSTOMER.DAT. The record in the
 * program is shared by reading, writing and NewCustomer, so a round trip has to overwrite it in
 * between. Further tests cover the values of a new record, the lock taken by a write and the index
 * keys.
 */
#include "app/customer_record.h"

#include "storage/keyed_access.h"
#include "tests/records/records_test_support.h"
#include "values/decimal_text.h"

namespace shop::app {
namespace {

using values::NumericValue;

class CustomerTest : public testing::RecordsTest {
 protected:
  CustomerTest() { OpenCustomerFile(p); }

  // Records count from 1: offset 133 of record 1 is byte 133 of the file, and record 2 begins at
  // kCustomerRecordSize. The range must lie inside the file, as nothing here checks it.
  std::string storedText(int n, size_t offset, size_t width) {
    const auto& d = bytes("CUSTOMER.DAT");
    const size_t at = static_cast<size_t>(n - 1) * kCustomerRecordSize + offset;
    return std::string(d.begin() + static_cast<long>(at), d.begin() + static_cast<long>(at + width));
  }
  // Writes raw bytes past the record code. The file grows with blanks to hold n whole records but
  // never shrinks, and bytes outside the text keep their values.
  void storeText(int n, size_t offset, const std::string& text) {
    auto& d = bytes("CUSTOMER.DAT");
    d.resize(std::max(d.size(), static_cast<size_t>(n) * kCustomerRecordSize), ' ');
    std::copy(text.begin(), text.end(), d.begin() + static_cast<long>((n - 1) * kCustomerRecordSize + offset));
  }
  frame::CustomerRecordVars& c() { return p.records.CustomerRecord; }
};

// Every field as it reads back: trimmed fields without outer blanks, the
// fields taken as stored at full width.
frame::CustomerRecordVars EveryFieldSet() {
  // Nearly all values differ, so two fields exchanged on the way to the file or back would show up
  // in a comparison.
  frame::CustomerRecordVars c;
  c.cust_flag = "O";
  c.customer_code = "5551234";
  c.last_name = "Van der Berg";
  c.first_name = "  Anna Maria";
  c.cust_text_56 = "12 Long Street";
  c.cust_text_81 = "Springfield";
  c.cust_text_101 = "Apt 4";
  c.cust_text_116 = "IL";
  c.cust_text_118 = "627011234";
  c.cust_text_127 = "X1";
  c.customer_type = "A";
  c.cust_code_135 = "12";
  c.cust_code_137 = "34";
  c.cust_code_139 = "05";
  c.cust_code_141 = "7";
  c.cust_code_143 = "NW";
  c.cust_code_145 = "P";
  c.cust_code_146 = "1";
  c.cust_code_148 = "22";
  c.cust_code_150 = "0";
  c.cust_code_152 = "99";
  c.cust_text_154 = "note  text     ";
  c.cust_date_169 = "010296";
  c.last_payment_date = "123195";
  c.cust_flag_181 = "N";
  c.cust_amount_1 = NumericValue("1.5");
  c.ytd_sales = NumericValue("1234.56");
  c.ytd_pieces = NumericValue("87");
  c.ptd_sales = NumericValue("-45.5");
  c.ptd_pieces = NumericValue("3");
  for (size_t i = 0; i < c.cust_amounts_6_to_15.size(); ++i) {
    c.cust_amounts_6_to_15[i] = NumericValue(std::to_string(i * 11) + ".5");
  }
  return c;
}

TEST_F(CustomerTest, EveryFieldSurvivesAWriteAndARead) {
  c() = EveryFieldSet();
  ASSERT_TRUE(WriteCustomer(p, 2).ok());
  // Overwrites the record in memory; otherwise the comparison would succeed even if the read did
  // nothing.
  NewCustomer(p);
  ASSERT_TRUE(ReadCustomer(p, 2));
  // first_name is written left-justified, so its leading blanks go.
  frame::CustomerRecordVars expected = EveryFieldSet();
  expected.first_name = "Anna Maria";
  EXPECT_EQ(c(), expected);
}

TEST_F(CustomerTest, FieldsLieAtTheirOffsets) {
  c() = EveryFieldSet();
  ASSERT_TRUE(WriteCustomer(p, 1).ok());
  EXPECT_EQ(storedText(1, 0, 11), "O5551234   ");
  // The type takes two bytes, "A ", and then come 12, 34 and 05. The single 7 is right-justified
  // to " 7"; NW and P follow, then " 1", 22, " 0" and 99, which makes 21 bytes.
  EXPECT_EQ(storedText(1, 133, 21), "A 123405 7NWP 122 099");
  EXPECT_EQ(storedText(1, 175, 7), "123195N");
  // ytd_sales 1234.56 rounds to six digits: 0.123456 x 10^4.
  EXPECT_EQ(storedText(1, 186, 4), std::string("\x44\x12\x34\x56", 4));
}

TEST_F(CustomerTest, FillerKeepsWhatTheFileHeld) {
  // These bytes belong to no field, so a write has to start from what the file holds instead of a
  // blank record.
  storeText(1, 242, "FILLER");
  c() = EveryFieldSet();
  ASSERT_TRUE(WriteCustomer(p, 1).ok());
  EXPECT_EQ(storedText(1, 242, 6), "FILLER");
}

TEST_F(CustomerTest, ReadingTrimsTheCodesAndWritingRightJustifiesThem) {
  // Byte 0 is the flag, here blank. The next ten, "SMITH  JO ", are the code and keep their
  // blanks, and the surname from byte 11 on is trimmed at both ends.
  storeText(1, 0, " SMITH  JO  Smith    ");
  storeText(1, 41, "John           ");
  storeText(1, 133, "A 1 ");
  storeText(1, 154, " as stored     ");
  ASSERT_TRUE(ReadCustomer(p, 1));
  EXPECT_EQ(c().cust_flag, "");
  EXPECT_EQ(c().customer_code, "SMITH  JO ");
  EXPECT_EQ(c().last_name, "Smith");
  EXPECT_EQ(c().first_name, "John");
  EXPECT_EQ(c().customer_type, "A");
  EXPECT_EQ(c().cust_code_135, "1");
  EXPECT_EQ(c().cust_text_154, " as stored     ");
  ASSERT_TRUE(WriteCustomer(p, 1).ok());
  // The code was stored as "1 " and read as "1"; writing puts it at the right of its two bytes, so
  // reading and writing back does change the file here.
  EXPECT_EQ(storedText(1, 133, 4), "A  1");
  EXPECT_EQ(storedText(1, 0, 11), " SMITH  JO ");
}

TEST_F(CustomerTest, ShortRecordReadsAsZeroBeyondTheFile) {
  storeText(1, 0, "O5551234   Smith");
  // storeText has filled the record up with blanks, so it is cut to the 16 bytes of the text. The
  // surname then has 5 real characters and 25 zero bytes, which trimming leaves alone because they
  // are not blanks.
  bytes("CUSTOMER.DAT").resize(16);
  ASSERT_TRUE(ReadCustomer(p, 1));
  EXPECT_EQ(c().customer_code, "5551234");
  EXPECT_EQ(c().last_name, std::string("Smith") + std::string(25, '\0'));
  EXPECT_TRUE(c().ytd_sales.isZero());
  EXPECT_EQ(c().last_payment_date, std::string(6, '\0'));
}

TEST_F(CustomerTest, NewCustomerSetsTheNewRecordValues) {
  p.shop.SystemDate = "07/04/96";
  p.shop.ShopConfig[4] = "3";
  // Starts from a full record, so that a field NewCustomer forgot to clear would keep its old
  // value and fail the comparison.
  c() = EveryFieldSet();
  NewCustomer(p);
  frame::CustomerRecordVars expected;
  expected.cust_flag = "O";
  expected.customer_code = "X";
  expected.last_name = "X";
  expected.customer_type = "C";
  expected.cust_code_135 = "1";
  // The first two characters of the system date 07/04/96; the 3 below comes from ShopConfig[4].
  expected.cust_code_139 = "07";
  expected.cust_code_141 = "3";
  expected.cust_code_143 = "NW";
  expected.cust_code_145 = "P";
  expected.cust_code_146 = expected.cust_code_148 = expected.cust_code_150 = expected.cust_code_152 = "0";
  expected.cust_flag_181 = "N";
  EXPECT_EQ(c(), expected);
}

// Record 5 is written, yet the lock name ends in 0000. With the other station holding that name
// the write has to wait, and the callback frees it during the wait; one wait and no holder
// afterwards show that the lock was taken and released.
TEST_F(CustomerTest, EveryWriteTakesTheFileLockOfRecordZero) {
  const std::string name = "CCUSTOMERDAT0000";
  bool granted = false;
  ASSERT_TRUE(other_station.lockSet({name}, false, &granted).ok());
  int waits = 0;
  server.onWait([&] {
    ++waits;
    ASSERT_TRUE(other_station.unlock(name).ok());
  });
  ASSERT_TRUE(WriteCustomer(p, 5).ok());
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(server.holder(name), 0);
  EXPECT_TRUE(p.net.logged_records.empty());
}

// Both parts are in capitals and ten characters wide: the short code is filled up with blanks, the
// surname is cut after VANDERBERG. A single backslash, doubled in the literal, stands between
// them.
TEST_F(CustomerTest, IndexKeysAreCodeAndSurnameOfTenCharacters) {
  c().customer_code = "smithjo";
  c().last_name = "Vanderberghe-Smith";
  EXPECT_EQ(CustomerIndexKeys(c()), "SMITHJO   \\VANDERBERG");
}

}  // namespace
}  // namespace shop::app
