// shopdata dump: the live records of the ticket or customer file as CSV.
#include "app/customer_record.h"
#include "frame/file_params.h"
#include "app/setup_files.h"
#include "app/ticket_record.h"
#include "storage/keyed_access.h"
#include "tools/shopdata/shop_tool.h"
#include "values/decimal_text.h"

namespace shop::tools {
namespace {

// A CSV row: texts quoted (quotes doubled, trailing blanks and zero bytes
// dropped), numbers plain.
class CsvRow {
 public:
  CsvRow& text(const std::string& value) {
    const size_t end = value.find_last_not_of(std::string(" \0", 2));
    const std::string cut = end == std::string::npos ? std::string() : value.substr(0, end + 1);
    std::string quoted = "\"";
    for (char c : cut) quoted += c == '"' ? std::string("\"\"") : std::string(1, c == '\0' ? ' ' : c);
    return field(quoted + "\"");
  }
  CsvRow& number(int64_t value) { return field(std::to_string(value)); }
  CsvRow& amount(const values::Decimal& value) {
    const std::string text = values::DecimalText(value);
    return field(text.substr(text.find_first_not_of(' ')));
  }
  std::string line() const { return line_ + "\n"; }

 private:
  CsvRow& field(const std::string& value) {
    if (!first_) line_ += ",";
    line_ += value;
    first_ = false;
    return *this;
  }
  std::string line_;
  bool first_ = true;
};

const char* const kTicketHeader =
    "record,record_status,customer_code,ticket_number,customer_name,department,drop_in_stamp,operator_number,"
    "complete_stamp,spare_int_2,spare_stamp,spare_int_3,location,spare_text,amount_1,amount_2,amount_3,amount_4,"
    "pieces";

const char* const kCustomerHeader =
    "record,cust_flag,customer_code,last_name,first_name,cust_text_56,cust_text_81,cust_text_101,cust_text_116,"
    "cust_text_118,cust_text_127,customer_type,cust_code_135,cust_code_137,cust_code_139,cust_code_141,"
    "cust_code_143,cust_code_145,cust_code_146,cust_code_148,cust_code_150,cust_code_152,cust_text_154,"
    "cust_date_169,last_payment_date,cust_flag_181,cust_amount_1,ytd_sales,ytd_pieces,ptd_sales,ptd_pieces,"
    "cust_amount_6,cust_amount_7,cust_amount_8,cust_amount_9,cust_amount_10,cust_amount_11,cust_amount_12,"
    "cust_amount_13,cust_amount_14,cust_amount_15";

[[noreturn]] void ThrowUnreadable(int16_t r) {
  throw ToolError{"record " + std::to_string(r) + " cannot be read"};
}

std::string TicketRow(Program& p, int16_t r) {
  if (!app::ReadTicket(p, r)) ThrowUnreadable(r);
  const frame::TicketRecordVars& t = p.records.TicketRecord;
  CsvRow row;
  row.number(r).number(t.record_status).text(t.customer_code).text(t.ticket_number).text(t.customer_name);
  row.number(t.department).text(t.drop_in_stamp).number(t.operator_number).text(t.complete_stamp);
  row.number(t.spare_int_2).text(t.spare_stamp).number(t.spare_int_3).text(t.location).text(t.spare_text);
  row.amount(t.amount_1).amount(t.amount_2).amount(t.amount_3).amount(t.amount_4).number(t.pieces);
  return row.line();
}

std::string CustomerRow(Program& p, int16_t r) {
  if (!app::ReadCustomer(p, r)) ThrowUnreadable(r);
  const frame::CustomerRecordVars& c = p.records.CustomerRecord;
  CsvRow row;
  row.number(r);
  for (const std::string* text :
       {&c.cust_flag, &c.customer_code, &c.last_name, &c.first_name, &c.cust_text_56, &c.cust_text_81,
        &c.cust_text_101, &c.cust_text_116, &c.cust_text_118, &c.cust_text_127, &c.customer_type,
        &c.cust_code_135, &c.cust_code_137, &c.cust_code_139, &c.cust_code_141, &c.cust_code_143,
        &c.cust_code_145, &c.cust_code_146, &c.cust_code_148, &c.cust_code_150, &c.cust_code_152,
        &c.cust_text_154, &c.cust_date_169, &c.last_payment_date, &c.cust_flag_181}) {
    row.text(*text);
  }
  for (const values::Decimal* amount : {&c.cust_amount_1, &c.ytd_sales, &c.ytd_pieces, &c.ptd_sales, &c.ptd_pieces}) {
    row.amount(*amount);
  }
  for (const values::Decimal& amount : c.cust_amounts_6_to_15) row.amount(amount);
  return row.line();
}

}  // namespace

std::string DumpRecords(ShopTool& tool, const std::string& which) {
  const bool tickets = which == "tickets";
  if (!tickets && which != "customers") throw ToolError{"dump takes tickets or customers, not " + which};
  Program& p = tool.program();
  std::string error = tool.guarded([&] { app::LoadFileDirectory(p); });
  if (!error.empty()) throw ToolError{error};
  const int16_t logical = tickets ? app::kTicketLogicalFile : app::kCustomerLogicalFile;
  frame::FileParams(p, logical);
  const IssuedRecords issued = ReadIssuedRecords(tool, p.files.MapFileName);
  if (!issued.problems.empty()) throw ToolError{issued.problems.front()};
  if (!OpenRecordFile(tool, logical, error)) throw ToolError{error};
  std::string csv = std::string(tickets ? kTicketHeader : kCustomerHeader) + "\n";
  for (uint32_t r = 1; r <= issued.highest; ++r) {
    if (!issued.live[r]) continue;
    csv += tickets ? TicketRow(p, static_cast<int16_t>(r)) : CustomerRow(p, static_cast<int16_t>(r));
  }
  CloseRecordFile(tool, logical);
  return csv;
}

}  // namespace shop::tools
