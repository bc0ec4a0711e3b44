// shopdata dump: the live records of the ticket or customer file as CSV, for
// a spreadsheet: a header of field names, texts quoted, dates as ISO dates,
// amounts as plain decimals. A record the file does not wholly hold is
// skipped and named, never exported as if it were good.
#include <cctype>

#include "app/customer_record.h"
#include "app/setup_files.h"
#include "app/ticket_record.h"
#include "frame/dates.h"
#include "platform/calendar.h"
#include "platform/text.h"
#include "storage/keyed_access.h"
#include "tools/shopdata/shop_records.h"
#include "tools/shopdata/shop_tool.h"
#include "values/decimal_text.h"

namespace shop::tools {
namespace {

// Turns the live records of one data file into CSV text. DumpRecords takes the list of issued
// records from the index's map, and for each live one WhySkipped checks that the file holds it and
// loads it into the Program's shared record, from which TicketRow or CustomerRow builds the line.
// That check must therefore come right before the row is built. IsoDate and PlainAmount shape
// single values, and CsvRow handles quoting and commas.
bool AllDigits(const std::string& text) {
  // Read as unsigned char because isdigit is undefined for negative values, which a plain char
  // above 127 can have.
  for (unsigned char c : text) {
    if (!std::isdigit(c)) return false;
  }
  // Empty text also ends here and counts as all digits; IsoDate has dealt with it before asking.
  return true;
}

// Does no checking: both characters must exist and be digits, which IsoDate makes sure of first.
// On "0794", position 2 gives 94.
int TwoDigits(const std::string& text, size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

}  // namespace

// Text that does not form a valid date comes back exactly as stored, so that odd data stays
// visible in the export. Blank or all-zero text means no date and gives an empty result.
std::string IsoDate(const std::string& stored) {
  const std::string date = text::TrimBlanks(stored);
  if (date.empty() || date.find_first_not_of('0') == std::string::npos) return {};
  // Ten characters are MMDDYY followed by hour and minute; six are the date alone.
  const bool stamp = date.size() == 10;
  if ((date.size() != 6 && !stamp) || !AllDigits(date)) return stored;
  const int month = TwoDigits(date, 0), day = TwoDigits(date, 2), year = frame::WindowedYear(TwoDigits(date, 4));
  // The month is tested first, so DaysInMonth is asked only about months 1 to 12.
  if (month < 1 || month > 12 || day < 1 || day > calendar::DaysInMonth(year, month)) return stored;
  if (stamp && (TwoDigits(date, 6) > 23 || TwoDigits(date, 8) > 59)) return stored;
  std::string iso = std::to_string(year) + "-" + date.substr(0, 2) + "-" + date.substr(2, 2);
  if (stamp) iso += " " + date.substr(6, 2) + ":" + date.substr(8, 2);
  return iso;
}

std::string PlainAmount(const values::Decimal& value) {
  std::string text = values::DecimalText(value);
  // Drops leading blanks, which would otherwise stand in the unquoted CSV field.
  text = text.substr(text.find_first_not_of(' '));
  const size_t point = text.find('.');
  // Adds the zero a bare decimal point lacks: ".5" becomes "0.5" and "-.5" becomes "-0.5". Text
  // without a point matches neither test.
  if (point == 0 || (point == 1 && text[0] == '-')) text.insert(point, "0");
  return text;
}

namespace {

// A CSV row: texts quoted (quotes doubled, trailing blanks and zero bytes
// dropped), numbers plain.
class CsvRow {
 public:
  CsvRow& text(const std::string& value) {
    // The length 2 is needed because a zero byte would otherwise end the literal and only blanks
    // would be trimmed. Leading blanks are kept.
    const size_t end = value.find_last_not_of(std::string(" \0", 2));
    const std::string cut = end == std::string::npos ? std::string() : value.substr(0, end + 1);
    std::string quoted = "\"";
    // Works on the trimmed text: a quote is doubled, so a"b is written as "a""b", and a zero byte
    // inside the text becomes a blank.
    for (char c : cut) quoted += c == '"' ? std::string("\"\"") : std::string(1, c == '\0' ? ' ' : c);
    return field(quoted + "\"");
  }
  CsvRow& date(const std::string& stored) { return text(IsoDate(stored)); }
  CsvRow& number(int64_t value) { return field(std::to_string(value)); }
  CsvRow& amount(const values::Decimal& value) { return field(PlainAmount(value)); }
  std::string line() const { return line_ + "\n"; }

