/*
 * Matches the names in the counts folder with the rows of the table there. A row and a file that
 * name each other make a kept count; whatever lacks a partner goes to damage or left_out with its
 * place. For a new count, a free name is chosen against both sources, and a separate call appends
 * the row. The row writer and the parser share one column order and neither quotes a field, so no
 * field may hold a comma.
 */
#include "programs/physcnt/count_history.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <set>

#include "platform/text.h"
#include "values/decimal_text.h"
#include "values/print_mask.h"

namespace shop::physcnt {
namespace {

constexpr size_t kColumns = 9;
constexpr const char* kKeptPrefix = "TPhyscal-";
constexpr const char* kKeptExtension = ".INV";

std::string TablePlace(size_t line) {
  return std::string(kCountsFolder) + "/" + kCountsTable + " line " + std::to_string(line);
}

// Gives at least one field even for an empty row, so callers may use back(); "a," gives two, the
// last one empty.
std::vector<std::string> SplitFields(const std::string& row) {
  std::vector<std::string> fields(1);
  for (char c : row) {
    if (c == ',')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The digit test is needed because from_chars accepts a leading minus sign; a number too large for
// int32_t comes back as an error. *out may be set although the answer is false: "-5" stores -5 and
// is refused.
bool ReadCount(const std::string& text, int32_t* out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return AllDigits(text) && error == std::errc() && end == text.data() + text.size();
}

// A point needs digits on both sides: "-37.50" and "37" pass, ".50", "5." and "1.2.3" do not.
bool IsAmount(std::string_view text) {
  if (!text.empty() && text[0] == '-') text.remove_prefix(1);
  const size_t point = text.find('.');
  if (point == std::string::npos) return AllDigits(text);
  return AllDigits(text.substr(0, point)) && AllDigits(text.substr(point + 1));
}

// dddd-dd-dd and dd:dd:dd: the forms a row is written in.
bool HasForm(const std::string& text, const std::string& form) {
  if (text.size() != form.size()) return false;
  for (size_t i = 0; i < form.size(); ++i) {
    if (form[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != form[i]) return false;
  }
  return true;
}

// The row's count, or why it cannot be one.
std::string ParseRow(const std::string& row, KeptCount* count) {
  // The first bad field ends the parse and may leave count half filled, so it is usable only when
  // the answer is empty. The forms test digits and separators, not ranges: "2027-99-99" passes.
  const std::vector<std::string> f = SplitFields(row);
  if (f.size() != kColumns)
    return "holds " + std::to_string(f.size()) + " fields, not " + std::to_string(kColumns);
  if (!HasForm(f[0], "dddd-dd-dd")) return "date \"" + f[0] + "\" is not YYYY-MM-DD";
  if (!HasForm(f[1], "dd:dd:dd")) return "time \"" + f[1] + "\" is not HH:MM:SS";
  const char* names[] = {"station", "lines", "counted", "missing"};
  int32_t* numbers[] = {&count->station, &count->lines, &count->counted, &count->missing};
  for (size_t i = 0; i < 4; ++i) {
    if (!ReadCount(f[2 + i], numbers[i])) return std::string(names[i]) + " \"" + f[2 + i] + "\" is not a number";
  }
  if (!IsAmount(f[6])) return "missing value \"" + f[6] + "\" is not an amount";
  if (!ReadCount(f[7], &count->not_on_file)) return "not on file \"" + f[7] + "\" is not a number";
  if (!IsKeptCountName(f[8])) return "file \"" + f[8] + "\" is not the name of a kept count";
  count->date = f[0];
  count->time = f[1];
  count->missing_value = values::NumericValue(f[6]);
  count->file = f[8];
  return {};
}

platform::Status ReadTable(platform::FileSystem& files, std::string* bytes) {
  std::unique_ptr<platform::File> file;
  bytes->clear();
  platform::Status s = files.openInFolder(kCountsFolder, kCountsTable, platform::OpenMode::Read, &file);
  if (!s.ok()) return s;
  std::vector<uint8_t> all;
  s = file->readAll(&all);
  bytes->assign(all.begin(), all.end());
  return s;
}

// The rows of the table with their line numbers, the header taken off;
// damage named.
std::vector<std::pair<size_t, std::string>> TableRows(const std::string& bytes, std::vector<std::string>& damage) {
  std::vector<std::pair<size_t, std::string>> rows;
  size_t line = 0;
  // Without a final line feed, end becomes the size and at one past it, which ends the loop after
  // the last row.
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string row = bytes.substr(at, end - at);
    if (!row.empty() && row.back() == '\r') row.pop_back();
    at = end + 1;
    if (++line == 1) {
      if (row != kCountsHeader) damage.push_back(TablePlace(1) + ": not the header \"" + kCountsHeader + "\"");
      continue;
    }
    // Empty lines are dropped only after being counted, so line numbers in messages still match
    // the file.
    if (!row.empty()) rows.emplace_back(line, row);
  }
  return rows;
}

// Both dates and times have passed HasForm, so their fixed width makes text order the same as time
// order.
bool Newer(const KeptCount& a, const KeptCount& b) {
  if (a.date != b.date) return a.date > b.date;
  if (a.time != b.time) return a.time > b.time;
  return a.file > b.file;
}

}  // namespace

bool IsKeptCountName(const std::string& name) {
  const std::string prefix = kKeptPrefix, extension = kKeptExtension;
  // 13 is the length of YYYYMMDD-HHMM, so the shortest name has 9 + 13 + 4 = 26 characters.
  // Testing the size first keeps the lengths computed below from wrapping round.
  if (name.size() < prefix.size() + 13 + extension.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
    return false;
  const std::string stamp = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
  if (!HasForm(stamp.substr(0, 13), "dddddddd-dddd")) return false;
  const std::string rest = stamp.substr(13);
  // "-2" and "-10" pass; "-" fails in AllDigits before rest[1] is looked at, and "-02" is refused
  // for its leading zero.
  return rest.empty() || (rest[0] == '-' && AllDigits(rest.substr(1)) && rest[1] != '0');
}

// The column order must stay that of kCountsHeader and ParseRow. The value is trimmed because
// IsAmount refuses blanks.
std::string KeptCountRow(const KeptCount& c) {
  const std::string value = text::TrimBlanks(values::FormatWithMask("##############.##", {c.missing_value}));
  return c.date + "," + c.time + "," + std::to_string(c.station) + "," + std::to_string(c.lines) + "," +
         std::to_string(c.counted) + "," + std::to_string(c.missing) + "," + value + "," +
         std::to_string(c.not_on_file) + "," + c.file;
}

KeptCounts ReadKeptCounts(platform::FileSystem& files) {
  KeptCounts kept;
  std::vector<std::string> names;
  const std::string folder = kCountsFolder;
  if (platform::Status s = files.listFolder(kCountsFolder, &names); !s.ok()) {
    kept.damage.push_back(s.message());
    return kept;
  }
  // Kept files that no row has claimed yet: each accepted row erases its name, and what remains
  // after the last row is damage.
  std::set<std::string> unrowed;
  for (const std::string& name : names) {
    if (name == kCountsTable) continue;
    if (IsKeptCountName(name))
      unrowed.insert(name);
    else
      kept.damage.push_back(folder + "/" + name + ": not a kept count");
  }
  std::string bytes;
  const platform::Status read = ReadTable(files, &bytes);
  // A table that does not exist is no damage in itself, but each kept file in the folder is then
  // reported as having no row.
  if (!read.ok() && read.err() != ENOENT) kept.damage.push_back(read.message());
  std::vector<std::pair<size_t, std::string>> rows;
  if (read.ok()) rows = TableRows(bytes, kept.damage);
  for (const auto& [line, row] : rows) {
    KeptCount count;
    if (const std::string why = ParseRow(row, &count); !why.empty()) {
      kept.damage.push_back(TablePlace(line) + ": " + why);
    } else if (std::find(names.begin(), names.end(), count.file) == names.end()) {
      kept.left_out.push_back(TablePlace(line) + ": " + count.file + " is not in " + folder + " (a keeping cut short)");
    } else if (!unrowed.erase(count.file)) {
      // The file is in the folder, so a failed erase means an earlier row took the name: the first
      // row wins.
      kept.damage.push_back(TablePlace(line) + ": " + count.file + " has a row before this one");
    } else {
      kept.counts.push_back(count);
    }
  }
  for (const std::string& name : unrowed) kept.damage.push_back(folder + "/" + name + ": no row in " + kCountsTable);
  std::sort(kept.counts.begin(), kept.counts.end(), Newer);
  return kept;
}

std::string FreeKeptCountName(platform::FileSystem& files, const std::string& dos_date, const std::string& dos_time) {
  std::vector<std::string> names;
  (void)files.listFolder(kCountsFolder, &names);
  std::set<std::string> taken(names.begin(), names.end());
  std::string bytes;
  std::vector<std::string> ignored;
  if (ReadTable(files, &bytes).ok()) {
    for (const auto& [line, row] : TableRows(bytes, ignored)) {
      const std::vector<std::string> f = SplitFields(row);
      // Damaged rows reserve their last field too. A row whose file never reached the folder keeps
      // its name taken, so a later file cannot be matched to that old row.
      taken.insert(f.back());
    }
  }
  // mm-dd-yyyy and hh:mm:ss
  const std::string stamp = std::string(kKeptPrefix) + dos_date.substr(6, 4) + dos_date.substr(0, 2) +
                            dos_date.substr(3, 2) + "-" + dos_time.substr(0, 2) + dos_time.substr(3, 2);
  // "01-01-2027" and "05:30:12" give TPhyscal-20270101-0530; if that name is taken, -2 is tried
  // next. The fixed positions need both texts at full width.
  std::string name = stamp + kKeptExtension;
  for (int n = 2; taken.count(name); ++n) name = stamp + "-" + std::to_string(n) + kKeptExtension;
  return name;
}

platform::Status AppendKeptCountRow(platform::FileSystem& files, const KeptCount& count) {
  std::unique_ptr<platform::File> file;
  platform::Status s = files.openInFolder(kCountsFolder, kCountsTable, platform::OpenMode::ReadWriteCreate, &file);
  uint64_t size = 0;
  if (s.ok()) s = file->size(&size);
  char last = '\n';
  size_t got = 0;
  // The last byte tells whether the table ends in a whole line. After a tail such as
  // "2027-01-01,05:3" a line feed goes first, so the new row stays readable and only the cut one
  // is damaged.
  if (s.ok() && size > 0) s = file->read(size - 1, &last, 1, &got);
  if (!s.ok()) return s;
  std::string bytes = size == 0 ? std::string(kCountsHeader) + "\n" : last != '\n' ? "\n" : "";
  bytes += KeptCountRow(count) + "\n";  // after a row cut short, on a line of its own
  s = file->write(size, bytes.data(), bytes.size());
  return s.ok() ? file->sync() : s;
}

}  // namespace shop::physcnt
