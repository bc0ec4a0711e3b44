// shopdata check: the set-up files through the programs' own readers, the
// index checker on every index, every live record's keys against the
// entries of its index, and the physical file's records. It only reads (the tool gives it a read-only file
// system) and walks each index with a kit of its own, so that no entry,
// however damaged, ends the check.
#include <filesystem>

#include "app/customer_record.h"
#include "app/key_tables.h"
#include "app/param_record.h"
#include "app/setup_files.h"
#include "app/startup.h"
#include "app/ticket_record.h"
#include "frame/file_params.h"
#include "frame/setup_parse.h"
#include "platform/text.h"
#include "programs/physcnt/count_history.h"
#include "programs/physcnt/physical_file.h"
#include "storage/index_check.h"
#include "storage/index_kit.h"
#include "storage/keyed_access.h"
#include "tools/shopdata/shop_records.h"
#include "tools/shopdata/shop_tool.h"
#include "ui/key_tables.h"

namespace shop::tools {
namespace {

// Gathers the faults of a shop as lines of text in one shared list, while summary lines collect in
// a separate string. CheckShop drives the work and reads the file directory first, because later
// steps take file names and record lengths from it. It goes on to the other set-up files, the
// customer and ticket files, the physical file and the kept counts. IndexedFileCheck compares in
// both directions: it works out the keys of the live records, walks the index marking the keys it
// meets, then reports those left unmarked. BackUpShop takes an empty list to mean that its copy is
// sound.
constexpr int kCheckSlot = 1;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Only an s is added, so the word, or the last word of a phrase such as "station record", must
// form its plural that way. Zero takes the plural too: "0 bytes".
std::string Plural(uint64_t n, const std::string& word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// One indexed file under check.
class IndexedFileCheck {
 public:
  IndexedFileCheck(ShopTool& tool, int16_t logical, std::vector<std::string>& problems)
      : tool_(tool), records_(tool, logical), kit_(tool.files(), nullptr), problems_(problems) {}

  // Runs the checks; the summary line for out.
  std::string run();

 private:
  // Puts the data file's name in front. Faults that belong to the index or map file are pushed to
  // problems_ directly, under that file's own name.
  void problem(const std::string& text) { problems_.push_back(records_.dataName() + ": " + text); }
  bool filesPresent();
  // A kit command on the check's slot; its number result, or -1 after an error.
  int numberOf(char letter);
  void checkFileLength();
  void readRecordKeys();
  void walkKeyNumber(int k);
  void reportUnindexed();
  std::string describe(uint32_t r) const;
  // The slot goes last, after any argument of the command: "F\2", for key number 2, becomes
  // "F\2\1".
  std::string slotCommand(const std::string& command) const { return command + "\\" + std::to_string(kCheckSlot); }

  ShopTool& tool_;
  ShopRecords records_;
  storage::IndexKit kit_;
  // The caller's list, shared with the other checks, so it may already hold faults when run()
  // starts.
  std::vector<std::string>& problems_;
  // Filled by run() before any record is looked at. The vector live is indexed by record number,
  // so code that takes a number from the index compares it with highest before using it as a
  // subscript.
  IssuedRecords issued_;
  // Element 0 is a filler, since records count from 1. The list of a record that is not live or
  // cannot be read stays empty, so no key of it is compared or reported as missing.
  std::vector<std::vector<std::string>> keys_;  // by record: its keys
  // Has the same shape as keys_, with key number k at position k - 1. walkKeyNumber sets the marks
  // and reportUnindexed reads them.
  std::vector<std::vector<bool>> seen_;         // by record: key k found
  std::vector<std::string> labels_;             // by record: ticket or code
};

bool IndexedFileCheck::filesPresent() {
  if (records_.indexName().empty()) {
    problem("the file directory gives it no index");
    return false;
  }
  // The loop goes on after a missing file, so that one run names all that are lost.
  bool present = true;
  for (const std::string& name : {records_.dataName(), records_.indexName(), records_.mapName()}) {
    if (tool_.files().exists(name)) continue;
    problems_.push_back(name + ": missing");
    present = false;
  }
  return present;
}

int IndexedFileCheck::numberOf(char letter) {
  const storage::KitResult& r = kit_.command(slotCommand(std::string(1, letter)));
  if (r.status != storage::kDone) {
    problems_.push_back(records_.indexName() + ": command " + letter + " gives status " + std::to_string(r.status));
    return -1;
  }
  // The kit returns a command's number in the same field that carries the record number of an
  // entry.
  return static_cast<int>(r.record);
}

std::string IndexedFileCheck::describe(uint32_t r) const {
  std::string text = "record " + std::to_string(r);
  // labels_ ends at the last record that is both issued and whole in the file, so the number is
  // tested against its size first.
  if (r < labels_.size() && !labels_[r].empty()) text += " (" + labels_[r] + ")";
  return text;
}

void IndexedFileCheck::checkFileLength() {
  const uint64_t size = records_.size();
  const auto length = static_cast<uint64_t>(records_.recordLength());
  const uint32_t whole = records_.wholeRecords();
  // Either too few whole records or a broken last one counts as cut short. With 256-byte records,
  // 1000 bytes are 3 whole records and 232 bytes over, a fault even when the index has issued only
  // 3. This test comes first, so a file with both a broken end and surplus records gets this
  // message alone.
  if (whole < issued_.highest || size % length != 0) {
    problem("the file is " + std::to_string(size) + " bytes, " + std::to_string(whole) + " whole records of " +
            std::to_string(length) + " bytes, but the index has issued " + std::to_string(issued_.highest) +
            ": the file is cut short");
  } else if (whole > issued_.highest) {
    problem("the file holds " + std::to_string(whole) + " records, but the index has issued only " +
            std::to_string(issued_.highest) + ": records " + std::to_string(issued_.highest + 1) + " to " +
            std::to_string(whole) + " are in no index (shopdata reindex takes them in)");
  }
}

void IndexedFileCheck::readRecordKeys() {
  // Stops at the smaller of the two counts: records past the file's end cannot be read, and those
  // past the highest issued number have no entry in live.
  const uint32_t last = std::min(records_.wholeRecords(), issued_.highest);
  keys_.assign(last + 1, {});
  labels_.assign(last + 1, {});
  for (uint32_t r = 1; r <= last; ++r) {
    if (!issued_.live[r]) continue;
    if (!records_.read(r)) {
      problem("record " + std::to_string(r) + " cannot be read");
      continue;
    }
    keys_[r] = records_.keys();
    labels_[r] = records_.label();
  }
  // Can be sized only now, because the number of marks for a record is the number of keys just
  // read for it.
  seen_.assign(last + 1, {});
  for (uint32_t r = 0; r <= last; ++r) seen_[r].assign(keys_[r].size(), false);
}

void IndexedFileCheck::walkKeyNumber(int k) {
  // The result is held by pointer and replaced after each N command. The step limit in the loop
  // below makes the walk end even if damaged links lead round in a circle.
  const storage::KitResult* entry = &kit_.command(slotCommand("F\\" + std::to_string(k)));
  // Every entry of one key number, at most once per record issued.
  for (uint32_t steps = 0; entry->status == storage::kDone && steps <= issued_.highest; ++steps) {
    const uint32_t r = entry->record;
    const std::string key = entry->keyText();
    const std::string named = "key " + std::to_string(k) + " entry " + Quoted(key) + " names record " + std::to_string(r);
    // The three tests run from the wildest number to the plausible one. Only a number that passes
    // the first two is live and may be looked up in keys_.
    if (r > storage::kMaxRecordNumber) {
      problems_.push_back(records_.indexName() + ": " + named + ", above the highest record number " +
                          std::to_string(storage::kMaxRecordNumber));
    } else if (r > issued_.highest || !issued_.live[r]) {
      problem(named + ", which is not in use");
    } else if (r < keys_.size() && static_cast<size_t>(k) <= keys_[r].size()) {
      // A live record beyond the end of a shortened file never gets here, as keys_ does not reach
      // it; checkFileLength has reported that file already. Key numbers count from 1 and the
      // vector from 0, hence k - 1.
      const std::string& expected = keys_[r][static_cast<size_t>(k - 1)];
      if (key != expected) {
        problem(describe(r) + ": key " + std::to_string(k) + " is " + Quoted(key) + " in the index but " +
                Quoted(expected) + " in the record");
      }
      // Marked even when the text differs, since the mismatch is already reported and the same key
      // would otherwise be listed again as not in the index.
      seen_[r][static_cast<size_t>(k - 1)] = true;
    }
    entry = &kit_.command(slotCommand("N"));
  }
  // Running past the last entry, or finding no entries at all, is a normal end of the walk; an
  // empty index is therefore no fault.
  const int status = entry->status;
  if (status != storage::kDone && status != storage::kAboveLast && status != storage::kNoRecords) {
    problems_.push_back(records_.indexName() + ": walking key " + std::to_string(k) + " stops with status " +
                        std::to_string(status));
  }
}

void IndexedFileCheck::reportUnindexed() {
  for (uint32_t r = 1; r < keys_.size(); ++r) {
    for (size_t k = 0; k < seen_[r].size(); ++k) {
      if (!seen_[r][k]) {
        problem(describe(r) + ": key " + std::to_string(k + 1) + " " + Quoted(keys_[r][k]) + " is not in the index");
      }
    }
  }
}

std::string IndexedFileCheck::run() {
  // Remembers how long the shared list was, so that the word "sound" or "faulty" at the end
  // depends on this file's faults alone.
  const size_t before = problems_.size();
  const std::string& index_name = records_.indexName();
  // An empty summary tells CheckShop to print no line for a file that has no index name; the
  // problem itself has been recorded.
  if (!filesPresent()) return index_name.empty() ? std::string() : index_name + ": missing files";
  for (const std::string& text : storage::CheckIndex(tool_.files(), index_name)) {
    problems_.push_back(index_name + ": " + text);
  }
  // The records are checked against what the kit finds even in a damaged
  // index, as long as its header can be read.
  issued_ = ReadIssuedRecords(tool_, records_.mapName());
  // Without a usable list of issued records nothing can say which records are live, so the
  // comparison of records and keys is given up here.
  if (!issued_.problems.empty()) {
    for (const std::string& text : issued_.problems) problems_.push_back(text);
    return index_name + ": damaged";
  }
  if (const std::string error = records_.open(); !error.empty()) {
    problems_.push_back(error);
    return index_name + ": its data file cannot be read";
  }
  const storage::KitResult& opened = kit_.command("O\\" + index_name + "\\" + std::to_string(kCheckSlot));
  if (opened.status != storage::kDone) {
    problems_.push_back(index_name + ": cannot be opened (status " + std::to_string(opened.status) + ")");
    return index_name + ": cannot be opened";
  }
  const int key_count = numberOf('H');
  // A count of -1 means the command failed and numberOf has recorded it, so it is not reported a
  // second time as a mismatch.
  if (key_count >= 0 && key_count != records_.keyCount()) {
    problem("the index has " + std::to_string(key_count) + " key numbers, the record module " +
            std::to_string(records_.keyCount()));
  }
  checkFileLength();
  readRecordKeys();
  // Must come after readRecordKeys, which supplies the expected keys, and before reportUnindexed,
  // which reads the marks made here.
  for (int k = 1; k <= key_count; ++k) walkKeyNumber(k);
  reportUnindexed();
  size_t live = 0;
  for (bool l : issued_.live) live += l ? 1 : 0;
  return index_name + ": " + std::to_string(live) + " records" + (problems_.size() == before ? ", sound" : ", faulty");
}

// Runs one set-up reader; what it shows when it ends the program is a problem.
void CheckSetUpFile(ShopTool& tool, const std::string& name, const std::function<void()>& read,
                    std::vector<std::string>& problems) {
  // An empty name skips the test for a missing file and leaves the matter to the reader.
  if (!name.empty() && !tool.files().exists(name)) {
    problems.push_back(name + ": missing");
    return;
  }
  try {
    tool.guarded(read);
  } catch (const ToolError& e) {
    problems.push_back(name + ": " + e.message);
  }
}

// The size of a file, or nothing when it cannot be opened.
std::optional<uint64_t> FileSize(ShopTool& tool, const std::string& name) {
  std::unique_ptr<platform::File> file;
  uint64_t size = 0;
  if (!tool.files().open(name, platform::OpenMode::Read, &file).ok() || !file->size(&size).ok()) return std::nullopt;
  return size;
}

// The station file holds a header record and one record per station.
void CheckStationFileLength(ShopTool& tool, std::vector<std::string>& problems) {
  // Uses the count held in ShopConfig, which is why CheckShop calls this after the station file's
  // reader. If the count is no whole number or the size cannot be had, there is nothing to
  // compare.
  const auto stations = frame::WholeNumberField(tool.program().shop.ShopConfig[frame::kStationCount]);
  const std::optional<uint64_t> size = FileSize(tool, frame::kStationFile);
  if (!stations || !size) return;
  // The header takes one record of its own, so 3 stations need 4 records. A longer file is
  // accepted.
  const uint64_t needed = static_cast<uint64_t>(*stations + 1) * frame::kStationRecordLength;
  if (*size < needed) {
    problems.push_back(std::string(frame::kStationFile) + ": " + std::to_string(*size) + " bytes, but the header and " +
                       Plural(static_cast<uint64_t>(*stations), "station record") + " need " + std::to_string(needed) +
                       ": the file is cut short");
  }
}

// The parameter file holds one record per department.
void CheckParameterFile(ShopTool& tool, std::vector<std::string>& problems) {
  Program& p = tool.program();
  frame::FileParams(p, app::kParamLogicalFile);
  const std::string name = p.files.DataFileName;
  if (name.empty() || p.files.RecordLength < 1) {
    problems.push_back(std::string(frame::kFileDirectoryFile) + ": entry " + std::to_string(app::kParamLogicalFile) +
                       " names no parameter file");
    return;
  }
  if (!tool.files().exists(name)) {
    problems.push_back(name + ": missing");
    return;
  }
  const std::optional<uint64_t> size = FileSize(tool, name);
  // Division drops a broken last record: 2000 bytes at 256 a record count as 7. A size that cannot
  // be had counts as 0 bytes.
  const uint64_t records = size.value_or(0) / static_cast<uint64_t>(p.files.RecordLength);
  if (records >= static_cast<uint64_t>(app::kDepartmentCount)) return;
  problems.push_back(name + ": " + (records == 0 ? std::string("empty") : "cut short") + ": it holds " +
                     std::to_string(records) + " of the " + std::to_string(app::kDepartmentCount) +
                     " department records");
}

// What is wrong with one record of the physical file; empty when nothing.
std::string PhysicalRecordFault(std::string_view bytes) {
  if (bytes.find_first_not_of('\0') == std::string_view::npos) return "empty (zero bytes)";
  const physcnt::PhysicalRecord record = physcnt::DecodePhysicalRecord(bytes);
  // Decoding and encoding again must give back the same bytes. This catches any departure from the
  // record form, such as wrong quotes or padding, without a second description of that form here.
  if (physcnt::EncodePhysicalRecord(record) != bytes) {
    std::string shown;
    // Bytes outside printable ASCII show as dots, so that damaged data cannot upset the terminal
    // or the problem line.
    for (char c : bytes.substr(0, 24)) shown += c >= ' ' && c <= '~' ? c : '.';
    return "not in the record form (\"location\",\"ticket\",\"d\", for a voided line ,\"V\", then blanks): " +
           Quoted(shown);
  }
  const std::string ticket = text::TrimBlanks(record.ticket);
  if (ticket.empty() || ticket.find_first_not_of("0123456789") != std::string::npos)
    return "ticket " + Quoted(record.ticket) + " is not a number";
  if (record.department.size() != 1 || record.department[0] < '0' || record.department[0] > '9')
    return "department code " + Quoted(record.department) + " is not a digit";
  return {};
}

// A physical file's bytes, shown as name: whole 128-byte records in the
// record form, and no bytes after the last. A run of records with the same
// fault is one problem (a line written past the file's end leaves zero
// bytes before it). The summary line.
std::string CheckPhysicalBytes(const std::string& name, std::string_view all, std::vector<std::string>& problems) {
  const size_t before = problems.size();
  const size_t length = static_cast<size_t>(physcnt::kPhysicalRecordLength), records = all.size() / length;
  std::string fault;
  size_t first = 0;
  // Closes the run that started at first; a run of good records has an empty fault and yields
  // nothing. If records 2 and 3 share a fault and 4 is good, reaching 4 reports "records 2 to 3".
  const auto report = [&](size_t last) {
    if (fault.empty()) return;
    const std::string which = first == last ? "record " + std::to_string(first)
                                            : "records " + std::to_string(first) + " to " + std::to_string(last);
    problems.push_back(name + ": " + which + ": " + fault);
  };
  for (size_t n = 1; n <= records; ++n) {
    std::string here = PhysicalRecordFault(all.substr((n - 1) * length, length));
    if (here == fault) continue;
    report(n - 1);
    fault = std::move(here);
    first = n;
  }
  // The loop reports a run only when the next one begins, so the run that reaches the last record
  // is reported here.
  report(records);
  // 300 bytes, for instance, are 2 records of 128 and 44 stray bytes.
  if (const size_t stray = all.size() % length; stray != 0) {
    problems.push_back(name + ": " + Plural(stray, "byte") + " after record " + std::to_string(records) +
                       ", less than a record: the file is cut short or was written past its end");
  }
  return name + ": " + Plural(records, "record") + (problems.size() == before ? ", sound" : ", faulty");
}

// The whole of an opened file, or the problem naming why it cannot be read.
bool ReadOpened(const std::string& name, platform::Status s, platform::File* file, std::string* bytes,
                std::vector<std::string>& problems) {
  std::vector<uint8_t> all;
  // The file pointer may be null after a failed open, so it is used only once the status is known
  // to be good.
  if (s.ok()) s = file->readAll(&all);
  if (!s.ok()) {
    problems.push_back(name + ": cannot be read: " + s.message());
    return false;
  }
  bytes->assign(all.begin(), all.end());
  return true;
}

// The physical file, when there is one.
std::string CheckPhysicalFile(ShopTool& tool, std::vector<std::string>& problems) {
  const std::string name = physcnt::kPhysicalFileName;
  if (!tool.files().exists(name)) return {};
  std::unique_ptr<platform::File> file;
  std::string bytes;
  const platform::Status opened = tool.files().open(name, platform::OpenMode::Read, &file);
  if (!ReadOpened(name, opened, file.get(), &bytes, problems)) return name + ": cannot be read";
  return CheckPhysicalBytes(name, bytes, problems);
}

// Lines not voided among a physical file's whole records.
int32_t LiveLines(std::string_view all) {
  const size_t length = static_cast<size_t>(physcnt::kPhysicalRecordLength);
  int32_t live = 0;
  // Adds 1 for each record not voided. The bound leaves out a broken record at the end, which
  // CheckPhysicalBytes reports.
  for (size_t at = 0; at + length <= all.size(); at += length) live += !physcnt::DecodePhysicalRecord(all.substr(at, length)).voided;
  return live;
}

// The kept counts, when there are: each kept file as the physical file, the
// lines of its row against the file, the table's rows; a row that a keeping
// cut short left is a note, not a problem.
std::string CheckKeptCounts(ShopTool& tool, std::vector<std::string>& problems) {
  const size_t before = problems.size();
  const physcnt::KeptCounts kept = physcnt::ReadKeptCounts(tool.files());
  problems.insert(problems.end(), kept.damage.begin(), kept.damage.end());
  // A shop that has never kept a count gets no summary line at all.
  if (kept.counts.empty() && kept.left_out.empty() && kept.damage.empty()) return {};
  std::string out;
  for (const physcnt::KeptCount& count : kept.counts) {
    const std::string name = std::string(physcnt::kCountsFolder) + "/" + count.file;
    std::unique_ptr<platform::File> file;
    std::string bytes;
    const platform::Status opened =
        tool.files().openInFolder(physcnt::kCountsFolder, count.file, platform::OpenMode::Read, &file);
    // The problem is already recorded, and without the bytes there are no lines to compare with
    // the row.
    if (!ReadOpened(name, opened, file.get(), &bytes, problems)) continue;
    out += CheckPhysicalBytes(name, bytes, problems) + "\n";
    if (const int32_t live = LiveLines(bytes); live != count.lines) {
      problems.push_back(name + ": its row in " + physcnt::kCountsTable + " says " +
                         Plural(static_cast<uint64_t>(count.lines), "line") + ", the file holds " +
                         Plural(static_cast<uint64_t>(live), "line") + " not voided");
    }
  }
  for (const std::string& note : kept.left_out) out += "note: " + note + "\n";
  return out + physcnt::kCountsFolder + ": " + Plural(kept.counts.size(), "kept count") +
         (problems.size() == before ? ", sound" : ", faulty");
}

}  // namespace

// Throws only when there is no shop to check; faults inside a shop come back in the list. Summary
// lines are appended to out, which the caller must empty first if it wants this check's lines
// alone.
std::vector<std::string> CheckShop(ShopTool& tool, std::string& out) {
  Program& p = tool.program();
  std::vector<std::string> problems;
  std::error_code error;
  // The overload with an error code does not throw: a path that cannot be examined gives false and
  // the same message as a missing one.
  if (!std::filesystem::is_directory(tool.shopDirectory(), error)) {
    throw ToolError{tool.shopDirectory() + ": no such directory"};
  }
  if (!tool.files().exists(frame::kFileDirectoryFile)) {
    throw ToolError{tool.dir() + " holds no shop: " + frame::kFileDirectoryFile + " is missing"};
  }
  CheckSetUpFile(tool, frame::kFileDirectoryFile, [&] { app::LoadFileDirectory(p); }, problems);
  // The list can hold only file directory problems at this point. The names used further on come
  // from that directory, so going on would only pile up faults that follow from the first.
  if (!problems.empty()) return problems;
  CheckSetUpFile(tool, frame::kStationFile, [&] { app::LoadStationConfig(p); }, problems);
  CheckStationFileLength(tool, problems);
  CheckSetUpFile(tool, frame::kShopIdentityFile,
                 [&] { app::LoadShopIdentity(p, frame::kPhysicalShopIdentityFields); }, problems);
  // The tool runs on these same tables, so they are saved and put back around the reading of the
  // shop's own.
  const ui::KeyTableSet tool_keys = p.ui.KeyTables;
  CheckSetUpFile(tool, app::kKeyTableFile, [&] { app::LoadKeyTables(p, app::kKeyTableFile, 1); }, problems);
  p.ui.KeyTables = tool_keys;
  frame::FileParams(p, frame::kOperatorListFile);
  CheckSetUpFile(tool, p.files.DataFileName, [&] { app::LoadOperatorList(p); }, problems);
  CheckParameterFile(tool, problems);
  for (int16_t logical : {app::kCustomerLogicalFile, app::kTicketLogicalFile}) {
    const std::string summary = IndexedFileCheck(tool, logical, problems).run();
    if (!summary.empty()) out += summary + "\n";
  }
  if (const std::string summary = CheckPhysicalFile(tool, problems); !summary.empty()) out += summary + "\n";
  if (const std::string summary = CheckKeptCounts(tool, problems); !summary.empty()) out += summary + "\n";
  return problems;
}

}  // namespace shop::tools
