// shopdata dump: the live records of the ticket or customer file as CSV, for
// a spreadsheet: a header of field names, texts quoted, dates as ISO dates,
// amounts as plain decimals. A record the file does not wholly hold is
// skipped and named, never exported as if it were good.
#include <cctype>
#include <type_traits>

#include "app/customer_record.h"
#include "app/setup_files.h"
#include "app/ticket_record.h"
#include "frame/dates.h"
#include "platform/calendar.h"
#include "platform/text.h"
#include "storage/keyed_access.h"
#include "tools/shopdata/csv_columns.h"
#include "tools/shopdata/shop_records.h"
#include "tools/shopdata/shop_text.h"
#include "tools/shopdata/shop_tool.h"
#include "values/decimal_text.h"

namespace shop::tools {
namespace {

// An empty text passes, so IsoDate checks the length as well. The loop variable is unsigned
// because isdigit is undefined for negative values, which letters above 127 would be where char is
// signed.
bool AllDigits(const std::string& text) {
  for (unsigned char c : text) {
    if (!std::isdigit(c)) return false;
  }
  return true;
}

// Needs two digits at this position and checks nothing itself; IsoDate calls it only after testing
// length and digits.
int TwoDigits(const std::string& text, size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

}  // namespace

// A text that is no real date comes back exactly as stored, so the dump shows what the record
// holds instead of losing it. With years windowed to 1980 to 2079, "0229241530" becomes
// "2024-02-29 15:30" and "022924" becomes "2024-02-29".
std::string IsoDate(const std::string& stored) {
  const std::string date = text::TrimBlanks(stored);
  // Blank or all zeros counts as no date and gives an empty cell, which import in turn leaves
  // unset.
  if (date.empty() || date.find_first_not_of('0') == std::string::npos) return {};
  const bool stamp = date.size() == 10;
  if ((date.size() != 6 && !stamp) || !AllDigits(date)) return stored;
  const int month = TwoDigits(date, 0), day = TwoDigits(date, 2), year = frame::WindowedYear(TwoDigits(date, 4));
  // The month is tested before DaysInMonth is called, so that call only gets months from 1 to 12.
  if (month < 1 || month > 12 || day < 1 || day > calendar::DaysInMonth(year, month)) return stored;
  if (stamp && (TwoDigits(date, 6) > 23 || TwoDigits(date, 8) > 59)) return stored;
  std::string iso = std::to_string(year) + "-" + date.substr(0, 2) + "-" + date.substr(2, 2);
  if (stamp) iso += " " + date.substr(6, 2) + ":" + date.substr(8, 2);
  return iso;
}

std::string PlainAmount(const values::Decimal& value) {
  std::string text = values::DecimalText(value);
  text = text.substr(text.find_first_not_of(' '));
  const size_t point = text.find('.');
  // A bare leading point gets a zero in front of it, after the sign if there is one: ".46" becomes
  // "0.46" and "-.46" becomes "-0.46".
  if (point == 0 || (point == 1 && text[0] == '-')) text.insert(point, "0");
  return text;
}

namespace {

// A zero byte inside a text becomes a blank, so its neighbours keep their places and the CSV holds
// no zero bytes from it.
std::string Quoted(char c) {
  if (c == '"') return "\"\"";
  return c == '\0' ? " " : Utf8Of(std::string(1, c));
}

// A CSV row: texts quoted (quotes doubled, trailing blanks and zero bytes
// dropped, code-page 437 letters as UTF-8), numbers plain.
class CsvRow {
 public:
  CsvRow& text(const std::string& value) {
    // The length 2 is needed: built from the bare literal, the set would end at its zero byte and
    // hold only the blank.
    const size_t end = value.find_last_not_of(std::string(" \0", 2));
    const std::string cut = end == std::string::npos ? std::string() : value.substr(0, end + 1);
    std::string quoted = "\"";
    for (char c : cut) quoted += Quoted(c);
    return field(quoted + "\"");
  }
  // Goes through text() because IsoDate may hand back the raw field, which can hold quotes or
  // commas.
  CsvRow& date(const std::string& stored) { return text(IsoDate(stored)); }
  CsvRow& number(int64_t value) { return field(std::to_string(value)); }
  CsvRow& amount(const values::Decimal& value) { return field(PlainAmount(value)); }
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

template <typename Vars>
std::string Header(const std::vector<CsvColumn<Vars>>& columns) {
  // The order here must match Row: the record number, then the table's columns. Names are written
  // unquoted, so a column name must hold no comma or quote.
  std::string line = kRecordColumn;
  for (const CsvColumn<Vars>& column : columns) line += std::string(",") + column.name;
  return line + "\n";
}

template <typename Vars>
std::string Row(const std::vector<CsvColumn<Vars>>& columns, const Vars& record, uint32_t r) {
  // The column lambdas take a non-const record, so they work on a copy.
  Vars fields = record;
  CsvRow row;
  row.number(r);
  for (const CsvColumn<Vars>& column : columns) {
    const CellRef cell = column.field(fields);
    if (column.kind == CellKind::Date || column.kind == CellKind::Stamp) {
      row.date(*std::get<std::string*>(cell));
    } else if (column.kind == CellKind::Text) {
      row.text(*std::get<std::string*>(cell));
    } else if (column.kind == CellKind::Integer) {
      // An Integer field may be 16 or 32 bits wide. The visitor is compiled for every pointer type
      // in CellRef, and the constexpr test keeps number() away from strings and decimals.
      std::visit([&](auto* n) {
        if constexpr (std::is_integral_v<std::remove_pointer_t<decltype(n)>>) row.number(*n);
      }, cell);
    } else {
      row.amount(*std::get<values::Decimal*>(cell));
    }
  }
  return row.line();
}

// Why record r cannot be exported whole; empty when it can.
std::string WhySkipped(ShopRecords& records, uint32_t r) {
  const auto length = static_cast<uint64_t>(records.recordLength());
  // Record numbers start at 1, so r must not be 0. With a length of 100, record 3 starts at byte
  // 200; a file of 250 bytes then ends 50 bytes into it. The 64-bit length keeps the product from
  // wrapping.
  const uint64_t start = (r - 1) * length;
  if (start >= records.size()) {
    return "beyond the end of the file (" + std::to_string(records.wholeRecords()) + " whole records)";
  }
  if (start + length > records.size()) {
    return "cut short: the file ends " + std::to_string(records.size() - start) + " bytes into its " +
           std::to_string(length);
  }
  // Besides testing the record, this read fills the one in the program's records that DumpRecords
  // exports next.
  if (!records.read(r)) return "it cannot be read";
  return {};
}

}  // namespace

DumpResult DumpRecords(ShopTool& tool, const std::string& which) {
  Program& p = tool.program();
  const std::string error = tool.guarded([&] { app::LoadFileDirectory(p); });
  if (!error.empty()) throw ToolError{error};
  ShopRecords records(tool, which);
  // The index decides which record numbers are live, so a problem in it ends the dump before a row
  // is written.
  const IssuedRecords issued = ReadIssuedRecords(tool, records.mapName());
  if (!issued.problems.empty()) throw ToolError{issued.problems.front() + " (shopdata reindex rebuilds the index)"};
  if (const std::string why = records.open(); !why.empty()) throw ToolError{why};
  DumpResult result;
  result.csv = records.tickets() ? Header(TicketColumns()) : Header(CustomerColumns());
  for (uint32_t r = 1; r <= issued.highest; ++r) {
    // Numbers that are not live are passed over silently; only live records that cannot be
    // exported are listed as skipped.
    if (!issued.live[r]) continue;
    if (const std::string why = WhySkipped(records, r); !why.empty()) {
      result.skipped.push_back(records.dataName() + ": record " + std::to_string(r) + " skipped: " + why);
      continue;
    }
    result.csv += records.tickets() ? Row(TicketColumns(), p.records.TicketRecord, r)
                                    : Row(CustomerColumns(), p.records.CustomerRecord, r);
    ++result.exported;
  }
  return result;
}

}  // namespace shop::tools
