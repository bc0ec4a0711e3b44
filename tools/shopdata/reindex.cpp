// shopdata reindex: an index built again from its data file through the kit.
// Every whole record keeps its record number: each is loaded in order, then
// the numbers that were free (on the old free stack, or marked unused in the
// record) are deleted again, so they stay free. The new index is built under
// a name of its own and then takes the old one's place.
#include <algorithm>
#include <set>

#include "app/setup_files.h"
#include "storage/index_format.h"
#include "storage/index_kit.h"
#include "tools/shopdata/shop_records.h"
#include "tools/shopdata/shop_tool.h"
#include "tools/shopdata/station_claims.h"

namespace shop::tools {
namespace {

constexpr int kBuildSlot = 1;
constexpr char kSeparator = '\x1F';  // no key holds it

// The node file name of the index built beside the old one: its base name's
// last character (the eighth at most) made "$".
std::string BuildName(const std::string& index_name) {
  storage::format::IndexNames names;
  if (!storage::format::ParseIndexNames(index_name, 'C', &names)) throw ToolError{index_name + ": not an index name"};
  std::string base = names.base.substr(0, std::min<size_t>(names.base.size(), 7)) + "$";
  return std::string(1, names.drive) + ":" + base + "." + names.extension;
}

std::string MapNameOf(const std::string& index_name) {
  storage::format::IndexNames names;
  if (!storage::format::ParseIndexNames(index_name, 'C', &names)) throw ToolError{index_name + ": not an index name"};
  return names.mapFile();
}

void RequireWritable(ShopTool& tool, const std::string& name) {
  if (!tool.files().exists(name)) return;
  std::unique_ptr<platform::File> file;
  const platform::Status s = tool.files().open(name, platform::OpenMode::ReadWrite, &file);
  if (!s.ok()) throw ToolError{s.message()};
}

class Rebuild {
 public:
  Rebuild(ShopTool& tool, ShopRecords& records)
      : tool_(tool), records_(records), kit_(tool.files(), nullptr), build_name_(BuildName(records.indexName())) {}

  // Builds the new index and puts it in the old one's place; the summary.
  std::string run();

 private:
  std::string command(char letter, const std::vector<std::string>& fields);
  void noteFreeNumbers();
  void loadRecords();
  void freeNumbers();
  void replaceOldIndex();
  void build();
  void removeBuildFiles();

