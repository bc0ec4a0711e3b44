/*
 * Loads key tables from a text file into p.ui.KeyTables and finds the name of a key text in them
 * by binary search. ReadKeyTables parses through the Take helpers, which throw Damaged on bad
 * input, and stores the set only once it is fully read and sorted. Sorting, dropping duplicates
 * and searching all compare through ComparisonForm; if one of them used another form, the search
 * could miss entries. LookupKeyName walks KeyTableMask and calls SearchKeyTable for the tables it
 * switches on, so the tables must be loaded before a lookup.
 */
#include "ui/key_tables.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/seqtext.h"
#include "ui/screen.h"
#include "ui/video.h"
#include "values/justify.h"

namespace shop::ui {
namespace {

// A key text in its comparison form: right-justified in three characters.
std::string ComparisonForm(const std::string& key) {
  int16_t mode = 1, width = 3, number = 0;
  std::string text = key;
  values::RightJustify(mode, width, number, text);
  return text;
}

constexpr int kLargestCount = 32767;  // counts are 16-bit

// Clears the screen, shows the message and ends the program.
[[noreturn]] void EndWithFileMessage(UiContext& p, const std::string& message) {
  ClearToEnd(p, 1, 1);
  PrintAt(p, 10, 10, message);
  throw ProgramExit{1};
}

// A count field: decimal digits with blanks around them, 0 to 32767.
std::optional<int> ParseCount(const std::string& field) {
  const auto first = field.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const auto last = field.find_last_not_of(' ');
  long value = 0;
  for (size_t i = first; i <= last; ++i) {
    // Blanks are skipped only at the ends, so "1 2" is refused, as are a sign and a decimal point.
    if (field[i] < '0' || field[i] > '9') return std::nullopt;
    value = value * 10 + (field[i] - '0');
    // Testing after each digit keeps value small however long the field is: "32768" passes 3276,
    // reaches 32768 and is refused.
    if (value > kLargestCount) return std::nullopt;
  }
  return static_cast<int>(value);
}

// Why a key table file cannot be used.
struct Damaged {
  std::string what;
};

std::string TakeField(platform::SeqTextReader& in, const std::string& what) {
  std::string field;
  if (in.take(&field).ok()) return field;
  // A failed take with the reader's status still ok means the fields ran out, which is reported as
  // missing; otherwise the read itself failed.
  if (!in.status().ok()) throw Damaged{"unreadable"};
  throw Damaged{what + " missing"};
}

int TakeCount(platform::SeqTextReader& in, const std::string& what) {
  const std::string field = TakeField(in, what);
  const auto count = ParseCount(field);
  if (!count) throw Damaged{"bad " + what + " \"" + field.substr(0, 12) + "\""};
  return *count;
}

// The count of tables, each table's entry count, then the entries.
KeyTableSet ReadTables(platform::SeqTextReader& in) {
  KeyTableSet out;
  const int tables = TakeCount(in, "table count");
  std::vector<int> sizes;
  // All the counts stand before the first entry in the file, so they must be taken in a loop of
  // their own.
  for (int t = 1; t <= tables; ++t) sizes.push_back(TakeCount(in, "entry count " + std::to_string(t)));
  out.count = static_cast<int16_t>(tables);
  // A table with a count of 0 still gets its empty vector, so table t stays at index t - 1.
  out.tables.resize(sizes.size());
  for (size_t t = 0; t < sizes.size(); ++t)
    for (int e = 0; e < sizes[t]; ++e) {
      const std::string where = "table " + std::to_string(t + 1) + " entry " + std::to_string(e + 1);
      KeyTableEntry entry;
      entry.key_text = TakeField(in, where);
      entry.key_name = TakeField(in, where);
      out.tables[t].push_back(std::move(entry));
    }
  return out;
}

// Puts each table in search order; of two entries with one key text the
// first in the file stays.
void SortTable(std::vector<KeyTableEntry>& entries) {
  auto key_of = [](const KeyTableEntry& e) { return ComparisonForm(e.key_text); };
  // The stable sort keeps equal keys in file order and brings them together; unique then keeps the
  // first of each run. It compares neighbours only, so it must come after the sort.
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const KeyTableEntry& a, const KeyTableEntry& b) { return key_of(a) < key_of(b); });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [&](const KeyTableEntry& a, const KeyTableEntry& b) { return key_of(a) == key_of(b); }),
                entries.end());
}

[[noreturn]] void EndWithMessage(UiContext& p, const std::string& message) {
  p.os.console->writeConsole(message);
  throw ProgramExit{1};
}

}  // namespace

void ReadKeyTables(UiContext& p, const std::string& file) {
  std::unique_ptr<platform::File> handle;
  // EndWithFileMessage does not return, so below this point the handle is open.
  if (!p.os.files->open(file, platform::OpenMode::Read, &handle).ok())
    EndWithFileMessage(p, "File " + file + " Not Found");
  platform::SeqTextReader in(*handle);
  KeyTableSet tables;
  try {
    tables = ReadTables(in);
  } catch (const Damaged& damaged) {
    EndWithFileMessage(p, "File " + file + " Is Damaged: " + damaged.what);
  }
  // The reader works on this handle, so it must not be used after this.
  handle.reset();
  for (auto& entries : tables.tables) SortTable(entries);
  p.ui.KeyTables = std::move(tables);
}

void LookupKeyName(UiContext& p, const std::string& key, std::string& name, int16_t& found) {
  const std::string& mask = p.ui.KeyTableMask;
  // The caller must pass found as 0: with any other value the loop does not run and name stays as
  // it was.
  for (size_t i = 0; i < mask.size() && !found; ++i) {
    // The position chooses the table and the digit's value is not used: "10005" searches table 1,
    // then table 5.
    if (mask[i] == '0') continue;
    // SearchKeyTable empties the name it is given, so a separate string keeps the caller's name
    // intact on a miss.
    std::string hit;
    SearchKeyTable(p, key, hit, static_cast<int16_t>(i + 1), found);
    if (found) name = hit;
  }
}

void SearchKeyTable(UiContext& p, const std::string& key, std::string& name, int16_t table, int16_t& found) {
  const KeyTableSet& set = p.ui.KeyTables;
  if (table < 1 || table > set.count || static_cast<size_t>(table) > set.tables.size())
    EndWithMessage(p, kUndefinedTableMessage);
  const std::string wanted = ComparisonForm(key);
  name.clear();
  const auto& entries = set.tables[static_cast<size_t>(table - 1)];
  // An empty table gives hi = -1 and the loop is skipped; the indexes are signed so that hi can
  // fall below 0.
  int lo = 0, hi = static_cast<int>(entries.size()) - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const auto& entry = entries[static_cast<size_t>(mid)];
    const std::string here = ComparisonForm(entry.key_text);
    if (wanted == here) {
      name = entry.key_name;
      found = kTrue;
      return;
    }
    if (wanted < here)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
}

}  // namespace shop::ui
