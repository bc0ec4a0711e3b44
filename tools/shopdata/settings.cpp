// shopdata set and show: what an owner changes by hand, each in its own
// file's form: the shop's name and address (the shop identity, sequential
// text), a station's printer type and scanner port (its fixed-length record
// of the station file), the department names (the parameter records).
#include <array>
#include <optional>

#include "app/param_record.h"
#include "frame/setup_parse.h"
#include "platform/seqtext.h"
#include "storage/keyed_access.h"
#include "tools/shopdata/shop_text.h"
#include "tools/shopdata/shop_tool.h"

namespace shop::tools {
namespace {

using platform::SeqTextReader;
using platform::SeqTextWriter;

constexpr int kHighestPrinterType = 14;
constexpr int kScannerPorts = 4;
constexpr int kScannerCode = 21;  // a station code 2 to 5 of 21: the scanner's port

// The shop identity's fields that set and show name, in file order from
// the second; their longest text.
struct IdentityField {
  const char* key;
  size_t field;
  size_t width;
};
constexpr std::array<IdentityField, 7> kIdentityFields = {{
    {"name", 1, 30}, {"address", 2, 30}, {"address2", 3, 30}, {"city", 4, 20},
    {"state", 5, 2}, {"zip", 6, 10}, {"telephone", 7, 14}}};
constexpr size_t kDepartmentWidth = 15;

struct Settings {
  std::vector<std::string> identity;  // every field of the shop identity
  std::vector<std::array<int, frame::kStationCodeFields>> codes;  // index n - 1: station n
  std::array<std::string, app::kDepartmentCount> departments;
};

void Require(const platform::Status& s) {
  if (!s.ok()) throw ToolError{s.message()};
}

std::unique_ptr<platform::File> OpenFile(ShopTool& tool, const std::string& name, platform::OpenMode mode) {
  std::unique_ptr<platform::File> file;
  if (!tool.files().exists(name) && mode != platform::OpenMode::Truncate) throw ToolError{name + ": missing"};
  Require(tool.files().open(name, mode, &file));
  return file;
}

void ReadIdentity(ShopTool& tool, Settings& s) {
  auto file = OpenFile(tool, frame::kShopIdentityFile, platform::OpenMode::Read);
  SeqTextReader reader(*file);
  while (auto field = reader.next()) s.identity.push_back(*field);
  Require(reader.status());
  if (s.identity.size() < kIdentityFields.back().field + 1) {
    throw ToolError{std::string(frame::kShopIdentityFile) + ": " + std::to_string(s.identity.size()) +
                    " fields, fewer than the shop's name and address need"};
  }
}

void ReadStations(ShopTool& tool, Settings& s) {
  auto file = OpenFile(tool, frame::kStationFile, platform::OpenMode::Read);
  platform::TextRecordFile records(*file, frame::kStationRecordLength);
  std::optional<SeqTextReader> header;
  Require(records.read(1, &header));
  const std::optional<std::string> count_text = header->next();
  const std::optional<int> count = count_text ? WholeNumberOf(*count_text) : std::nullopt;
  if (!count || *count < 1 || *count > frame::kMaxStations) {
    throw ToolError{std::string(frame::kStationFile) + ": the station count is not a number from 1 to 20"};
  }
  for (int n = 1; n <= *count; ++n) {
    std::optional<SeqTextReader> record;
    Require(records.read(n + 1, &record));
    std::array<int, frame::kStationCodeFields> codes{};
    for (int& code : codes) {
      const std::optional<std::string> field = record->next();
      const std::optional<int> value = field ? WholeNumberOf(*field) : std::nullopt;
      if (!value) {
        throw ToolError{std::string(frame::kStationFile) + ": station " + std::to_string(n) +
                        ": its record does not hold six station codes"};
      }
      code = *value;
    }
    s.codes.push_back(codes);
  }
}

template <typename Step>
void WithParams(ShopTool& tool, const Step& step) {
  Program& p = tool.program();
  if (!tool.files().exists(kParamFile)) throw ToolError{std::string(kParamFile) + ": missing"};
  if (!storage::OpenRandomFile(p, kParamFileNumber, kParamFile, kParamRecordLength)) {
    throw ToolError{std::string("cannot open ") + kParamFile};
  }
  try {
    step(p);
  } catch (const ToolError&) {
    storage::CloseRandomFile(p, kParamFileNumber);
    throw;
  }
  storage::CloseRandomFile(p, kParamFileNumber);
}

Settings ReadSettings(ShopTool& tool) {
  Settings s;
  ReadIdentity(tool, s);
  ReadStations(tool, s);
  WithParams(tool, [&](Program& p) {
    for (int16_t n = 1; n <= app::kDepartmentCount; ++n) {
      if (!app::ReadParam(p, kParamFileNumber, n)) throw ToolError{std::string(kParamFile) + ": cannot be read"};
      s.departments[static_cast<size_t>(n - 1)] = p.records.ParamRecord.department_name;
    }
  });
  return s;
}

int ScannerPortOf(const std::array<int, frame::kStationCodeFields>& codes) {
  for (int port = 1; port <= kScannerPorts; ++port) {
    if (codes[static_cast<size_t>(port)] == kScannerCode) return port;
  }
  return 0;
}

// A text an owner typed, as the file holds it; a ToolError when it cannot be.
std::string StoredText(const std::string& key, const std::string& value, size_t width) {
  std::string why;
  const std::optional<std::string> bytes = Cp437Of(value, why);
  if (!bytes) throw ToolError{key + ": " + why};
  if (bytes->size() > width) {
    throw ToolError{key + ": \"" + value + "\" is " + std::to_string(bytes->size()) + " characters long; it takes at most " +
                    std::to_string(width)};
  }
  for (char c : *bytes) {
    if (c == '"' || static_cast<unsigned char>(c) < ' ') throw ToolError{key + ": a quote or control character cannot be stored"};
  }
  return *bytes;
}

int NumberIn(const std::string& key, const std::string& value, int low, int high) {
  const std::optional<int> n = WholeNumberOf(value);
  if (!n || *n < low || *n > high) {
    throw ToolError{key + ": \"" + value + "\" is not a number from " + std::to_string(low) + " to " + std::to_string(high)};
  }
  return *n;
}

// "station.N.printer" or "station.N.scanner": N and the last part.
bool StationKey(const std::string& key, int stations, int* n, std::string* what) {
  const size_t dot = key.find('.', 8);
  if (key.rfind("station.", 0) != 0 || dot == std::string::npos) return false;
  *what = key.substr(dot + 1);
  if (*what != "printer" && *what != "scanner") return false;
  *n = NumberIn(key, key.substr(8, dot - 8), 1, stations);
  return true;
}

void Apply(Settings& s, const std::string& assignment) {
  const size_t equals = assignment.find('=');
  if (equals == std::string::npos) throw ToolError{"\"" + assignment + "\" is no setting: give it as KEY=VALUE"};
  const std::string key = assignment.substr(0, equals), value = assignment.substr(equals + 1);
  for (const IdentityField& f : kIdentityFields) {
    if (key == f.key) {
      s.identity[f.field] = StoredText(key, value, f.width);
      return;
    }
  }
  if (key.rfind("department.", 0) == 0) {
    const int n = NumberIn(key, key.substr(11), 1, app::kDepartmentCount);
    s.departments[static_cast<size_t>(n - 1)] = StoredText(key, value, kDepartmentWidth);
    return;
  }
  int n = 0;
  std::string what;
  if (!StationKey(key, static_cast<int>(s.codes.size()), &n, &what)) {
    throw ToolError{"unknown setting \"" + key + "\" (shopdata set --help lists them)"};
  }
  auto& codes = s.codes[static_cast<size_t>(n - 1)];
  if (what == "printer") {
    codes[0] = NumberIn(key, value, 1, kHighestPrinterType);
    return;
  }
  const int port = NumberIn(key, value, 0, kScannerPorts);
  for (int k = 1; k <= kScannerPorts; ++k) {
    int& code = codes[static_cast<size_t>(k)];
    if (k == port) code = kScannerCode;
    else if (code == kScannerCode) code = 0;
  }
}

void WriteIdentity(ShopTool& tool, const Settings& s) {
  SeqTextWriter out;
  for (const std::string& field : s.identity) out.text(field);
  out.endEntry();
  auto file = OpenFile(tool, frame::kShopIdentityFile, platform::OpenMode::Truncate);
  Require(file->write(0, out.bytes().data(), out.bytes().size()));
}

void WriteStation(ShopTool& tool, const Settings& s, size_t index) {
  SeqTextWriter out;
  for (int code : s.codes[index]) out.number(code);
  auto file = OpenFile(tool, frame::kStationFile, platform::OpenMode::ReadWrite);
  platform::TextRecordFile records(*file, frame::kStationRecordLength);
  Require(records.write(static_cast<int64_t>(index) + 2, out));
}

void WriteDepartments(ShopTool& tool, const Settings& before, const Settings& after) {
  WithParams(tool, [&](Program& p) {
    for (int16_t n = 1; n <= app::kDepartmentCount; ++n) {
      const auto k = static_cast<size_t>(n - 1);
      if (before.departments[k] == after.departments[k]) continue;
      if (!app::ReadParam(p, kParamFileNumber, n)) throw ToolError{std::string(kParamFile) + ": cannot be read"};
      p.records.ParamRecord.department_name = after.departments[k];
      Require(app::WriteParam(p, kParamFileNumber, n));
    }
  });
}

}  // namespace

std::string ShowSettings(ShopTool& tool) {
  const Settings s = ReadSettings(tool);
  std::string text;
  for (const IdentityField& f : kIdentityFields) text += std::string(f.key) + "=" + Utf8Of(s.identity[f.field]) + "\n";
  for (size_t n = 1; n <= s.codes.size(); ++n) {
    const std::string station = "station." + std::to_string(n);
    text += station + ".printer=" + std::to_string(s.codes[n - 1][0]) + "\n";
    text += station + ".scanner=" + std::to_string(ScannerPortOf(s.codes[n - 1])) + "\n";
  }
  for (size_t n = 1; n <= s.departments.size(); ++n) {
    text += "department." + std::to_string(n) + "=" + Utf8Of(s.departments[n - 1]) + "\n";
  }
  return text;
}

std::string ApplySettings(ShopTool& tool, const std::vector<std::string>& assignments) {
  const Settings before = ReadSettings(tool);
  Settings after = before;
  for (const std::string& assignment : assignments) Apply(after, assignment);
  std::vector<std::string> changed;
  if (after.identity != before.identity) {
    WriteIdentity(tool, after);
    changed.push_back(frame::kShopIdentityFile);
  }
  for (size_t k = 0; k < after.codes.size(); ++k) {
    if (after.codes[k] == before.codes[k]) continue;
    WriteStation(tool, after, k);
    changed.push_back(std::string(frame::kStationFile) + " (station " + std::to_string(k + 1) + ")");
  }
  if (after.departments != before.departments) {
    WriteDepartments(tool, before, after);
    changed.push_back("PARAMS.DAT");
  }
  if (changed.empty()) return "nothing changed";
  std::string text = "written: ";
  for (size_t k = 0; k < changed.size(); ++k) text += (k == 0 ? "" : ", ") + changed[k];
  return text;
}

}  // namespace shop::tools
