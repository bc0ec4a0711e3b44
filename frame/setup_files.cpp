/*
 * Reads the setup text files into p.shop: the file directory, station settings, shop identity and
 * operator list. Each loader opens its file through OpenSetupFile, takes the fields in file order
 * and ends with CloseSetupFile. A file that cannot be opened or a field that cannot be read goes
 * to EndWithMessage; the code after such calls uses the missing value, so it relies on them not
 * returning. The station is chosen inside LoadStationConfig, since its number decides which record
 * is read next.
 */
#include "frame/setup_files.h"

#include <memory>

#include "frame/exit.h"
#include "frame/file_params.h"
#include "platform/seqtext.h"
#include "storage/network.h"
#include "values/justify.h"

namespace shop::frame {
namespace {

using platform::SeqTextReader;

std::string TrimBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::unique_ptr<platform::File> OpenSetupFile(Program& p, const std::string& name) {
  RequireFile(p, name);
  std::unique_ptr<platform::File> file;
  platform::Status opened = p.os.files->open(name, platform::OpenMode::Read, &file);
  if (!opened.ok()) EndWithMessage(p, opened.message());
  return file;
}

// The file object is destroyed first, so the name is not released while this program still holds
// the file.
void CloseSetupFile(Program& p, std::unique_ptr<platform::File>& file, const std::string& name) {
  file.reset();
  ReleaseFile(p, name);
}

std::string TakeField(Program& p, SeqTextReader& reader) {
  std::string field;
  platform::Status taken = reader.take(&field);
  if (!taken.ok()) EndWithMessage(p, reader.status().ok() ? taken.message() : reader.status().message());
  return field;
}

// A field that must be a whole number; `what` names it in the message.
int16_t TakeNumber(Program& p, SeqTextReader& reader, const std::string& what) {
  std::string field = TakeField(p, reader);
  std::optional<int16_t> number = WholeNumberField(field);
  if (!number) EndWithMessage(p, what + " " + Quoted(field) + " is not a number");
  return *number;
}

SeqTextReader ReadRecord(Program& p, platform::TextRecordFile& records, int64_t n) {
  std::optional<SeqTextReader> record;
  platform::Status read = records.read(n, &record);
  if (!read.ok()) EndWithMessage(p, read.message());
  return std::move(*record);
}

// A connection of 1 to 20 becomes StationNumber, which must not exceed the
// station count; any other connection keeps station 1.
void TakeNetworkStation(Program& p, int16_t station_count) {
  auto& config = p.shop.ShopConfig;
  // 99 in hex is 153, beyond the 20 stations, so if the call leaves digits as they are the station
  // stays 1.
  std::string digits = "99";
  storage::GetStationNumber(p, digits);
  std::optional<int> station = StationFromConnection(digits);
  if (!station) return;
  int16_t mode = 2, width = 2, number = 0;
  std::string text = std::to_string(*station);
  values::RightJustify(mode, width, number, text);
  // Stored before the check because the error message below prints it. A station equal to the
  // count is accepted.
  config[kStationNumber] = text;
  if (*station > station_count) {
    p.os.console->writeConsole("ERROR STATION #" + config[kStationNumber] + " > " + config[kStationCount]);
    throw ProgramExit{1};
  }
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void ReleaseFile(Program& p, const std::string& name) {
  int16_t status = 0;
  storage::ClearFile(p, status, name);
}

// Blank text counts as 0, while a lone sign or a non-digit after the sign gives nullopt.
std::optional<int16_t> WholeNumberField(std::string_view text) {
  std::string trimmed = TrimBlanks(text);
  if (trimmed.empty()) return 0;
  size_t pos = (trimmed[0] == '-' || trimmed[0] == '+') ? 1 : 0;
  if (pos == trimmed.size()) return std::nullopt;
  long value = 0;
  for (; pos < trimmed.size(); ++pos) {
    char c = trimmed[pos];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Stops long input before value can overflow. 32768 passes here because -32768 is valid; the
    // check after the loop rejects it without the minus sign.
    if (value > 32768) return std::nullopt;
  }
  if (trimmed[0] == '-') value = -value;
  if (value < -32768 || value > 32767) return std::nullopt;
  return static_cast<int16_t>(value);
}

std::optional<int> StationFromConnection(std::string_view hex_digits) {
  if (hex_digits.size() < 2) return std::nullopt;
  int high = HexDigitValue(hex_digits[0]), low = HexDigitValue(hex_digits[1]);
  if (high < 0 || low < 0) return std::nullopt;
  // The digits are hexadecimal: "0A" is station 10 and "14" is 20. Characters after the first two
  // are ignored.
  int station = high * 16 + low;
  if (station < 1 || station > kMaxStations) return std::nullopt;
  return station;
}

std::string TwoDigitCode(std::string_view code) {
  // The zeros in front guarantee two characters: "7" gives "07", blank gives "00", and "123" keeps
  // only "23".
  std::string padded = "00" + TrimBlanks(code);
  return padded.substr(padded.size() - 2);
}

std::string CityLine(std::string_view city, const std::string& state, std::string_view zip) {
  std::string zip_code = TrimBlanks(zip);
  // A nine-digit 123456789 becomes 12345-6789; five characters or fewer stay as they are.
  if (zip_code.size() > 5) zip_code = zip_code.substr(0, 5) + "-" + zip_code.substr(5);
  return TrimBlanks(city) + "  " + state + "    " + zip_code;
}

void LoadFileDirectory(Program& p) {
  auto file = OpenSetupFile(p, kFileDirectoryFile);
  SeqTextReader reader(*file);
  for (int j = 1; j <= kDirectoryEntries; ++j) {
    auto& entry = p.shop.FileDirectory[j];
    TakeField(p, reader);  // the label
    for (int field = 1; field <= 6; ++field) entry[field] = TakeField(p, reader);
    std::optional<int16_t> length = WholeNumberField(entry[4]);
    if (!length) {
      EndWithMessage(p, std::string(kFileDirectoryFile) + " entry " + std::to_string(j) + ": record length " +
                            Quoted(entry[4]) + " is not a number");
    }
    std::string data_file = entry[1] + ":" + entry[5];
    // An entry whose length is 0 or blank, or whose file does not exist, is passed over.
    if (*length > 0 && p.os.files->exists(data_file)) ReleaseFile(p, data_file);
  }
  CloseSetupFile(p, file, kFileDirectoryFile);
}

void LoadStationConfig(Program& p) {
  auto& config = p.shop.ShopConfig;
  auto file = OpenSetupFile(p, kStationFile);
  platform::TextRecordFile records(*file, kStationRecordLength);
  SeqTextReader header = ReadRecord(p, records, 1);
  config[kStationCount] = TakeField(p, header);
  config[10] = TakeField(p, header);
  config[11] = TakeField(p, header);
  std::optional<int16_t> station_count = WholeNumberField(config[kStationCount]);
  if (!station_count) {
    EndWithMessage(p, std::string(kStationFile) + ": station count " + Quoted(config[kStationCount]) +
                          " is not a number");
  }
  config[kStationNumber] = " 1";
  if (!p.os.files->exists(kSingleStationMarker)) TakeNetworkStation(p, *station_count);

  // Record 1 is the header, so station 3 reads record 4. The dereference holds because the station
  // number is " 1" or a number from 1 to 20 by now.
  SeqTextReader codes = ReadRecord(p, records, *WholeNumberField(config[kStationNumber]) + 1);
  // Emptied first, since the codes are appended and a second load would otherwise double them.
  config[kStationCodes].clear();
  for (int i = 1; i <= kStationCodeFields; ++i) config[kStationCodes] += TwoDigitCode(TakeField(p, codes));
  CloseSetupFile(p, file, kStationFile);
}

void LoadShopIdentity(Program& p, int fields) {
  auto& config = p.shop.ShopConfig;
  auto file = OpenSetupFile(p, kShopIdentityFile);
  SeqTextReader reader(*file);
  // The file's first field belongs in slot 4; this order is the file's, not the array's.
  for (int index : {4, 1, 2, 3}) config[index] = TakeField(p, reader);
  std::string city = TakeField(p, reader);
  std::string state = TakeField(p, reader);
  std::string zip = TakeField(p, reader);
  std::string telephone = TakeField(p, reader);
  if (fields >= kPhysicalShopIdentityFields) {
    // Fields 9 to 12 must still be taken, or slots 13 to 15 would get the wrong fields.
    for (int skipped = 9; skipped <= 12; ++skipped) TakeField(p, reader);
    for (int index : {13, 14, 15}) config[index] = TakeField(p, reader);
  }
  config[kShopTelephone] = TrimBlanks(telephone);
  config[kShopCityLine] = CityLine(city, state, zip);
  CloseSetupFile(p, file, kShopIdentityFile);
}

void LoadOperatorList(Program& p) {
  FileParams(p, kOperatorListFile);
  const std::string name = p.files.DataFileName;
  auto file = OpenSetupFile(p, name);
  SeqTextReader reader(*file);
  for (int i = 1; i <= kOperatorCount; ++i) {
    p.shop.OperatorNames[i] = TakeField(p, reader);
    p.shop.OperatorNumbers[i] = TakeNumber(p, reader, name + " entry " + std::to_string(i) + ": operator number");
  }
  CloseSetupFile(p, file, name);
}

std::string OperatorText(const Program& p, int16_t number) {
  // The first match wins when a number occurs twice. Blank number fields load as 0, so looking up
  // 0 finds the first entry with a blank or zero number.
  for (int i = 1; i <= kOperatorCount; ++i) {
    if (p.shop.OperatorNumbers[i] == number) return p.shop.OperatorNames[i].substr(0, 4);
  }
  return "";
}

}  // namespace shop::frame
