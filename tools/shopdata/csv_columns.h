#pragma once
// The CSV columns of the ticket and customer records, shared by dump and
// import: each column's name, the kind of value it holds, its limits and the
// field of the record it stands for. The column "record" (the record
// number) comes first in a dump and is no field of the record.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "frame/record_state.h"
#include "values/decimal.h"

namespace shop::tools {

enum class CellKind {
  Text,     // up to `high` characters
  Date,     // MMDDYY stored, YYYY-MM-DD in CSV
  Stamp,    // MMDDYYHHMM (or MMDDYY) stored, YYYY-MM-DD HH:MM in CSV
  Integer,  // from `low` to `high`
  Amount,   // a 4-byte BCD amount: 6 significant digits
};

using CellRef = std::variant<std::string*, int16_t*, int32_t*, values::Decimal*>;

template <typename Vars>
struct CsvColumn {
  const char* name;
  CellKind kind;
  int low, high;
  CellRef (*field)(Vars&);
};

inline constexpr const char* kRecordColumn = "record";

const std::vector<CsvColumn<frame::TicketRecordVars>>& TicketColumns();
const std::vector<CsvColumn<frame::CustomerRecordVars>>& CustomerColumns();

}  // namespace shop::tools
