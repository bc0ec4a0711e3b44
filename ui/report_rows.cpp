/*
 * Turns report rows of code page 437 cells into CSV text and sends that text to the CSV device as
 * one job. A report fits its cells to the columns with RowOf or PutRow and passes each row to the
 * sink, which appends a finished line to the report's text. finish() then writes the whole text at
 * once, so rows have to be put before it is called.
 */
#include "ui/report_rows.h"

#include <algorithm>
#include <stdexcept>

#include "frame/dates.h"
#include "platform/cp437.h"
#include "platform/text.h"
#include "ui/printer.h"
#include "ui/screen.h"
#include "values/decimal_text.h"

namespace shop::ui {
namespace {

std::string Utf8Cell(const std::string& cell) {
  std::string out;
  for (char c : text::TrimBlanks(cell)) out += platform::Cp437ToUtf8(static_cast<uint8_t>(c));
  return out;
}

int TwoDigits(const std::string& text, size_t at) { return values::NumericValue(text.substr(at, 2)).toInt16(); }

}  // namespace

RowCells RowOf(const RowCells& columns, const std::vector<std::pair<std::string, std::string>>& named) {
  RowCells cells(columns.size());
  for (const auto& [name, value] : named) {
    const auto at = std::find(columns.begin(), columns.end(), name);
    if (at == columns.end()) throw std::logic_error("no report column " + name);
    // A name given twice keeps the later value.
    cells[static_cast<size_t>(at - columns.begin())] = value;
  }
  return cells;
}

void PutRow(const RowSink& rows, const RowCells& columns, RowCells cells) {
  if (!rows) return;
  cells.resize(columns.size());
  rows(cells);
}

std::string CsvLine(const RowCells& cells) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += ',';
    const std::string cell = Utf8Cell(cells[i]);
    if (cell.find_first_of(",\"\r\n") == std::string::npos) {
      line += cell;
      continue;
    }
    line += '"';
    for (char c : cell) line += c == '"' ? std::string("\"\"") : std::string(1, c);
    line += '"';
  }
  return line + "\r\n";
}

std::string IsoDate(const std::string& mmddyy) {
  // The length test keeps the substr calls below inside the text.
  if (mmddyy.size() < 6 || !(values::NumericValue(mmddyy) > values::Decimal(0))) return "";
  return std::to_string(frame::WindowedYear(TwoDigits(mmddyy, 4))) + "-" + mmddyy.substr(0, 2) + "-" +
         mmddyy.substr(2, 2);
}

std::string AmountText(const values::Decimal& amount) {
  // Rounding comes first, so -0.004 is already an unsigned zero when the sign is read and gives
  // 0.00.
  const std::string text = text::TrimBlanks(values::DecimalText(amount.rounded(2)));
  const bool negative = !text.empty() && text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  const size_t point = digits.find('.');
  std::string whole = digits.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
  if (whole.empty()) whole = "0";
  // The text -.5 splits into an empty whole part and 5, and comes out as -0.50.
  fraction.resize(2, '0');
  return (negative ? "-" : "") + whole + "." + fraction;
}

RowSink CsvReport::sink() {
  if (p_.os.csv == nullptr) return {};  // no CSV device: the rows are not kept
  // The sink holds a pointer to this report, so it must not be called once the report is gone.
  return [this](const RowCells& cells) { text_ += CsvLine(cells); };
}

bool CsvReport::finish() {
  platform::Printer* csv = p_.os.csv;
  if (!csv || text_.empty()) return true;
  csv->nameJob(PrintJobOf(p_));
  platform::Status s = csv->open();
  if (s.ok()) {
    s = csv->write(text_);
    // The device is closed after a failed write too, and the write's status then wins over that of
    // the close.
    platform::Status closed = csv->close();
    if (s.ok()) s = closed;
  }
  text_.clear();
  if (s.ok()) return true;
  ShowErrorWaitEsc(p_, s.message());
  return false;
}

}  // namespace shop::ui