 private:
  CsvRow& field(const std::string& value) {
    // The comma goes before each field but the first, so a line never ends in one. A flag, not an
    // empty line_, marks the first field, which stays right even for an empty value.
    if (!first_) line_ += ",";
    line_ += value;
    first_ = false;
    return *this;
  }
  std::string line_;
  bool first_ = true;
};

// Fields the programs do not use are named spare_*, in the order they lie
// in the record (see shopdata(1)).
const char* const kTicketHeader =
    "record,record_status,customer_code,ticket_number,customer_name,department,drop_in_stamp,operator_number,"
    "complete_stamp,spare_int_2,spare_stamp,spare_int_3,location,spare_text,amount_1,amount_2,amount_3,amount_4,"
    "pieces";

// The names must keep the order in which CustomerRow adds its values; nothing at run time compares
// the two.
const char* const kCustomerHeader =
    "record,cust_flag,customer_code,last_name,first_name,spare_text_1,spare_text_2,spare_text_3,spare_text_4,"
    "spare_text_5,spare_text_6,customer_type,spare_code_1,spare_code_2,spare_code_3,spare_code_4,spare_code_5,"
    "spare_code_6,spare_code_7,spare_code_8,spare_code_9,spare_code_10,spare_text_7,spare_date,last_payment_date,"
    "spare_flag,spare_amount_1,ytd_sales,ytd_pieces,ptd_sales,ptd_pieces,spare_amount_2,spare_amount_3,"
    "spare_amount_4,spare_amount_5,spare_amount_6,spare_amount_7,spare_amount_8,spare_amount_9,spare_amount_10,"
    "spare_amount_11";

// Adds values in the order of kTicketHeader. The ticket's item lines are not exported, only its
// amounts and piece count.
std::string TicketRow(const frame::TicketRecordVars& t, uint32_t r) {
  CsvRow row;
  row.number(r).number(t.record_status).text(t.customer_code).text(t.ticket_number).text(t.customer_name);
  row.number(t.department).date(t.drop_in_stamp).number(t.operator_number).date(t.complete_stamp);
  row.number(t.spare_int_2).date(t.spare_stamp).number(t.spare_int_3).text(t.location).text(t.spare_text);
  row.amount(t.amount_1).amount(t.amount_2).amount(t.amount_3).amount(t.amount_4).number(t.pieces);
  return row.line();
}

std::string CustomerRow(const frame::CustomerRecordVars& c, uint32_t r) {
  CsvRow row;
  row.number(r);
  for (const std::string* text :
       {&c.cust_flag, &c.customer_code, &c.last_name, &c.first_name, &c.cust_text_56, &c.cust_text_81,
        &c.cust_text_101, &c.cust_text_116, &c.cust_text_118, &c.cust_text_127, &c.customer_type,
        &c.cust_code_135, &c.cust_code_137, &c.cust_code_139, &c.cust_code_141, &c.cust_code_143,
        &c.cust_code_145, &c.cust_code_146, &c.cust_code_148, &c.cust_code_150, &c.cust_code_152,
        &c.cust_text_154}) {
    row.text(*text);
  }
  row.date(c.cust_date_169).date(c.last_payment_date).text(c.cust_flag_181);
  // Piece counts are decimals in this record, so they go through amount like the money values.
  for (const values::Decimal* amount : {&c.cust_amount_1, &c.ytd_sales, &c.ytd_pieces, &c.ptd_sales, &c.ptd_pieces}) {
    row.amount(*amount);
  }
  for (const values::Decimal& amount : c.cust_amounts_6_to_15) row.amount(amount);
  return row.line();
}

// Why record r cannot be exported whole; empty when it can.
std::string WhySkipped(ShopRecords& records, uint32_t r) {
  const auto length = static_cast<uint64_t>(records.recordLength());
  // Records count from 1, so r must not be 0. The length is 64 bits wide, which keeps the product
  // from wrapping at high record numbers. With length 256, record 3 starts at byte 512; a file of
  // 700 bytes holds 188 bytes of it and is reported as cut short, while one of 512 bytes ends
  // before it.
  const uint64_t start = (r - 1) * length;
  if (start >= records.size()) {
    return "beyond the end of the file (" + std::to_string(records.wholeRecords()) + " whole records)";
  }
  if (start + length > records.size()) {
    return "cut short: the file ends " + std::to_string(records.size() - start) + " bytes into its " +
           std::to_string(length);
  }
  // More than a test: this read fills the shared record that DumpRecords exports next.
  if (!records.read(r)) return "it cannot be read";
  return {};
}

}  // namespace

DumpResult DumpRecords(ShopTool& tool, const std::string& which) {
  Program& p = tool.program();
  const std::string error = tool.guarded([&] { app::LoadFileDirectory(p); });
  if (!error.empty()) throw ToolError{error};
  ShopRecords records(tool, which);
  const IssuedRecords issued = ReadIssuedRecords(tool, records.mapName());
  // A damaged map stops the whole dump, since without it live and deleted records cannot be told
  // apart.
  if (!issued.problems.empty()) throw ToolError{issued.problems.front() + " (shopdata reindex rebuilds the index)"};
  if (const std::string why = records.open(); !why.empty()) throw ToolError{why};
  DumpResult result;
  result.csv = std::string(records.tickets() ? kTicketHeader : kCustomerHeader) + "\n";
  for (uint32_t r = 1; r <= issued.highest; ++r) {
    // Records that are not live are passed over silently; only live ones that cannot be exported
    // are named in skipped.
    if (!issued.live[r]) continue;
    if (const std::string why = WhySkipped(records, r); !why.empty()) {
      result.skipped.push_back(records.dataName() + ": record " + std::to_string(r) + " skipped: " + why);
      continue;
    }
    result.csv += records.tickets() ? TicketRow(p.records.TicketRecord, r) : CustomerRow(p.records.CustomerRecord, r);
    ++result.exported;
  }
  return result;
}

}  // namespace shop::tools
