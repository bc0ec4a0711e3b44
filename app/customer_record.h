#pragma once
// The customer record module: the 248-byte record of the customer file
// (logical file 1), read into and written from Program::records.CustomerRecord.
//
//   OFFSET  SIZE  FIELD
//   0       1     cust_flag
//   1       10    customer_code (telephone digits or a 7 + 3 name code)
//   11      30    last_name
//   41      15    first_name
//   56      25    cust_text_56
//   81      20    cust_text_81
//   101     15    cust_text_101
//   116     2     cust_text_116
//   118     9     cust_text_118
//   127     6     cust_text_127
//   133     2     customer_type ("A": account customer)
//   135     2x5   cust_code_135, _137, _139, _141, _143 (right-justified)
//   145     1     cust_code_145
//   146     2x4   cust_code_146, _148, _150, _152 (right-justified)
//   154     15    cust_text_154
//   169     6     cust_date_169
//   175     6     last_payment_date (MMDDYY; blank or zero: none)
//   181     1     cust_flag_181
//   182     4x15  cust_amount_1, ytd_sales, ytd_pieces, ptd_sales, ptd_pieces,
//                 cust_amount_6 .. cust_amount_15 (4-byte BCD)
//   242     6     filler, never written
#include <cstdint>
#include <string>

#include "app/program.h"
#include "platform/status.h"

namespace shop::app {

inline constexpr int16_t kCustomerLogicalFile = 1;
inline constexpr size_t kCustomerRecordSize = 248;
inline constexpr size_t kCustomerKeyWidth = 10;

// FileParams(1), then OpenIndexedFile(CustomerFileNumber).
void OpenCustomerFile(Program& p);

// Reads record n into CustomerRecord: customer_code as in the ticket record,
// first_name without trailing blanks, the texts from cust_flag to
// cust_code_152 trimmed, the rest as stored. Bytes beyond the end of the
// file read as zero. False, with a new record's values, when the file is not
// open or n is below 1.
[[nodiscard]] bool ReadCustomer(Program& p, int16_t n);

// Sets every field to its new-record value.
void NewCustomer(Program& p);

// Writes CustomerRecord as record n under the customer file's lock (record
// 0 of the file, whatever n is). An error, and nothing written, when the
// lock is not granted; an error too when the record cannot be written or the
// lock released.
platform::Status WriteCustomer(Program& p, int16_t n);

// The index keys of CustomerRecord as the customer index holds them, joined
// by "\": customer_code and last_name, upper case, blank-padded or cut to 10.
std::string CustomerIndexKeys(const frame::CustomerRecordVars& c);

}  // namespace shop::app