  ShopTool& tool_;
  ShopRecords& records_;
  storage::IndexKit kit_;
  std::string build_name_;
  std::vector<uint32_t> free_;  // in the order they are freed
  std::vector<std::vector<std::string>> keys_;
};

std::string Rebuild::command(char letter, const std::vector<std::string>& fields) {
  std::string text(1, kSeparator);
  text += letter;
  for (const std::string& field : fields) text += kSeparator + field;
  const storage::KitResult& r = kit_.command(text);
  if (r.status != storage::kDone) {
    throw ToolError{records_.indexName() + ": rebuilding stopped: command " + std::string(1, letter) + " gave status " +
                    std::to_string(r.status) + "; the old index is left as it was"};
  }
  return std::to_string(r.record);
}

// The old free stack, oldest first, when the old map can be read.
void Rebuild::noteFreeNumbers() {
  if (!tool_.files().exists(records_.mapName())) return;
  const IssuedRecords old = ReadIssuedRecords(tool_, records_.mapName());
  for (uint32_t r : old.free_stack) {
    if (r <= records_.wholeRecords() && std::find(free_.begin(), free_.end(), r) == free_.end()) free_.push_back(r);
  }
}

// Every whole record in order, so that each gets its own number back; a
// free one under one-blank keys, deleted again afterwards.
void Rebuild::loadRecords() {
  const std::set<uint32_t> was_free(free_.begin(), free_.end());
  keys_.assign(records_.wholeRecords() + 1, {});
  for (uint32_t r = 1; r <= records_.wholeRecords(); ++r) {
    const bool readable = records_.read(r);
    const bool unused = !readable || records_.unused() || was_free.count(r) != 0;
    keys_[r] = unused ? std::vector<std::string>(static_cast<size_t>(records_.keyCount()), " ") : records_.keys();
    if (unused && was_free.count(r) == 0) free_.push_back(r);
    std::vector<std::string> fields = {std::to_string(kBuildSlot)};
    fields.insert(fields.end(), keys_[r].begin(), keys_[r].end());
    if (command('B', fields) != std::to_string(r)) {
      throw ToolError{records_.indexName() + ": rebuilding stopped: record " + std::to_string(r) +
                      " did not get its own number; the old index is left as it was"};
    }
  }
}

void Rebuild::freeNumbers() {
  for (uint32_t r : free_) {
    std::vector<std::string> fields = {std::to_string(r), "N", std::to_string(kBuildSlot)};
    fields.insert(fields.end(), keys_[r].begin(), keys_[r].end());
    command('D', fields);
  }
}

void Rebuild::replaceOldIndex() {
  for (const auto& [from, to] : {std::pair{build_name_, records_.indexName()},
                                 std::pair{MapNameOf(build_name_), records_.mapName()}}) {
    const platform::Status s = tool_.files().rename(from, to);
    if (!s.ok()) throw ToolError{"cannot put the rebuilt index in place: " + s.message()};
  }
}

void Rebuild::build() {
  noteFreeNumbers();
  command('C', {build_name_, std::to_string(records_.keyLength()), std::to_string(records_.keyCount()), "A",
                std::to_string(kBuildSlot)});
  loadRecords();
  freeNumbers();
  command('W', {std::to_string(kBuildSlot)});  // the bulk load's header
  command('K', {std::to_string(kBuildSlot)});
}

void Rebuild::removeBuildFiles() {
  kit_.command("K\\" + std::to_string(kBuildSlot));
  for (const std::string& name : {build_name_, MapNameOf(build_name_)}) {
    if (tool_.files().exists(name)) (void)tool_.files().remove(name);
  }
}

std::string Rebuild::run() {
  try {
    build();
  } catch (const ToolError&) {
    removeBuildFiles();
    throw;
  }
  replaceOldIndex();
  const uint32_t whole = records_.wholeRecords();
  std::string summary = records_.indexName() + ": rebuilt from " + records_.dataName() + ": " +
                        std::to_string(whole - free_.size()) + " records, " + std::to_string(free_.size()) +
                        " free record numbers";
  const uint64_t rest = records_.size() - uint64_t{whole} * static_cast<uint64_t>(records_.recordLength());
  if (rest != 0) summary += "; the last " + std::to_string(rest) + " bytes of the data file are no whole record";
  return summary;
}

}  // namespace

std::vector<std::string> ReindexShop(ShopTool& tool, const std::vector<std::string>& which) {
  Program& p = tool.program();
  if (!tool.files().exists(frame::kFileDirectoryFile)) {
    throw ToolError{tool.dir() + " holds no shop: " + frame::kFileDirectoryFile + " is missing"};
  }
  const std::string error = tool.guarded([&] { app::LoadFileDirectory(p); });
  if (!error.empty()) throw ToolError{error};
  tool.joinStations();
  StationClaims claims(tool, "reindex");
  claims.takeStations();
  std::vector<std::string> summaries;
  for (const std::string& name : which) {
    ShopRecords records(tool, name);
    if (records.indexName().empty()) throw ToolError{records.dataName() + ": the file directory gives it no index"};
    claims.takeFiles({records.dataName(), records.indexName(), records.mapName()});
    for (const std::string& file : {records.dataName(), records.indexName(), records.mapName()}) {
      RequireWritable(tool, file);
    }
    if (const std::string why = records.open(); !why.empty()) throw ToolError{why};
    summaries.push_back(Rebuild(tool, records).run());
  }
  return summaries;
}

}  // namespace shop::tools
