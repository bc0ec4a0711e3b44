// shopdata import: records from CSV in the columns of dump, appended to the
// ticket or customer file through the record modules, their keys loaded
// through the kit. Every row is checked before anything is written.
#include <map>
#include <optional>
#include <set>
#include <type_traits>

#include "app/customer_record.h"
#include "app/setup_files.h"
#include "app/ticket_record.h"
#include "frame/dates.h"
#include "frame/record_codec.h"
#include "platform/calendar.h"
#include "platform/text.h"
#include "storage/keyed_access.h"
#include "tools/shopdata/csv_columns.h"
#include "tools/shopdata/shop_records.h"
#include "tools/shopdata/shop_text.h"
#include "tools/shopdata/shop_tool.h"
#include "tools/shopdata/station_claims.h"
#include "values/bcd.h"
#include "values/decimal_text.h"

namespace shop::tools {
namespace {

constexpr size_t kProblemsShown = 20;
// Both the spacing of progress messages and the row count that must be exceeded before there are
// any.
constexpr size_t kProgressRows = 10000;

struct CsvRowCells {
  int line = 0;  // where the row starts
  std::vector<std::string> cells;
};

std::string At(int line, const std::string& column, const std::string& why) {
  return "line " + std::to_string(line) + (column.empty() ? "" : ", column " + column) + ": " + why;
}

// The rows of CSV text (RFC 4180: cells quoted or not, "" a quote inside
// quotes, CR LF or LF line ends); a problem stops the split.
std::vector<CsvRowCells> SplitCsv(const std::string& text, std::string& problem) {
  // On a problem the rows split so far are still returned, so the caller must look at problem
  // before using them.
  std::vector<CsvRowCells> rows;
  // The mark has to go, or it would become part of the first column's name and the header check
  // would not know that column.
  size_t i = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;  // a byte-order mark
  int line = 1;
  CsvRowCells row{line, {}};
  const auto end_of_line = [&](size_t at) { return at >= text.size() || text[at] == '\n' || text[at] == '\r'; };
  // The second condition serves a text that ends in a comma: "a," leaves i at the end with one
  // cell in the row, and one more pass adds the empty last cell.
  while (i < text.size() || !row.cells.empty()) {
    std::string cell;
    if (i < text.size() && text[i] == '"') {
      // Line breaks inside quotes move line on, so the opening line is kept for the message.
      const int opened = line;
      for (++i;; ++i) {
        if (i >= text.size()) {
          problem = At(opened, "", "a quote opened here is never closed");
          return rows;
        }
        if (text[i] == '\n') ++line;
        if (text[i] == '"') {
          // A doubled quote adds one quote and stays inside the cell; a single one ends it. The
          // cell "a ""b""" yields a "b".
          if (i + 1 < text.size() && text[i + 1] == '"') {
            cell += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        cell += text[i];
      }
      // After a closing quote only a comma, a line end or the end of the text may follow.
      if (i < text.size() && text[i] != ',' && !end_of_line(i)) {
        problem = At(line, "", "text after a closing quote");
        return rows;
      }
    } else {
      while (i < text.size() && text[i] != ',' && !end_of_line(i)) cell += text[i++];
      if (cell.find('"') != std::string::npos) {
        problem = At(line, "", "a quote inside a cell that does not start with one");
        return rows;
      }
    }
    row.cells.push_back(cell);
    // A comma keeps the row open, and the next pass reads its next cell.
    if (i < text.size() && text[i] == ',') {
      ++i;
      continue;
    }
    // CR LF is taken as one line end; a CR alone ends the row too.
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
    // A row whose only cell is empty counts as a blank line and is dropped, even when that cell
    // was written as a pair of quotes. Its line is still counted, so later messages name the right
    // place.
    const bool blank = row.cells.size() == 1 && row.cells[0].empty();
    if (!blank) rows.push_back(std::move(row));
    // The row may just have been moved from, so it gets a fresh value, which starts on the next
    // line.
    row = CsvRowCells{++line, {}};
    if (i >= text.size()) break;
  }
  return rows;
}

// A text too short for the range gives false, so callers need no length check of their own for the
// digits.
bool Digits(const std::string& text, size_t at, size_t count) {
  if (at + count > text.size()) return false;
  for (size_t k = at; k < at + count; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
  }
  return true;
}

// "YYYY-MM-DD" or, for a stamp, also "YYYY-MM-DD HH:MM", as stored: MMDDYY
// (and HHMM); nullopt when it is no such date inside the year window.
std::optional<std::string> StoredDate(const std::string& iso, bool stamp) {
  // "2024-02-29 15:30" is stored as "0229241530" and "2024-02-29" as "022924"; a stamp without a
  // time keeps the short form.
  const bool with_time = iso.size() == 16;
  // The length is tested first, which makes the fixed positions below valid. A text of 16
  // characters passes only for a stamp.
  if ((iso.size() != 10 && !(stamp && with_time)) || !Digits(iso, 0, 4) || iso[4] != '-' || !Digits(iso, 5, 2) ||
      iso[7] != '-' || !Digits(iso, 8, 2)) {
    return std::nullopt;
  }
  // The values are dereferenced untested because Digits has already found nothing but digits
  // there.
  const int year = *WholeNumberOf(iso.substr(0, 4)), month = *WholeNumberOf(iso.substr(5, 2)),
            day = *WholeNumberOf(iso.substr(8, 2));
  // Only two digits of the year are stored, so a year is accepted only if the window turns those
  // digits back into it: 2080 would be stored as 80 and read as 1980, so it is refused.
  if (year != frame::WindowedYear(year % 100) || month < 1 || month > 12 || day < 1 ||
      day > calendar::DaysInMonth(year, month)) {
    return std::nullopt;
  }
  std::string stored = iso.substr(5, 2) + iso.substr(8, 2) + iso.substr(2, 2);
  if (!with_time) return stored;
  if (iso[10] != ' ' || !Digits(iso, 11, 2) || iso[13] != ':' || !Digits(iso, 14, 2) ||
      *WholeNumberOf(iso.substr(11, 2)) > 23 || *WholeNumberOf(iso.substr(14, 2)) > 59) {
    return std::nullopt;
  }
  return stored + iso.substr(11, 2) + iso.substr(14, 2);
}

// Takes an optional leading minus, at least one digit and at most one point, in any place:
// "-0.46", ".5" and "5." pass, while "-", ".", "+5" and "1,000" do not.
bool AmountText(const std::string& text) {
  size_t i = text.rfind('-', 0) == 0 ? 1 : 0;
  size_t digits = 0, points = 0;
  for (; i < text.size(); ++i) {
    if (text[i] == '.') {
      ++points;
    } else if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
    } else {
      return false;
    }
  }
  return digits > 0 && points <= 1;
}

// Puts one cell into its field; the reason when it does not fit.
template <typename Vars>
std::string Fill(const CsvColumn<Vars>& column, const std::string& cell, Vars& record) {
  // An empty date, number or amount cell leaves the field as the blank record had it, so an empty
  // record_status stays 1 for a ticket. Text cells are stored even when empty. A cell that is
  // refused changes nothing in the record.
  const CellRef field = column.field(record);
  const std::string quoted = "\"" + cell + "\"";
  switch (column.kind) {
    case CellKind::Text: {
      std::string why;
      const std::optional<std::string> bytes = Cp437Of(cell, why);
      if (!bytes) return why;
      // The limit counts the converted bytes, one per character, not the UTF-8 ones: an accented
      // letter that takes two bytes in the CSV takes one in the field.
      if (bytes->size() > static_cast<size_t>(column.high)) {
        return quoted + " is " + std::to_string(bytes->size()) + " characters long; the field holds " +
               std::to_string(column.high);
      }
      *std::get<std::string*>(field) = *bytes;
      return {};
    }
    case CellKind::Date:
    case CellKind::Stamp: {
      if (cell.empty()) return {};
      const std::optional<std::string> stored = StoredDate(cell, column.kind == CellKind::Stamp);
      if (!stored) {
        return quoted + " is not a date " +
               std::string(column.kind == CellKind::Stamp ? "(YYYY-MM-DD or YYYY-MM-DD HH:MM" : "(YYYY-MM-DD") +
               ", the year from 1980 to 2079)";
      }
      *std::get<std::string*>(field) = *stored;
      return {};
    }
    case CellKind::Integer: {
      if (cell.empty()) return {};
      const std::optional<int> value = WholeNumberOf(cell);
      // The range test must come before the cast below, which would cut a number too large for the
      // field without notice.
      if (!value || *value < column.low || *value > column.high) {
        return quoted + " is not a whole number from " + std::to_string(column.low) + " to " +
               std::to_string(column.high);
      }
      std::visit([&](auto* n) {
        using Number = std::remove_pointer_t<decltype(n)>;
        // The constexpr test is needed because the visitor is also compiled for the string and
        // decimal pointers of CellRef.
        if constexpr (std::is_integral_v<Number>) *n = static_cast<Number>(*value);
      }, field);
      return {};
    }
    case CellKind::Amount: {
      if (cell.empty()) return {};
      if (!AmountText(cell)) return quoted + " is not an amount (like 12.75 or -0.46)";
      const values::Decimal value = values::NumericValue(cell);
      // Encoding to the stored form and decoding again shows whether the amount survives: 12345.67
      // has seven digits, comes back changed and is refused rather than rounded in the file.
      if (values::DecodeShortBcd(values::EncodeShortBcd(value)).value != value) {
        return quoted + " has more than the 6 significant digits the field holds";
      }
      *std::get<values::Decimal*>(field) = value;
      return {};
    }
  }
  return {};
}

// One record of the file to write, and the number it asks for (0: any).
template <typename Vars>
struct NewRecord {
  Vars vars;
  uint32_t number = 0;
  // Kept with the record because checkPlaces may sort the rows, after which their position no
  // longer tells their line.
  int line = 0;
};

// The checked rows of one file kind.
template <typename Vars>
class RowChecker {
 public:
  // The table is held by reference and must outlive the checker. The blank record supplies the
  // value of each field the header does not name.
  RowChecker(const std::vector<CsvColumn<Vars>>& columns, Vars blank) : columns_(columns), blank_(std::move(blank)) {}

  // The header's columns; problems named at line 1.
  void readHeader(const CsvRowCells& header, std::vector<std::string>& problems);
  // Means something only after readHeader has run.
  bool numbered() const { return record_cell_ >= 0; }
  // The record of a row, or the row's problems.
  std::optional<NewRecord<Vars>> readRow(const CsvRowCells& row, std::vector<std::string>& problems) const;

 private:
  const std::vector<CsvColumn<Vars>>& columns_;
  Vars blank_;
  // The position of the record column among the cells; -1 when the header has none.
  int record_cell_ = -1;
  std::vector<const CsvColumn<Vars>*> cells_;  // by cell; null for the record column
};

template <typename Vars>
void RowChecker<Vars>::readHeader(const CsvRowCells& header, std::vector<std::string>& problems) {
  std::set<std::string> seen;
  for (const std::string& raw : header.cells) {
    const std::string name = text::TrimBlanks(raw);
    // A repeated or unknown name is noted and the loop goes on, so one run reports the header's
    // problems together.
    if (!seen.insert(name).second) problems.push_back(At(header.line, name, "the column is named twice"));
    const CsvColumn<Vars>* found = nullptr;
    for (const CsvColumn<Vars>& column : columns_) {
      if (name == column.name) found = &column;
    }
    if (name == kRecordColumn) {
      // Taken before the push_back below, so the size is this cell's own position.
      record_cell_ = static_cast<int>(cells_.size());
    } else if (found == nullptr) {
      problems.push_back(At(header.line, "", "unknown column \"" + name + "\" (shopdata dump names the columns)"));
    }
    // One entry is added for each header cell, whatever it was, so that cell k of a row belongs to
    // entry k here.
    cells_.push_back(found);
  }
}

template <typename Vars>
std::optional<NewRecord<Vars>> RowChecker<Vars>::readRow(const CsvRowCells& row,
                                                         std::vector<std::string>& problems) const {
  // The loop below indexes the row by the header's positions, so the counts must agree first.
  if (row.cells.size() != cells_.size()) {
    problems.push_back(At(row.line, "", std::to_string(row.cells.size()) + " cells, but the header names " +
                                            std::to_string(cells_.size()) + " columns"));
    return std::nullopt;
  }
  NewRecord<Vars> record{blank_, 0, row.line};
  // The list may be shared with other rows, so growth since this point is what tells whether this
  // row failed. The loop does not stop at a bad cell and collects all of the row's problems.
  const size_t before = problems.size();
  for (size_t k = 0; k < cells_.size(); ++k) {
    if (static_cast<int>(k) == record_cell_) {
      const std::optional<int> n = WholeNumberOf(text::TrimBlanks(row.cells[k]));
      // Once the column is there, a row must name a number; 0 is refused because NewRecord uses it
      // for "any".
      if (!n || *n < 1 || *n > storage::kMaxRecordNumber) {
        problems.push_back(At(row.line, kRecordColumn, "\"" + row.cells[k] + "\" is not a record number from 1 to " +
                                                           std::to_string(storage::kMaxRecordNumber)));
      } else {
        record.number = static_cast<uint32_t>(*n);
      }
    } else if (cells_[k] != nullptr) {
      const std::string why = Fill(*cells_[k], row.cells[k], record.vars);
      if (!why.empty()) problems.push_back(At(row.line, cells_[k]->name, why));
    }
  }
  if (problems.size() != before) return std::nullopt;
  return record;
}

// What identifies a record among the others: the ticket number, the
// customer code.
std::string IdentityOf(const frame::TicketRecordVars& t) {
  // Blanks on either side are dropped before justifying, so "123" typed left or right in the field
  // is the same ticket.
  return frame::RightJustified(text::TrimBlanks(t.ticket_number), 6);
}
// Codes that differ only in case or outer blanks count as one customer.
std::string IdentityOf(const frame::CustomerRecordVars& c) { return text::UpperCase(text::TrimBlanks(c.customer_code)); }

frame::TicketRecordVars BlankTicket() {
  frame::TicketRecordVars t;
  t.record_status = 1;  // a live ticket, unless the file says otherwise
  return t;
}

// Carries out one import: run reads the issued record numbers and opens the file, checkAndWrite
// runs the checks, and write appends the rows. Records pass through the program's own record area,
// so place must fill it before keysOf builds keys from it or writeRecord stores it. checkUnique
// overwrites that area as it reads the shop's records, so nothing may be kept there across the
// checks.
class Importer {
 public:
  Importer(ShopTool& tool, ShopRecords& records, const std::function<void(const std::string&)>& progress)
      : tool_(tool), p_(tool.program()), records_(records), progress_(progress) {}

  template <typename Vars>
  std::string run(const std::vector<CsvColumn<Vars>>& columns, const Vars& blank, const std::vector<CsvRowCells>& rows,
                  const std::string& source);

 private:
  template <typename Vars>
  std::string checkAndWrite(const std::vector<CsvColumn<Vars>>& columns, const Vars& blank,
                            const std::vector<CsvRowCells>& rows, const std::string& source);
  template <typename Vars>
  void checkPlaces(std::vector<NewRecord<Vars>>& records, bool numbered, std::vector<std::string>& problems);
  template <typename Vars>
  void checkUnique(const std::vector<NewRecord<Vars>>& records, std::vector<std::string>& problems);
  std::string keysOf(bool blank);
  uint32_t load(const std::string& keys);
  void writeRecord(uint32_t r);
  template <typename Vars>
  void place(const Vars& vars);
  template <typename Vars>
  std::string write(const std::vector<NewRecord<Vars>>& records, bool numbered);
  void command(const std::function<void()>& step, const std::string& what);
  void tell(size_t done, size_t total) const;

  ShopTool& tool_;
  Program& p_;
  ShopRecords& records_;
  // A reference to the caller's function, which must outlive the importer.
  const std::function<void(const std::string&)>& progress_;
  // Filled once by run and not updated while rows are written; highest therefore stays the last
  // number from before the import.
  IssuedRecords issued_;
};

// Turns a failed index step into a ToolError, which ends the import and which run catches to close
// the file.
void Importer::command(const std::function<void()>& step, const std::string& what) {
  const std::string error = tool_.guarded(step);
  if (!error.empty()) throw ToolError{records_.indexName() + ": " + what + ": " + error};
}

// The first free number is the index's next: numbered rows follow the
// records the shop has, and need an index without free numbers.
template <typename Vars>
void Importer::checkPlaces(std::vector<NewRecord<Vars>>& records, bool numbered, std::vector<std::string>& problems) {
  const uint32_t free_numbers = static_cast<uint32_t>(issued_.free_stack.size());
  if (!numbered) {
    // Free numbers are used up before the file grows. With 100 as highest and 3 free, 10 rows
    // reach 107; with 2 rows the minimum keeps the result at 100 instead of 99.
    const uint64_t highest = uint64_t{issued_.highest} + records.size() - std::min<uint64_t>(free_numbers, records.size());
    if (highest > storage::kMaxRecordNumber) {
      problems.push_back(std::to_string(records.size()) + " rows do not fit: the file holds at most " +
                         std::to_string(storage::kMaxRecordNumber) + " records and has " +
                         std::to_string(issued_.highest - free_numbers));
    }
    return;
  }
  if (free_numbers != 0 && !records.empty()) {
    problems.push_back(At(1, kRecordColumn, records_.indexName() + " has " + std::to_string(free_numbers) +
                                                " free record numbers: leave the record column out"));
    return;
  }
  std::map<uint32_t, int> lines;
  for (const NewRecord<Vars>& r : records) {
    // Numbers up to the highest issued are refused, since numbered rows can only be appended after
    // them.
    if (r.number <= issued_.highest) {
      problems.push_back(At(r.line, kRecordColumn, "record " + std::to_string(r.number) + " is in use: the shop's "
                                                   "records go to " + std::to_string(issued_.highest)));
    } else if (const auto [it, added] = lines.emplace(r.number, r.line); !added) {
      problems.push_back(At(r.line, kRecordColumn, "record " + std::to_string(r.number) + " is on line " +
                                                   std::to_string(it->second) + " too"));
    }
  }
  // write depends on this order: it steps upward through the numbers and takes the last one from
  // the final record.
  std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
}

template <typename Vars>
void Importer::checkUnique(const std::vector<NewRecord<Vars>>& records, std::vector<std::string>& problems) {
  const std::string what = records_.tickets() ? "ticket" : "customer";
  std::map<std::string, std::string> seen;  // identity -> where
  // The shop's live records go in first and the new rows are added to the same map, so a single
  // lookup finds a clash with either. A live record that cannot be read is left out of the
  // comparison.
  for (uint32_t r = 1; r <= issued_.highest; ++r) {
    if (!issued_.live[r] || !records_.read(r)) continue;
    if constexpr (std::is_same_v<Vars, frame::TicketRecordVars>) {
      seen.emplace(IdentityOf(p_.records.TicketRecord), "in the shop (record " + std::to_string(r) + ")");
    } else {
      seen.emplace(IdentityOf(p_.records.CustomerRecord), "in the shop (record " + std::to_string(r) + ")");
    }
  }
  const char* column = records_.tickets() ? "ticket_number" : "customer_code";
  for (const NewRecord<Vars>& r : records) {
    const std::string id = IdentityOf(r.vars);
    // Trimmed again because a ticket's identity is justified to six places, so a missing number
    // need not be an empty string.
    if (text::TrimBlanks(id).empty()) {
      problems.push_back(At(r.line, column, "a " + what + " needs one"));
      continue;
    }
    const auto [it, added] = seen.emplace(id, "on line " + std::to_string(r.line));
    if (!added) {
      problems.push_back(At(r.line, column, "duplicate " + what + " \"" + text::TrimBlanks(id) + "\": it is " + it->second +
                                                " too"));
    }
  }
}

std::string Importer::keysOf(bool blank) {
  // A record without data gets one blank for each key of the file, with a backslash between them:
  // for three keys, blank, backslash, blank, backslash, blank.
  if (blank) {
    std::string keys = " ";
    for (int k = 1; k < records_.keyCount(); ++k) keys += "\\ ";
    return keys;
  }
  // These keys come from the record in the program's area, so place has to run first.
  return records_.tickets() ? app::TicketIndexKeys(p_) : app::CustomerIndexKeys(p_.records.CustomerRecord);
}

// The index picks the record number itself and leaves it in IndexRecordNumber. The caller must
// write the data under the number returned here, or key and record would not belong together.
uint32_t Importer::load(const std::string& keys) {
  const int16_t n = records_.tickets() ? p_.records.TicketFileNumber : p_.records.CustomerFileNumber;
  command([&] { storage::IndexKeyCommand(p_, "B", n, keys); }, "cannot load the keys " + keys);
  return static_cast<uint32_t>(p_.index.IndexRecordNumber);
}

// Writes whatever place last put in the program's record area, under the number that load gave.
void Importer::writeRecord(uint32_t r) {
  const auto n = static_cast<int16_t>(r);
  const platform::Status s = records_.tickets() ? app::WriteTicket(p_, n) : app::WriteCustomer(p_, n);
  if (!s.ok()) throw ToolError{records_.dataName() + ": record " + std::to_string(r) + ": " + s.message()};
}

template <typename Vars>
void Importer::place(const Vars& vars) {
  // Decided at compile time, since a ticket cannot be assigned to the customer record or the other
  // way round.
  if constexpr (std::is_same_v<Vars, frame::TicketRecordVars>) {
    p_.records.TicketRecord = vars;
    p_.records.TicketRecord.items[0].item_pieces = vars.pieces;  // pieces are the item lines' sum
  } else {
    p_.records.CustomerRecord = vars;
  }
}

void Importer::tell(size_t done, size_t total) const {
  // With 25000 rows this reports at 10000, 20000 and 25000; with 10000 rows or fewer it stays
  // silent.
  if (total > kProgressRows && (done % kProgressRows == 0 || done == total)) {
    progress_(records_.dataName() + ": " + std::to_string(done) + " of " + std::to_string(total) + " records written");
  }
}

// Numbered rows fill the numbers up to the last one asked for; the numbers
// between them are loaded blank and freed again.
template <typename Vars>
std::string Importer::write(const std::vector<NewRecord<Vars>>& records, bool numbered) {
  const int16_t n = records_.tickets() ? p_.records.TicketFileNumber : p_.records.CustomerFileNumber;
  command([&] { p_.index.IndexCommandText = "Y\\0"; storage::ExecuteIndexCommand(p_); }, "lock mode 0");
  std::vector<uint32_t> gaps;
  size_t next = 0;
  // Relies on checkPlaces having sorted the numbered rows. With no rows it is 0, so the loop below
  // does not run.
  const uint32_t last = numbered && !records.empty() ? records.back().number : 0;
  // Each number is loaded in turn because the index only hands out its next one. With 10 as
  // highest and rows asking for 12 and 14, the loop runs from 11 to 14 and 11 and 13 become gaps.
  // It ends at the last row's number, so next never runs past the records.
  for (uint32_t r = issued_.highest + 1; numbered && r <= last; ++r) {
    const bool gap = records[next].number != r;
    // A gap gets a plain empty record, not the one from BlankTicket, which is marked live.
    place(gap ? Vars{} : records[next].vars);
    if (gap) gaps.push_back(r);
    // The index must agree on the number before the data is written; otherwise the record would
    // land under a number that its keys do not point to.
    if (load(keysOf(gap)) != r) throw ToolError{records_.indexName() + ": record " + std::to_string(r) + " was not the next number"};
    writeRecord(r);
    // Only a real row moves next on, so gaps are not counted as progress.
    if (!gap) tell(++next, records.size());
  }
  // Without a record column the rows go in file order, each under the number the index returns.
  for (size_t k = 0; !numbered && k < records.size(); ++k) {
    place(records[k].vars);
    writeRecord(load(keysOf(false)));
    tell(k + 1, records.size());
  }
  command([&] { storage::IndexFileCommand(p_, "W", n); }, "cannot write the header");
  // Gaps are freed only after all the rows are loaded. A number freed earlier would be the next
  // one handed out, and the following row would get it instead of its own.
  for (uint32_t r : gaps) {
    place(Vars{});
    // The blank keys are the same for all gaps, so the record number has to say which one is
    // meant.
    p_.index.IndexRecordNumber = static_cast<int16_t>(r);
    command([&] { storage::IndexKeyCommand(p_, "D", n, keysOf(true)); }, "cannot free record " + std::to_string(r));
  }
  std::string summary = std::to_string(records.size()) + " records imported";
  // checkAndWrite splits the summary at this semicolon, so the text before it must not contain
  // one.
  if (!gaps.empty()) summary += "; " + std::to_string(gaps.size()) + " record numbers between them left free";
  return summary;
}

template <typename Vars>
std::string Importer::run(const std::vector<CsvColumn<Vars>>& columns, const Vars& blank,
                          const std::vector<CsvRowCells>& rows, const std::string& source) {
  // The checks and the writing both rest on these numbers, so they are read first, and an index
  // with problems ends the import before the record file is opened.
  issued_ = ReadIssuedRecords(tool_, records_.mapName());
  if (!issued_.problems.empty()) throw ToolError{issued_.problems.front() + " (shopdata check tells more)"};
  std::string error;
  if (!OpenRecordFile(tool_, records_.logical(), error)) throw ToolError{error};
  try {
    const std::string summary = checkAndWrite(columns, blank, rows, source);
    CloseRecordFile(tool_, records_.logical());
    return summary;
  } catch (const ToolError&) {
    // The file is closed here as well as after success; the error then goes on to the caller
    // unchanged.
    CloseRecordFile(tool_, records_.logical());
    throw;
  }
}

template <typename Vars>
std::string Importer::checkAndWrite(const std::vector<CsvColumn<Vars>>& columns, const Vars& blank,
                                    const std::vector<CsvRowCells>& rows, const std::string& source) {
  RowChecker<Vars> checker(columns, blank);
  std::vector<std::string> problems;
  if (rows.empty()) throw ToolError{source + ": no header line"};
  checker.readHeader(rows.front(), problems);
  std::vector<NewRecord<Vars>> records;
  // Reading stops after the first row with problems, since the condition looks at the list before
  // each row. A header problem keeps it from reading rows at all.
  for (size_t k = 1; problems.empty() && k < rows.size(); ++k) {
    if (auto record = checker.readRow(rows[k], problems)) records.push_back(std::move(*record));
  }
  // Each check runs only if those before it found nothing, which spares checkUnique its pass over
  // the shop's records when the import has already failed.
  if (problems.empty()) checkPlaces(records, checker.numbered(), problems);
  if (problems.empty()) checkUnique(records, problems);
  if (!problems.empty()) {
    std::string text;
    // Shows the first 20 problems and counts the rest. Nothing has been written at this point,
    // which is what the closing line tells the user.
    for (size_t k = 0; k < std::min(problems.size(), kProblemsShown); ++k) text += source + ": " + problems[k] + "\n";
    if (problems.size() > kProblemsShown) text += "... and " + std::to_string(problems.size() - kProblemsShown) + " more\n";
    throw ToolError{text + source + ": nothing imported"};
  }
  const std::string written = write(records, checker.numbered());
  // Puts the source before the note on free numbers: "5 records imported; 2 record numbers..."
  // becomes "5 records imported from" the source, then "; 2 record numbers...". Without a
  // semicolon find returns npos, and the minimum makes the second part empty where substr would
  // otherwise throw.
  return records_.dataName() + ": " + written.substr(0, written.find(';')) + " from " + source +
         written.substr(std::min(written.find(';'), written.size()));
}

}  // namespace

std::string ImportRecords(ShopTool& tool, const std::string& which, const std::string& source, const std::string& csv,
                          const std::function<void(const std::string&)>& progress) {
  Program& p = tool.program();
  // Checked before loading, so that a wrong directory is reported as holding no shop.
  if (!tool.files().exists(frame::kFileDirectoryFile)) {
    throw ToolError{tool.dir() + " holds no shop: " + frame::kFileDirectoryFile + " is missing"};
  }
  const std::string error = tool.guarded([&] { app::LoadFileDirectory(p); });
  if (!error.empty()) throw ToolError{error};
  std::string problem;
  // The CSV is split before any station or file is claimed, so a malformed text fails without
  // reaching that step.
  const std::vector<CsvRowCells> rows = SplitCsv(csv, problem);
  if (!problem.empty()) throw ToolError{source + ": " + problem + "\n" + source + ": nothing imported"};
  tool.joinStations();
  // Declared before the records and the importer, so it is destroyed after them.
  StationClaims claims(tool, "import");
  claims.takeStations();
  ShopRecords records(tool, which);
  // The files are claimed before run reads the issued numbers, as the whole import is planned from
  // that one reading.
  claims.takeFiles({records.dataName(), records.indexName(), records.mapName()});
  Importer importer(tool, records, progress);
  if (records.tickets()) return importer.run(TicketColumns(), BlankTicket(), rows, source);
  return importer.run(CustomerColumns(), frame::CustomerRecordVars{}, rows, source);
}

}  // namespace shop::tools
