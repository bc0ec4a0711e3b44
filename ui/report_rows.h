#pragma once
// A report's rows beside its printer bytes: the columns named once, a row per
// detail line, then the totals. The CSV writer turns them into a file of
// SHOP_CSV (p.os.csv): UTF-8, a header line, cells quoted where they must be.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/context.h"
#include "values/decimal.h"

namespace shop::ui {

using RowCells = std::vector<std::string>;  // code page 437 text, as the records hold it

// Where a report hands its rows: first the column names, then each row.
using RowSink = std::function<void(const RowCells& cells)>;

// The first cell of the totals row.
inline constexpr const char* kTotalsLabel = "TOTAL";

// A row of the columns with the named cells filled, the others empty; a
// name that is not a column is an error of the report (std::logic_error).
RowCells RowOf(const RowCells& columns, const std::vector<std::pair<std::string, std::string>>& named);

// Hands cells, made up with empty ones to the columns' count, to rows;
// nothing without a sink.
void PutRow(const RowSink& rows, const RowCells& columns, RowCells cells);

// One CSV line with CR LF: cells in UTF-8, a cell with a comma, a quote or
// a line end in quotes (quotes doubled); blanks at both ends of a cell cut.
std::string CsvLine(const RowCells& cells);

// MMDDYY as YYYY-MM-DD (the year windowed); empty for no date (blank or zero).
std::string IsoDate(const std::string& mmddyy);

// An amount with a point and two decimals, a leading zero, "-" when negative:
// "0.50", "-12.00", "1234.56".
std::string AmountText(const values::Decimal& amount);

// The rows of one report, written as a job of p.os.csv by finish(); without
// a CSV device the rows are dropped.
class CsvReport {
 public:
  explicit CsvReport(UiContext& p) : p_(p) {}
  RowSink sink();
  // Writes the rows; false after showing the error with ShowErrorWaitEsc.
  bool finish();

 private:
  UiContext& p_;
  std::string text_;
};

}  // namespace shop::ui
