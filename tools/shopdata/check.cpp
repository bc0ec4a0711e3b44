// shopdata check: the set-up files through the programs' own readers, the
// index checker on every index, and every live record's keys against the
// entries of its index.
#include <sstream>

#include "app/key_tables.h"
#include "app/customer_record.h"
#include "frame/file_params.h"
#include "app/setup_files.h"
#include "app/ticket_record.h"
#include "storage/index_check.h"
#include "storage/keyed_access.h"
#include "tools/shopdata/shop_tool.h"
#include "ui/key_tables.h"

namespace shop::tools {
namespace {

std::vector<std::string> SplitKeys(const std::string& keys) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(keys);
  while (std::getline(in, part, '\\')) parts.push_back(part);
  return parts;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// One indexed file under check.
class IndexedFileCheck {
 public:
  IndexedFileCheck(ShopTool& tool, int16_t logical, std::vector<std::string>& problems)
      : tool_(tool), p_(tool.program()), logical_(logical), problems_(problems) {}

  // Runs the checks; the summary line for out.
  std::string run();

 private:
  bool tickets() const { return logical_ == app::kTicketLogicalFile; }
  int16_t fileNumber() const { return tickets() ? p_.records.TicketFileNumber : p_.records.CustomerFileNumber; }
  void problem(const std::string& text) { problems_.push_back(p_.files.DataFileName + ": " + text); }
  // A command's number result (H, M, T ...), or -1 after an error.
  int numberOf(const std::string& letter);
  void checkFileLength();
  void readRecordKeys();
  void walkKeyNumber(int k);
  void reportUnindexed();
  std::string describe(uint32_t r) const;

