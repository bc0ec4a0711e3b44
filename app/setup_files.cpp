/*
 * Loads the shop's setup files into p.shop: the file directory, the station configuration, the
 * shop identity and the operator list. Each loader opens its file, takes the fields strictly in
 * file order, and then closes the file and releases its name from the network log. A missing file,
 * a missing field or a bad number ends the program through EndWithMessage, so the loaders return
 * no status. LoadOperatorList gets its file name through FileParams, while the others use fixed
 * names.
 */
#include "app/setup_files.h"

#include <memory>

#include "app/customer_record.h"
#include "app/exit.h"
#include "app/param_record.h"
#include "app/ticket_record.h"
#include "frame/file_params.h"
#include "platform/seqtext.h"
#include "storage/network.h"
#include "values/justify.h"
#include "platform/text.h"

namespace shop::app {
namespace {

using platform::SeqTextReader;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::unique_ptr<platform::File> OpenSetupFile(Program& p, const std::string& name) {
  RequireFile(p, name);
  std::unique_ptr<platform::File> file;
  platform::Status opened = p.os.files->open(name, platform::OpenMode::Read, &file);
  // EndWithMessage does not return, so callers can use the pointer without a check.
  if (!opened.ok()) EndWithMessage(p, opened.message());
  return file;
}

void CloseSetupFile(Program& p, std::unique_ptr<platform::File>& file, const std::string& name) {
  // The file is closed before its name leaves the log.
  file.reset();
  ReleaseFile(p, name);
}

std::string TakeField(Program& p, SeqTextReader& reader) {
  std::string field;
  platform::Status taken = reader.take(&field);
  // The reader's own status comes first, since it tells of a failed read; otherwise the message of
  // the take itself is shown.
  if (!taken.ok()) EndWithMessage(p, reader.status().ok() ? taken.message() : reader.status().message());
  return field;
}

// A field that must be a whole number; `what` names it in the message.
int16_t TakeNumber(Program& p, SeqTextReader& reader, const std::string& what) {
  std::string field = TakeField(p, reader);
  std::optional<int16_t> number = frame::WholeNumberField(field);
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
  // Outside 1 to 20, so if no connection number replaces it, station 1 is kept.
  std::string digits = "99";
  storage::GetStationNumber(p, digits);
  std::optional<int> station = frame::StationFromConnection(digits);
  if (!station) return;
  int16_t mode = 2, width = 2, number = 0;
  std::string text = std::to_string(*station);
  values::RightJustify(mode, width, number, text);
  // Stored before the check, because the error message prints it from config.
  config[frame::kStationNumber] = text;
  if (*station > station_count) {
    p.os.console->writeConsole("ERROR STATION #" + config[frame::kStationNumber] + " > " + config[frame::kStationCount]);
    throw ProgramExit{1};
  }
}

// The file directory entries whose records the programs lay out themselves,
// with the record length of that layout.
struct KnownLayout {
  int entry;
  int16_t length;
};
constexpr KnownLayout kKnownLayouts[] = {
    {kCustomerLogicalFile, static_cast<int16_t>(kCustomerRecordSize)},
    {kTicketLogicalFile, static_cast<int16_t>(kTicketRecordSize)},
    {frame::kOperatorListFile, 40},
    {kParamLogicalFile, 256},
};

// A record length the layout does not have would read every record wrong
// (0 or less: the file could not be used at all).
void RequireKnownLayout(Program& p, int j, int16_t length) {
  for (const KnownLayout& known : kKnownLayouts) {
    // Entries without a known layout pass with any length. For a known one the match must be
    // exact: the customer file with 256 instead of 248 ends the program, and so does 0.
    if (known.entry != j || length == known.length) continue;
    const std::string name = text::TrimBlanks(p.shop.FileDirectory[j][5]);
    EndWithMessage(p, std::string(frame::kFileDirectoryFile) + " entry " + std::to_string(j) +
                          (name.empty() ? "" : " (" + name + ")") + ": record length " + std::to_string(length) +
                          ", not " + std::to_string(known.length));
  }
}

}  // namespace

void ReleaseFile(Program& p, const std::string& name) { (void)storage::ClearFile(p, name); }

void LoadFileDirectory(Program& p) {
  auto file = OpenSetupFile(p, frame::kFileDirectoryFile);
  SeqTextReader reader(*file);
  // Each entry takes seven fields in a row, a label and six values. The label is not kept but must
  // still be taken, or every later field would shift by one.
  for (int j = 1; j <= frame::kDirectoryEntries; ++j) {
    auto& entry = p.shop.FileDirectory[j];
    TakeField(p, reader);  // the label
    for (int field = 1; field <= 6; ++field) entry[field] = TakeField(p, reader);
    std::optional<int16_t> length = frame::WholeNumberField(entry[4]);
    if (!length) {
      EndWithMessage(p, std::string(frame::kFileDirectoryFile) + " entry " + std::to_string(j) + ": record length " +
                            Quoted(entry[4]) + " is not a number");
    }
    // Checked before any file of the entry is looked up, so a wrong length stops the run at the
    // first entry that has one.
    RequireKnownLayout(p, j, *length);
    // Field 1 goes before the colon and field 5 after it: "C" and "TICKETS.DAT" give
    // "C:TICKETS.DAT".
    std::string data_file = entry[1] + ":" + entry[5];
    // An entry with length 0 or less, or whose file does not exist, has nothing to release.
    if (*length > 0 && p.os.files->exists(data_file)) ReleaseFile(p, data_file);
  }
  CloseSetupFile(p, file, frame::kFileDirectoryFile);
}

void LoadStationConfig(Program& p) {
  auto& config = p.shop.ShopConfig;
  auto file = OpenSetupFile(p, frame::kStationFile);
  platform::TextRecordFile records(*file, frame::kStationRecordLength);
  SeqTextReader header = ReadRecord(p, records, 1);
  config[frame::kStationCount] = TakeField(p, header);
  config[10] = TakeField(p, header);
  config[11] = TakeField(p, header);
  std::optional<int16_t> station_count = frame::WholeNumberField(config[frame::kStationCount]);
  if (!station_count) {
    EndWithMessage(p, std::string(frame::kStationFile) + ": station count " + Quoted(config[frame::kStationCount]) +
                          " is not a number");
  }
  // The default must be in place first: TakeNetworkStation returns without touching it when the
  // connection gives no station, and the marker file skips that call altogether.
  config[frame::kStationNumber] = " 1";
  if (!p.os.files->exists(frame::kSingleStationMarker)) TakeNetworkStation(p, *station_count);

  // Record 1 is the header, so station 1 reads record 2 and station 3 reads record 4. The number
  // is read back from config, which holds either the default or the network station by now.
  SeqTextReader codes = ReadRecord(p, records, *frame::WholeNumberField(config[frame::kStationNumber]) + 1);
  // The codes are appended one by one, so without this a second load would add to the first.
  config[frame::kStationCodes].clear();
  for (int i = 1; i <= frame::kStationCodeFields; ++i) config[frame::kStationCodes] += frame::TwoDigitCode(TakeField(p, codes));
  CloseSetupFile(p, file, frame::kStationFile);
}

void LoadShopIdentity(Program& p, int fields) {
  auto& config = p.shop.ShopConfig;
  auto file = OpenSetupFile(p, frame::kShopIdentityFile);
  SeqTextReader reader(*file);
  // The first field of the file belongs in slot 4 and the next three in slots 1 to 3; the list
  // follows the file's order.
  for (int index : {4, 1, 2, 3}) config[index] = TakeField(p, reader);
  std::string city = TakeField(p, reader);
  std::string state = TakeField(p, reader);
  std::string zip = TakeField(p, reader);
  std::string telephone = TakeField(p, reader);
  if (fields >= frame::kPhysicalShopIdentityFields) {
    // Eight fields have been taken so far. Fields 9 to 12 are taken only to reach 13 to 15, which
    // go into the slots of the same number.
    for (int skipped = 9; skipped <= 12; ++skipped) TakeField(p, reader);
    for (int index : {13, 14, 15}) config[index] = TakeField(p, reader);
  }
  config[frame::kShopTelephone] = text::TrimBlanks(telephone);
  config[frame::kShopCityLine] = frame::CityLine(city, state, zip);
  CloseSetupFile(p, file, frame::kShopIdentityFile);
}

void LoadOperatorList(Program& p) {
  // Must run first, since it sets DataFileName for this logical file.
  frame::FileParams(p, frame::kOperatorListFile);
  const std::string name = p.files.DataFileName;
  auto file = OpenSetupFile(p, name);
  SeqTextReader reader(*file);
  for (int i = 1; i <= frame::kOperatorCount; ++i) {
    p.shop.OperatorNames[i] = TakeField(p, reader);
    // The prefix places the error, as in: entry 3: operator number "x" is not a number.
    p.shop.OperatorNumbers[i] = TakeNumber(p, reader, name + " entry " + std::to_string(i) + ": operator number");
  }
  CloseSetupFile(p, file, name);
}

std::string OperatorText(const Program& p, int16_t number) {
  for (int i = 1; i <= frame::kOperatorCount; ++i) {
    // The first match wins when a number occurs twice. Names shorter than four characters come
    // back whole, and an unknown number gives an empty text.
    if (p.shop.OperatorNumbers[i] == number) return p.shop.OperatorNames[i].substr(0, 4);
  }
  return "";
}

}  // namespace shop::app
