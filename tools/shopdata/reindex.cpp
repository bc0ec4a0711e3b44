// shopdata reindex: an index built again from its data file through the kit.
// Every whole record keeps its record number: each is loaded in order, then
// the numbers that were free (on the old free stack, or marked unused in the
// record) are deleted again, so they stay free. The new index is built under
// a name of its own and then takes the old one's place (storage/index_swap.h).
//
// For its whole run the rebuild holds the reindex claim, every station's
// presence and each index's network lock from its rebuild on: a program
// cannot start, and a station's change to an index waits (or, in lock mode
// 3, is refused) until the new index is in place.
#include <algorithm>
#include <set>

#include "app/setup_files.h"
#include "storage/index_format.h"
#include "storage/index_kit.h"
#include "storage/index_swap.h"
#include "storage/network.h"
#include "tools/shopdata/shop_records.h"
#include "tools/shopdata/shop_tool.h"
#include "tools/shopdata/station_claims.h"

namespace shop::tools {
namespace {

constexpr int kBuildSlot = 1;
constexpr char kSeparator = '\x1F';  // no key holds it

storage::format::IndexNames IndexNamesOf(const std::string& index_name) {
  storage::format::IndexNames names;
  if (!storage::format::ParseIndexNames(index_name, 'C', &names)) throw ToolError{index_name + ": not an index name"};
  return names;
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
      : tool_(tool),
        records_(records),
        kit_(tool.files(), nullptr),
        names_(IndexNamesOf(records.indexName())),
        build_name_(storage::RebuildNames(names_).nodeFile()) {}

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
  storage::format::IndexNames names_;
  std::string build_name_;
  std::vector<uint32_t> free_;  // in the order they are freed
  std::vector<std::vector<std::string>> keys_;
};

std::string Rebuild::command(char letter, const std::vector<std::string>& fields) {
  std::string text(1, kSeparator);
  text += letter;
  for (const std::string& field : fields) text += kSeparator + field;
  tool_.files().clearRefusal();
  const storage::KitResult& r = kit_.command(text);
  if (r.status != storage::kDone) {
    const platform::Status refused = tool_.files().refusal();
    const std::string why = refused.ok() ? "command " + std::string(1, letter) + " gave status " + std::to_string(r.status)
                                         : refused.message();
    throw ToolError{records_.indexName() + ": rebuilding stopped: " + why + "; the old index is left as it was"};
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
  const platform::Status s = storage::SwapInRebuilt(tool_.files(), names_);
  if (!s.ok()) throw ToolError{"cannot put the rebuilt index in place: " + s.message()};
}

void Rebuild::build() {
  storage::FinishSwap(tool_.files(), names_);  // an earlier rebuild stopped between its renames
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
  storage::RemoveRebuilt(tool_.files(), names_);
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
  claims.takeReindexClaim();
  claims.takeStations();
  std::vector<std::string> summaries;
  for (const std::string& name : which) {
    ShopRecords records(tool, name);
    if (records.indexName().empty()) throw ToolError{records.dataName() + ": the file directory gives it no index"};
    claims.takeIndex(IndexNamesOf(records.indexName()));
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