  ShopTool& tool_;
  Program& p_;
  int16_t logical_;
  std::vector<std::string>& problems_;
  IssuedRecords issued_;
  uint32_t on_file_ = 0;
  int key_length_ = 0;
  std::vector<std::vector<std::string>> keys_;  // by record: its keys
  std::vector<std::vector<bool>> seen_;         // by record: key k found
  std::vector<std::string> labels_;             // by record: ticket or code
};

int IndexedFileCheck::numberOf(const std::string& letter) {
  const std::string error = tool_.guarded([&] { storage::IndexFileCommand(p_, letter, fileNumber()); });
  if (!error.empty()) {
    problem(error);
    return -1;
  }
  return p_.index.IndexRecordNumber;
}

std::string IndexedFileCheck::describe(uint32_t r) const {
  std::string text = "record " + std::to_string(r);
  if (r < labels_.size()) text += (tickets() ? " (ticket " : " (customer ") + labels_[r] + ")";
  return text;
}

void IndexedFileCheck::checkFileLength() {
  const storage::RandomFile* data = storage::RandomFileAt(p_, fileNumber());
  uint64_t size = 0;
  if (data == nullptr || !data->file->size(&size).ok()) {
    problem("cannot read the data file");
    return;
  }
  on_file_ = static_cast<uint32_t>(size / static_cast<uint64_t>(data->record_length));
  if (on_file_ < issued_.highest || size % static_cast<uint64_t>(data->record_length) != 0) {
    problem("the file is " + std::to_string(size) + " bytes, " + std::to_string(on_file_) +
            " whole records of " + std::to_string(data->record_length) + " bytes, but the index has issued " +
            std::to_string(issued_.highest) + ": the file is cut short");
  }
}

void IndexedFileCheck::readRecordKeys() {
  const uint32_t last = std::min(on_file_, issued_.highest);
  keys_.assign(last + 1, {});
  labels_.assign(last + 1, {});
  for (uint32_t r = 1; r <= last; ++r) {
    if (!issued_.live[r]) continue;
    const auto n = static_cast<int16_t>(r);
    const bool read = tickets() ? app::ReadTicket(p_, n) : app::ReadCustomer(p_, n);
    if (!read) {
      problem("record " + std::to_string(r) + " cannot be read");
      continue;
    }
    if (tickets()) {
      keys_[r] = SplitKeys(app::TicketIndexKeys(p_));
      labels_[r] = p_.records.TicketRecord.ticket_number;
    } else {
      keys_[r] = SplitKeys(app::CustomerIndexKeys(p_.records.CustomerRecord));
      labels_[r] = Quoted(p_.records.CustomerRecord.customer_code);
    }
  }
  seen_.assign(last + 1, {});
  for (uint32_t r = 0; r <= last; ++r) seen_[r].assign(keys_[r].size(), false);
}

void IndexedFileCheck::walkKeyNumber(int k) {
  const std::string slot = std::to_string(fileNumber());
  std::string error = tool_.guarded([&] { storage::IndexKeyNumberCommand(p_, "F", std::to_string(k), slot); });
  // Every entry of one key number, at most once per record issued.
  for (uint32_t steps = 0; error.empty() && p_.index.IndexStatus == 0 && steps <= issued_.highest; ++steps) {
    const auto r = static_cast<uint32_t>(p_.index.IndexRecordNumber);
    storage::GetIndexKey(p_, 1, static_cast<int16_t>(key_length_));
    const std::string key = p_.index.IndexKeyValue;
    if (r > issued_.highest || !issued_.live[r]) {
      problem("key " + std::to_string(k) + " entry " + Quoted(key) + " names record " + std::to_string(r) +
              ", which is not in use");
    } else if (r < keys_.size() && static_cast<size_t>(k) <= keys_[r].size()) {
      const std::string& expected = keys_[r][static_cast<size_t>(k - 1)];
      if (key != expected) {
        problem(describe(r) + ": key " + std::to_string(k) + " is " + Quoted(key) + " in the index but " +
                Quoted(expected) + " in the record");
      }
      seen_[r][static_cast<size_t>(k - 1)] = true;
    }
    error = tool_.guarded([&] { storage::IndexFileCommand(p_, "N", fileNumber()); });
  }
  if (!error.empty()) problem(error);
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
  const size_t before = problems_.size();
  frame::FileParams(p_, logical_);
  const std::string index_name = p_.files.IndexFileName;
  if (index_name.empty()) {
    problem("the file directory gives it no index");
    return {};
  }
  for (const std::string& text : storage::CheckIndex(tool_.files(), index_name)) problems_.push_back(index_name + ": " + text);
  // The records are checked against what the kit finds even in a damaged
  // index, as long as its header can be read.
  issued_ = ReadIssuedRecords(tool_, p_.files.MapFileName);
  if (!issued_.problems.empty()) {
    for (const std::string& text : issued_.problems) problems_.push_back(text);
    return index_name + ": damaged";
  }
  std::string error;
  if (!OpenRecordFile(tool_, logical_, error)) {
    problem(error);
    return index_name + ": cannot be opened";
  }
  const size_t expected_keys = tickets() ? 3 : 2;
  const int key_count = numberOf("H");
  key_length_ = numberOf("M");
  if (key_count >= 0 && static_cast<size_t>(key_count) != expected_keys) {
    problem("the index has " + std::to_string(key_count) + " key numbers, the record module " +
            std::to_string(expected_keys));
  }
  checkFileLength();
  readRecordKeys();
  for (int k = 1; k <= key_count && key_length_ > 0; ++k) walkKeyNumber(k);
  reportUnindexed();
  CloseRecordFile(tool_, logical_);
  size_t live = 0;
  for (bool l : issued_.live) live += l ? 1 : 0;
  return index_name + ": " + std::to_string(live) + " records" + (problems_.size() == before ? ", sound" : ", faulty");
}

// Runs one set-up reader; what it shows when it ends the program is a problem.
void CheckSetUpFile(ShopTool& tool, const std::string& name, const std::function<void()>& read,
                    std::vector<std::string>& problems) {
  try {
    tool.guarded(read);
  } catch (const ToolError& e) {
    problems.push_back(name + ": " + e.message);
  }
}

}  // namespace

std::vector<std::string> CheckShop(ShopTool& tool, std::string& out) {
  Program& p = tool.program();
  std::vector<std::string> problems;
  CheckSetUpFile(tool, frame::kFileDirectoryFile, [&] { app::LoadFileDirectory(p); }, problems);
  if (!problems.empty()) return problems;
  CheckSetUpFile(tool, frame::kStationFile, [&] { app::LoadStationConfig(p); }, problems);
  CheckSetUpFile(tool, frame::kShopIdentityFile,
                 [&] { app::LoadShopIdentity(p, frame::kPhysicalShopIdentityFields); }, problems);
  const ui::KeyTableSet tool_keys = p.ui.KeyTables;
  CheckSetUpFile(tool, "KR3.MAS", [&] { app::LoadKeyTables(p, "KR3.MAS", 1); }, problems);
  p.ui.KeyTables = tool_keys;
  CheckSetUpFile(tool, "operator list", [&] { app::LoadOperatorList(p); }, problems);
  for (int16_t logical : {app::kCustomerLogicalFile, app::kTicketLogicalFile}) {
    const std::string summary = IndexedFileCheck(tool, logical, problems).run();
    if (!summary.empty()) out += summary + "\n";
  }
  return problems;
}

}  // namespace shop::tools
