/*
 * Ties each CSV column name to one field of a ticket or customer record. An entry holds a name, a
 * cell kind, two limits and a captureless lambda that returns the address of the field in the
 * record handed to it. Dump walks a table in order to write the cells of a row, while import looks
 * columns up by name and writes through the same lambda, so a value exported under a name is read
 * back into the same field. A table is built on the first call of its function and shared by later
 * calls.
 */
#include "tools/shopdata/csv_columns.h"

namespace shop::tools {
namespace {

using T = frame::TicketRecordVars;
using C = frame::CustomerRecordVars;
using K = CellKind;

// The full range of a 16-bit integer. Import checks a number against the column's limits before
// casting it to the field's type, so limits wider than the field would let a cut number through.
constexpr int kInt16Low = -32768, kInt16High = 32767;

}  // namespace

// Fields the programs do not use are named spare_*, in the order they lie
// in the record (see shopdata(1)).
const std::vector<CsvColumn<T>>& TicketColumns() {
  // The kind must suit the field's type: Text, Date and Stamp are fetched as strings and Amount as
  // a Decimal, and std::get throws on a mismatch. The limits are enforced by import only, and only
  // for Text and Integer, so the 10 of a Stamp just records its stored length.
  static const std::vector<CsvColumn<T>> columns = {
      {"record_status", K::Integer, 1, kInt16High, [](T& t) -> CellRef { return &t.record_status; }},
      {"customer_code", K::Text, 0, 10, [](T& t) -> CellRef { return &t.customer_code; }},
      {"ticket_number", K::Text, 0, 6, [](T& t) -> CellRef { return &t.ticket_number; }},
      {"customer_name", K::Text, 0, 10, [](T& t) -> CellRef { return &t.customer_name; }},
      {"department", K::Integer, 0, 9, [](T& t) -> CellRef { return &t.department; }},
      {"drop_in_stamp", K::Stamp, 0, 10, [](T& t) -> CellRef { return &t.drop_in_stamp; }},
      {"operator_number", K::Integer, kInt16Low, kInt16High, [](T& t) -> CellRef { return &t.operator_number; }},
      {"complete_stamp", K::Stamp, 0, 10, [](T& t) -> CellRef { return &t.complete_stamp; }},
      {"spare_int_2", K::Integer, kInt16Low, kInt16High, [](T& t) -> CellRef { return &t.spare_int_2; }},
      {"spare_stamp", K::Stamp, 0, 10, [](T& t) -> CellRef { return &t.spare_stamp; }},
      {"spare_int_3", K::Integer, kInt16Low, kInt16High, [](T& t) -> CellRef { return &t.spare_int_3; }},
      {"location", K::Text, 0, 6, [](T& t) -> CellRef { return &t.location; }},
      {"spare_text", K::Text, 0, 8, [](T& t) -> CellRef { return &t.spare_text; }},
      {"amount_1", K::Amount, 0, 0, [](T& t) -> CellRef { return &t.amount_1; }},
      {"amount_2", K::Amount, 0, 0, [](T& t) -> CellRef { return &t.amount_2; }},
      {"amount_3", K::Amount, 0, 0, [](T& t) -> CellRef { return &t.amount_3; }},
      {"amount_4", K::Amount, 0, 0, [](T& t) -> CellRef { return &t.amount_4; }},
      {"pieces", K::Integer, 0, kInt16High, [](T& t) -> CellRef { return &t.pieces; }},
  };
  return columns;
}

const std::vector<CsvColumn<C>>& CustomerColumns() {
// The member name has to stand in the lambda's own code, so a macro writes the lambda out for each
// column.
#define SHOP_TEXT(name, member, width) {name, K::Text, 0, width, [](C& c) -> CellRef { return &c.member; }}
#define SHOP_AMOUNT(name, member) {name, K::Amount, 0, 0, [](C& c) -> CellRef { return &c.member; }}
// The column number is two ahead of the array index: 2 gives "spare_amount_2" and element 0, 11
// gives "spare_amount_11" and element 9. Pass a bare number, since its spelling becomes part of
// the name.
#define SHOP_SPARE_AMOUNT(i) \
  {"spare_amount_" #i, K::Amount, 0, 0, [](C& c) -> CellRef { return &c.cust_amounts_6_to_15[i - 2]; }}
  // Static storage matters beyond speed: import's RowChecker keeps a reference to the table and
  // pointers to its entries.
  static const std::vector<CsvColumn<C>> columns = {
      SHOP_TEXT("cust_flag", cust_flag, 1),
      SHOP_TEXT("customer_code", customer_code, 10),
      SHOP_TEXT("last_name", last_name, 30),
      SHOP_TEXT("first_name", first_name, 15),
      SHOP_TEXT("spare_text_1", cust_text_56, 25),
      SHOP_TEXT("spare_text_2", cust_text_81, 20),
      SHOP_TEXT("spare_text_3", cust_text_101, 15),
      SHOP_TEXT("spare_text_4", cust_text_116, 2),
      SHOP_TEXT("spare_text_5", cust_text_118, 9),
      SHOP_TEXT("spare_text_6", cust_text_127, 6),
      SHOP_TEXT("customer_type", customer_type, 2),
      SHOP_TEXT("spare_code_1", cust_code_135, 2),
      SHOP_TEXT("spare_code_2", cust_code_137, 2),
      SHOP_TEXT("spare_code_3", cust_code_139, 2),
      SHOP_TEXT("spare_code_4", cust_code_141, 2),
      SHOP_TEXT("spare_code_5", cust_code_143, 2),
      SHOP_TEXT("spare_code_6", cust_code_145, 1),
      SHOP_TEXT("spare_code_7", cust_code_146, 2),
      SHOP_TEXT("spare_code_8", cust_code_148, 2),
      SHOP_TEXT("spare_code_9", cust_code_150, 2),
      SHOP_TEXT("spare_code_10", cust_code_152, 2),
      SHOP_TEXT("spare_text_7", cust_text_154, 15),
      {"spare_date", K::Date, 0, 6, [](C& c) -> CellRef { return &c.cust_date_169; }},
      {"last_payment_date", K::Date, 0, 6, [](C& c) -> CellRef { return &c.last_payment_date; }},
      SHOP_TEXT("spare_flag", cust_flag_181, 1),
      SHOP_AMOUNT("spare_amount_1", cust_amount_1),
      SHOP_AMOUNT("ytd_sales", ytd_sales),
      SHOP_AMOUNT("ytd_pieces", ytd_pieces),
      SHOP_AMOUNT("ptd_sales", ptd_sales),
      SHOP_AMOUNT("ptd_pieces", ptd_pieces),
      SHOP_SPARE_AMOUNT(2), SHOP_SPARE_AMOUNT(3), SHOP_SPARE_AMOUNT(4), SHOP_SPARE_AMOUNT(5),
      SHOP_SPARE_AMOUNT(6), SHOP_SPARE_AMOUNT(7), SHOP_SPARE_AMOUNT(8), SHOP_SPARE_AMOUNT(9),
      SHOP_SPARE_AMOUNT(10), SHOP_SPARE_AMOUNT(11),
  };
#undef SHOP_TEXT
#undef SHOP_AMOUNT
#undef SHOP_SPARE_AMOUNT
  return columns;
}

}  // namespace shop::tools
