#pragma once
// The record variables: TicketRecord, CustomerRecord, ParamRecord and
// DepartmentNames, filled by the read routines of the record modules and
// written from by their write routines. Amounts are held as 14-digit decimals
// and stored as 4-byte BCD.
#include <array>
#include <cstdint>
#include <string>

#include "values/decimal.h"

namespace shop::frame {

inline constexpr int kItemLines = 10;

// One item line of a ticket; only item_pieces is used by the programs.
struct TicketItemLine {
  int16_t item_a = 0;
  int16_t item_b = 0;
  int16_t item_c = 0;
  int16_t item_d = 0;
  values::Decimal item_amount;
  int16_t item_pieces = 0;
  int16_t item_g = 0;

  friend bool operator==(const TicketItemLine&, const TicketItemLine&) = default;
};

struct TicketRecordVars {
  int16_t record_status = 0;
  std::string customer_code;
  std::string ticket_number;
  std::string customer_name;
  int16_t department = 0;
  std::string drop_in_stamp;
  int16_t operator_number = 0;
  std::string complete_stamp;
  int16_t spare_int_2 = 0;
  std::string spare_stamp;
  int16_t spare_int_3 = 0;
  std::string location;
  std::string spare_text;
  values::Decimal amount_1;
  values::Decimal amount_2;
  values::Decimal amount_3;
  values::Decimal amount_4;
  std::array<TicketItemLine, kItemLines> items{};
  int32_t pieces = 0;  // sum of item_pieces, set by ReadTicket (ten lines may pass 16 bits)

  friend bool operator==(const TicketRecordVars&, const TicketRecordVars&) = default;
};

inline constexpr int kFurtherCustomerAmounts = 10;  // cust_amount_6 to cust_amount_15

struct CustomerRecordVars {
  std::string cust_flag;
  std::string customer_code;
  std::string last_name;
  std::string first_name;
  std::string cust_text_56;
  std::string cust_text_81;
  std::string cust_text_101;
  std::string cust_text_116;
  std::string cust_text_118;
  std::string cust_text_127;
  std::string customer_type;  // "A": account customer; anything else: cash
  std::string cust_code_135;
  std::string cust_code_137;
  std::string cust_code_139;
  std::string cust_code_141;
  std::string cust_code_143;
  std::string cust_code_145;
  std::string cust_code_146;
  std::string cust_code_148;
  std::string cust_code_150;
  std::string cust_code_152;
  std::string cust_text_154;
  std::string cust_date_169;
  std::string last_payment_date;  // MMDDYY; blank or zero: never paid
  std::string cust_flag_181;
  values::Decimal cust_amount_1;
  values::Decimal ytd_sales;
  values::Decimal ytd_pieces;
  values::Decimal ptd_sales;
  values::Decimal ptd_pieces;
  std::array<values::Decimal, kFurtherCustomerAmounts> cust_amounts_6_to_15{};

  friend bool operator==(const CustomerRecordVars&, const CustomerRecordVars&) = default;
};

inline constexpr int kParamNumbers5To16 = 12;

struct ParamRecordVars {
  std::string param_text_1;
  std::string department_name;
  values::Decimal param_number_3;
  std::string param_text_4;
  std::array<values::Decimal, kParamNumbers5To16> param_numbers_5_to_16{};
  int16_t param_integer_17 = 0;
  std::string param_text_18;
  std::string param_text_19;
  values::Decimal param_number_20;

  friend bool operator==(const ParamRecordVars&, const ParamRecordVars&) = default;
};

// DepartmentNames entries 0 to 11; department code d shows entry d + 1.
inline constexpr int kDepartmentNameEntries = 12;

struct RecordState {
  TicketRecordVars TicketRecord;
  CustomerRecordVars CustomerRecord;
  ParamRecordVars ParamRecord;
  std::array<std::string, kDepartmentNameEntries> DepartmentNames;
  int16_t TicketFileNumber = 2;
  int16_t CustomerFileNumber = 1;
  // The key text BuildTicketKeys composed last.
  std::string TicketKeys;
};

}  // namespace shop::frame
