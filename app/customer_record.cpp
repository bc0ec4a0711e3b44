/*
 * Translates customer records between a fixed byte layout and the fields of CustomerRecord. Two
 * constant tables drive both directions, so reading and writing share one set of offsets. Reads
 * decode through ReadDecodedRecord; writes go through WriteLockedRecord, which lays the fields
 * over the stored bytes. The file must be opened first, because the calls find it by
 * CustomerFileNumber.
 */
#include "platform/text.h"
#include "app/customer_record.h"

#include <array>

#include "frame/file_params.h"
#include "app/record_io.h"
#include "storage/keyed_access.h"

namespace shop::app {
namespace {

using C = frame::CustomerRecordVars;
using R = frame::TextRead;
using W = frame::TextWrite;

// CheckRecordWritable tests only the record being written, so 0 is accepted as a lock name.
// Sharing it makes writers of different customers wait for each other.
constexpr int16_t kCustomerLockRecord = 0;
constexpr size_t kFurtherAmountsOffset = 202;
constexpr size_t kAmountSize = 4;

// Each row gives offset, size, member, read rule and write rule. The rows adjoin: 175 + 6 = 181,
// and the last row ends at 182, where the amounts start.
constexpr std::array<frame::TextField<C>, 25> kTexts = {{
    {0, 1, &C::cust_flag, R::Trimmed, W::Left},
    {1, 10, &C::customer_code, R::CustomerCode, W::Left},
    {11, 30, &C::last_name, R::Trimmed, W::Left},
    {41, 15, &C::first_name, R::TrimTrailing, W::Left},
    {56, 25, &C::cust_text_56, R::Trimmed, W::Left},
    {81, 20, &C::cust_text_81, R::Trimmed, W::Left},
    {101, 15, &C::cust_text_101, R::Trimmed, W::Left},
    {116, 2, &C::cust_text_116, R::Trimmed, W::Left},
    {118, 9, &C::cust_text_118, R::Trimmed, W::Left},
    {127, 6, &C::cust_text_127, R::Trimmed, W::Left},
    {133, 2, &C::customer_type, R::Trimmed, W::Left},
    {135, 2, &C::cust_code_135, R::Trimmed, W::Right},
    {137, 2, &C::cust_code_137, R::Trimmed, W::Right},
    {139, 2, &C::cust_code_139, R::Trimmed, W::Right},
    {141, 2, &C::cust_code_141, R::Trimmed, W::Right},
    {143, 2, &C::cust_code_143, R::Trimmed, W::Right},
    {145, 1, &C::cust_code_145, R::Trimmed, W::Left},
    {146, 2, &C::cust_code_146, R::Trimmed, W::Right},
    {148, 2, &C::cust_code_148, R::Trimmed, W::Right},
    {150, 2, &C::cust_code_150, R::Trimmed, W::Right},
    {152, 2, &C::cust_code_152, R::Trimmed, W::Right},
    {154, 15, &C::cust_text_154, R::AsStored, W::Left},
    {169, 6, &C::cust_date_169, R::AsStored, W::Left},
    {175, 6, &C::last_payment_date, R::AsStored, W::Left},
    {181, 1, &C::cust_flag_181, R::AsStored, W::Left},
}};

constexpr std::array<frame::AmountField<C>, 5> kAmounts = {{
    {182, &C::cust_amount_1},
    {186, &C::ytd_sales},
    {190, &C::ytd_pieces},
    {194, &C::ptd_sales},
    {198, &C::ptd_pieces},
}};

// Expects a full-size record; ReadRecordBytes pads short ones before this runs.
void DecodeCustomer(std::span<const uint8_t> bytes, C& c) {
  frame::DecodeFields<C>(bytes, c, kTexts, {}, kAmounts);
  for (size_t i = 0; i < c.cust_amounts_6_to_15.size(); ++i) {
    // Four bytes each from 202: i = 0 reads 202 to 205, i = 9 reads 238 to 241.
    c.cust_amounts_6_to_15[i] = frame::GetAmount(bytes, kFurtherAmountsOffset + i * kAmountSize);
  }
}

// Must mirror DecodeCustomer. Bytes from 242 on are left alone and keep their stored content.
void EncodeCustomer(std::span<uint8_t> bytes, const C& c) {
  frame::EncodeFields<C>(bytes, c, kTexts, {}, kAmounts);
  for (size_t i = 0; i < c.cust_amounts_6_to_15.size(); ++i) {
    frame::PutAmount(bytes, kFurtherAmountsOffset + i * kAmountSize, c.cust_amounts_6_to_15[i]);
  }
}

}  // namespace

void OpenCustomerFile(Program& p) {
  frame::FileParams(p, kCustomerLogicalFile);
  storage::OpenIndexedFile(p, p.records.CustomerFileNumber);
}

bool ReadCustomer(Program& p, int16_t n) {
  const auto decode = [&p](std::span<const uint8_t> bytes) { DecodeCustomer(bytes, p.records.CustomerRecord); };
  if (ReadDecodedRecord(p, p.records.CustomerFileNumber, n, kCustomerRecordSize, decode)) return true;
  // Replaces the whole record, so a failed read cannot leave the previous customer's data in
  // place.
  NewCustomer(p);
  return false;
}

void NewCustomer(Program& p) {
  C c;
  c.cust_flag = "O";
  c.customer_code = "X";
  c.last_name = "X";
  c.customer_type = "C";
  c.cust_code_135 = "1";
  // Takes the first two characters of SystemDate.
  c.cust_code_139 = p.shop.SystemDate.substr(0, 2);
  // LoadShopIdentity fills this entry from the first field of its file, so it has to run earlier.
  c.cust_code_141 = p.shop.ShopConfig[4];
  c.cust_code_143 = "NW";
  c.cust_code_145 = "P";
  c.cust_code_146 = "0";
  c.cust_code_148 = "0";
  c.cust_code_150 = "0";
  c.cust_code_152 = "0";
  c.cust_flag_181 = "N";
  p.records.CustomerRecord = c;
}

platform::Status WriteCustomer(Program& p, int16_t n) {
  const int16_t file = p.records.CustomerFileNumber;
  // The lock record comes before the record number; both are int16_t, so the compiler would not
  // notice a swap.
  return WriteLockedRecord(p, file, kCustomerLockRecord, n, kCustomerRecordSize,
                           [&](std::span<uint8_t> bytes) { EncodeCustomer(bytes, p.records.CustomerRecord); });
}

std::string CustomerIndexKeys(const frame::CustomerRecordVars& c) {
  // Both parts are 10 wide, so the separator sits at index 10: code 5551234 is followed by three
  // blanks, then the separator, then SMITH and five blanks.
  return frame::LeftJustified(text::UpperCase(c.customer_code), kCustomerKeyWidth) + "\\" +
         text::UpperCase(frame::LeftJustified(c.last_name, kCustomerKeyWidth));
}

}  // namespace shop::app
