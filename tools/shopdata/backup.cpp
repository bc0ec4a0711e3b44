// shopdata backup: a copy of a shop that checks sound while its stations
// run. Each indexed file (its data file, node file and map) is copied under
// the index's network lock, which no station's kit command passes; a station
// writes a record after the key change it made under that lock, so a copy
// caught between the two does not check sound and is taken again at a
// quieter moment.
#include "app/setup_files.h"
#include "frame/file_params.h"
#include "frame/setup_parse.h"
#include "storage/index_format.h"
#include "storage/network.h"
#include "tools/shopdata/shop_tool.h"

namespace shop::tools {
namespace {

constexpr int kTries = 200;
constexpr const char* kPhysicalFile = "TPhyscal.INV";

void CopyFile(platform::FileSystem& from, platform::FileSystem& to, const std::string& name) {
  if (!from.exists(name)) return;
  std::unique_ptr<platform::File> in, out;
  std::vector<uint8_t> bytes;
  platform::Status s = from.open(name, platform::OpenMode::Read, &in);
  if (s.ok()) s = in->readAll(&bytes);
  // Every drive of the copy is its one directory.
  const std::string bare = name.size() > 2 && name[1] == ':' ? name.substr(2) : name;
  if (s.ok()) s = to.open(bare, platform::OpenMode::Truncate, &out);
  if (s.ok()) s = out->write(0, bytes.data(), bytes.size());
  if (!s.ok()) throw ToolError{"cannot copy " + name + ": " + s.message()};
}

// The files of the shop: the set-up files, every data file of the file
// directory (indexed ones apart, with their indexes), the physical file.
struct ShopFiles {
  std::vector<std::string> plain;
  std::vector<std::vector<std::string>> indexed;  // data, node file, map
};

ShopFiles FilesOf(Program& p) {
  ShopFiles files;
  files.plain = {frame::kFileDirectoryFile, frame::kStationFile, frame::kSingleStationMarker, frame::kShopIdentityFile,
                 "KR3.MAS", kPhysicalFile};
  for (int16_t n = frame::kFirstLogicalFile; n <= frame::kLastLogicalFile; ++n) {
    frame::FileParams(p, n);
    if (p.files.RecordLength < 1 || p.files.DataFileName.empty()) continue;
    if (p.files.IndexFileName.empty()) {
      files.plain.push_back(p.files.DataFileName);
    } else {
      files.indexed.push_back({p.files.DataFileName, p.files.IndexFileName, p.files.MapFileName});
    }
  }
  return files;
}

// Copies one indexed file's three files while holding its index's lock.
void CopyLocked(ShopTool& tool, platform::FileSystem& to, const std::vector<std::string>& names) {
  Program& p = tool.program();
  if (p.os.locks == nullptr) {  // no station has run here
    for (const std::string& name : names) CopyFile(tool.files(), to, name);
    return;
  }
  storage::format::IndexNames index;
  if (!storage::format::ParseIndexNames(names[1], 'C', &index)) throw ToolError{names[1] + ": not an index name"};
  int16_t status = storage::LogNamedRecord(p, index.lockName());
  if (status == storage::kNetDone) status = storage::LockRecordSet(p, 1);
  if (status != storage::kNetDone) throw ToolError{names[1] + ": its lock cannot be taken"};
  try {
    for (const std::string& name : names) CopyFile(tool.files(), to, name);
  } catch (const ToolError&) {
    (void)storage::ClearNamedRecord(p, index.lockName());
    throw;
  }
  (void)storage::ClearNamedRecord(p, index.lockName());
}

platform::MapEnvironment CopyEnvironment(const platform::Environment& process_env) {
  platform::MapEnvironment env;
  if (const auto clock = process_env.get("SHOP_CLOCK")) env.set("SHOP_CLOCK", *clock);
  return env;
}

}  // namespace

std::vector<std::string> BackUpShop(ShopTool& tool, const platform::Environment& process_env, const std::string& dest) {
  Program& p = tool.program();
  if (!tool.files().exists(frame::kFileDirectoryFile)) {
    throw ToolError{tool.dir() + " holds no shop: " + frame::kFileDirectoryFile + " is missing"};
  }
  const std::string error = tool.guarded([&] { app::LoadFileDirectory(p); });
  if (!error.empty()) throw ToolError{error};
  const platform::MapEnvironment copy_env = CopyEnvironment(process_env);
  platform::MapEnvironment dest_drive({{"SHOP_DRIVE_C", dest}, {"SHOP_CURRENT_DRIVE", "C"}});
  platform::HostFileSystem to(dest_drive);
  if (to.exists(frame::kFileDirectoryFile)) {
    throw ToolError{dest + " already holds a shop (" + frame::kFileDirectoryFile + "); back up into a new directory"};
  }
  if (const platform::Status made = to.makeDirectory('C'); !made.ok()) throw ToolError{made.message()};
  if (tool.lockFileExists()) tool.joinStations();
  const ShopFiles files = FilesOf(p);
  for (const std::string& name : files.plain) {
    if (name != frame::kFileDirectoryFile) CopyFile(tool.files(), to, name);
  }
  std::vector<std::string> problems;
  std::string summary;
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    for (const std::vector<std::string>& names : files.indexed) CopyLocked(tool, to, names);
    // The file directory last: until it is there the copy is no shop.
    CopyFile(tool.files(), to, frame::kFileDirectoryFile);
    ShopTool copy(copy_env, dest, Access::ReadOnly);
    summary.clear();
    problems = CheckShop(copy, summary);
    if (problems.empty()) {
      std::vector<std::string> lines;
      lines.push_back(summary.substr(0, summary.empty() ? 0 : summary.size() - 1));
      lines.push_back(dest + ": a copy of " + tool.dir() + ", sound" +
                      (attempt == 1 ? std::string() : " (taken " + std::to_string(attempt) + " times)"));
      return lines;
    }
    (void)to.remove(frame::kFileDirectoryFile);
  }
  std::string text = dest + ": no copy checked sound in " + std::to_string(kTries) + " tries; the last one's problems:";
  for (const std::string& problem : problems) text += "\n" + problem;
  throw ToolError{text};
}

}  // namespace shop::tools
