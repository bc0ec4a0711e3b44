#include "tools/shopdata/shop_tool.h"

#include <algorithm>

#include "app/customer_record.h"
#include "frame/file_params.h"
#include "app/ticket_record.h"
#include "storage/index_format.h"
#include "storage/keyed_access.h"
#include "platform/text.h"

namespace shop::tools {
namespace {

constexpr char kEsc = 27;
constexpr int kMessageRow = 22;

// Every drive letter the environment leaves unset stands for dir.
platform::MapEnvironment ToolEnvironment(const platform::Environment& process_env, const std::string& dir) {
  platform::MapEnvironment env;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    const std::string name = std::string("SHOP_DRIVE_") + drive;
    env.set(name, process_env.getOr(name, dir));
  }
  env.set("SHOP_CURRENT_DRIVE", "C");
  env.set("SHOP_LOCKS", process_env.getOr("SHOP_LOCKS", dir + "/SHOP.LCK"));
  // Left unset when the process has none, rather than set to an empty value.
  if (const auto connection = process_env.get("SHOP_CONNECTION")) env.set("SHOP_CONNECTION", *connection);
  return env;
}

// MM/DD/YY of a DOS date mm-dd-yyyy.
std::string SystemDateOf(const std::string& dos_date) {
  // "03-09-2024" becomes "03/09/24": the last two digits of the year start at position 8.
  return dos_date.substr(0, 2) + "/" + dos_date.substr(3, 2) + "/" + dos_date.substr(8, 2);
}

}  // namespace

// The members are built in the order the class declares them: host_files_ needs env_, and files_
// points at one of the two file systems before it.
ShopTool::ShopTool(const platform::Environment& process_env, const std::string& dir, Access access)
    : dir_(dir),
      env_(ToolEnvironment(process_env, dir)),
      host_files_(env_),
      read_only_files_(host_files_),
      files_(access == Access::ReadOnly ? static_cast<platform::FileSystem*>(&read_only_files_) : &host_files_),
      clock_(process_env) {
  p_.os.env = &env_;
  p_.os.files = files_;
  p_.os.clock = &clock_;
  p_.os.console = &console_;
  // Esc is all the tool ever answers an error screen with.
  p_.ui.KeyTables.count = 1;
  p_.ui.KeyTables.tables = {{{"27", "ESC"}}};
  p_.shop.SystemDate = SystemDateOf(clock_.dosDate());
}

void ShopTool::joinStations() {
  const platform::Status opened = platform::OpenFileLockService(env_, &locks_);
  if (!opened.ok()) throw ToolError{opened.message()};
  p_.os.locks = locks_.get();
}

bool ShopTool::lockFileExists() const { return platform::HostFileExists(env_.getOr("SHOP_LOCKS", "")); }

std::string ShopTool::guarded(const std::function<void()>& step) {
  // One Esc waits as the answer to an error screen. If it is still pending after the step, no
  // screen took a key and the result is empty; it then stays for the next call, which types no
  // second one.
  if (console_.pendingKeys() == 0) console_.type(std::string(1, kEsc));
  try {
    step();
  } catch (const ProgramExit&) {
    throw ToolError{screenText()};
  } catch (const platform::KeyboardGone&) {
    throw ToolError{screenText()};
  }
  if (console_.pendingKeys() != 0) return {};
  return text::TrimBlanks(console_.video().rowText(kMessageRow));
}

std::string ShopTool::screenText() const {
  std::string text;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    std::string line = console_.video().rowText(row);
    // NUL cells are turned into blanks so that trimming can drop them.
    std::replace(line.begin(), line.end(), '\0', ' ');
    line = text::TrimBlanks(line);
    if (line.empty()) continue;
    if (!text.empty()) text += " / ";
    text += line;
  }
  return text;
}

IssuedRecords ReadIssuedRecords(ShopTool& tool, const std::string& map_file) {
  IssuedRecords issued;
  std::unique_ptr<platform::File> file;
  std::vector<uint8_t> bytes;
  if (!tool.files().open(map_file, platform::OpenMode::Read, &file).ok() || !file->readAll(&bytes).ok() ||
      bytes.size() < storage::format::kHeaderSize) {
    issued.problems.push_back(map_file + ": cannot read its header");
    return issued;
  }
  const storage::format::Header header = storage::format::DecodeHeader(bytes.data());
  issued.highest = std::min<uint32_t>(header.highest, storage::kMaxRecordNumber);
  // Every number up to the highest counts as live until the free stack names it: highest 5 with 2
  // and 4 stacked leaves 1, 3 and 5 live.
  issued.live.assign(issued.highest + 1, true);
  issued.live[0] = false;
  // The header's count is capped by the entries the file has room for, so a file cut short is not
  // read past its end.
  const size_t stacked = (bytes.size() - storage::format::kHeaderSize) / storage::format::kStackEntrySize;
  for (size_t i = 0; i < std::min<size_t>(stacked, header.free_count); ++i) {
    const uint32_t r = storage::format::Get32BE(bytes.data() + storage::format::kHeaderSize + 4 * i);
    if (r < 1 || r > issued.highest) continue;
    issued.live[r] = false;
    issued.free_stack.push_back(r);
  }
  return issued;
}

bool OpenRecordFile(ShopTool& tool, int16_t logical, std::string& error) {
  Program& p = tool.program();
  // A program end during the open still leaves as a ToolError; false stands for an error screen.
  error = tool.guarded([&] {
    if (logical == app::kTicketLogicalFile) {
      app::OpenTicketFile(p);
    } else {
      app::OpenCustomerFile(p);
    }
  });
  return error.empty();
}

void CloseRecordFile(ShopTool& tool, int16_t logical) {
  Program& p = tool.program();
  const int16_t n = logical == app::kTicketLogicalFile ? p.records.TicketFileNumber : p.records.CustomerFileNumber;
  tool.guarded([&] { storage::CloseIndexedFile(p, n); });
}

}  // namespace shop::tools
