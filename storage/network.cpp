#include "storage/network.h"

#include <algorithm>
#include <cctype>

#include "ui/screen.h"
#include "ui/video.h"
#include "platform/text.h"

namespace shop::storage {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr size_t kFcbNameLength = 14;  // "D:" + 8 + "." + 3
constexpr size_t kRecordNameLength = 16;
constexpr size_t kLongestRecordName = 255;  // what the count byte can say

std::string HexByte(uint8_t value) { return {kHexDigits[value >> 4], kHexDigits[value & 0x0F]}; }

[[noreturn]] void EndWithMessage(StorageContext& p, const std::string& message) {
  ui::ClearToEnd(p, 1, 1);
  ui::PrintAt(p, 1, 1, message);
  throw ProgramExit{1};
}

// The file as the server knows it: drive letter and the 11 name bytes of
// its control block image.
std::string ServerFileKey(const FcbImageBytes& image) {
  std::string key(1, static_cast<char>(image[0] + 0x40));
  key.append(image.begin() + 1, image.begin() + 12);
  return key;
}

// The DOS name of a server file key ("CKR1     MAS" is "C:KR1.MAS").
std::string DosNameOfKey(const std::string& key) {
  const std::string base = text::TrimBlanks(key.substr(1, 8)), extension = text::TrimBlanks(key.substr(9, 3));
  return std::string(1, key[0]) + ":" + base + (extension.empty() ? "" : "." + extension);
}

// The lock of a file of the file sets. The leading zero byte keeps file
// locks apart from logical-record names, as the server keeps its two tables.
std::string FileLockName(const std::string& key) { return std::string(1, '\0') + key; }

int16_t Report(StorageContext& p, platform::Status s) {
  if (s.ok() && p.net.last_failure.ok()) return kNetDone;  // nothing to note
  const int16_t status = s.ok() ? kNetDone : kNetFailed;
  p.net.last_failure = std::move(s);
  return status;
}

int16_t LockNames(StorageContext& p, const std::vector<std::string>& names, int16_t mode) {
  if (mode != 0 && mode != 1) return Report(p, platform::Status::Error("lock mode must be 0 or 1"));
  if (!p.os.locks || names.empty()) return Report(p, platform::Status::Ok());
  bool granted = false;
  const int16_t status = Report(p, p.os.locks->lockSet(names, mode == 1, &granted));
  return granted ? status : kNetFailed;
}

platform::Status UnlockName(StorageContext& p, const std::string& name) {
  return p.os.locks ? p.os.locks->unlock(name) : platform::Status::Ok();
}

// Unlocks every name, keeping the first failure.
int16_t UnlockAll(StorageContext& p, const std::vector<std::string>& names) {
  platform::Status first;
  for (const std::string& name : names) {
    platform::Status s = UnlockName(p, name);
    if (first.ok()) first = std::move(s);
  }
  return Report(p, first);
}

// A log holds a few names, each once.
std::vector<std::string>::iterator Find(std::vector<std::string>& log, const std::string& name) {
  auto it = log.begin();
  while (it != log.end() && *it != name) ++it;
  return it;
}

void AddOnce(std::vector<std::string>& log, const std::string& name) {
  if (Find(log, name) == log.end()) log.push_back(name);
}

void Remove(std::vector<std::string>& log, const std::string& name) {
  auto it = Find(log, name);
  if (it != log.end()) log.erase(it);
}

// The record name of a file open by number, without its count byte; empty
// when the file is not open.
std::string OpenFileRecordName(StorageContext& p, int16_t file_number, int16_t record) {
  auto it = p.net.open_files.find(file_number);
  if (it == p.net.open_files.end()) return {};
  return RecordLockName(it->second, record).substr(1);
}

int16_t NotOpen(StorageContext& p, int16_t file_number) {
  return Report(p, platform::Status::Error("file number " + std::to_string(file_number) + " is not open"));
}

// Day of the week of a Gregorian date, 0 for Sunday.
int Weekday(int year, int month, int day) {
  static const int kMonthOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) --year;
  return (year + year / 4 - year / 100 + year / 400 + kMonthOffset[(month + 11) % 12] + day) % 7;
}

// The value of n decimal digits of text at pos; 0 when they are not digits.
int DigitsAt(const std::string& text, size_t pos, size_t n) {
  if (pos + n > text.size()) return 0;
  int value = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

void Overwrite(std::string& target, const std::string& text) {
  if (target.size() < text.size()) target.resize(text.size(), ' ');
  target.replace(0, text.size(), text);
}

}  // namespace

void NormalizeFcbName(StorageContext& p, std::string& name) {
  std::string text = text::TrimBlanks(name);
  if (text.size() < 2) EndWithMessage(p, "Bad Length FCB Passed In >" + text);
  text = text::UpperCase(text);
  if (text.find(':') == std::string::npos) text = std::string(1, p.os.files->currentDrive()) + ":" + text;
  if (text.find('.') == std::string::npos) text += ".   ";
  const size_t point = text.find('.');
  const std::string normal =
      (text.substr(0, point) + std::string(10, ' ')).substr(0, 10) + "." + (text.substr(point + 1) + "   ").substr(0, 3);
  if (normal[2] == ' ') EndWithMessage(p, "Illegal FCB Passed In >" + normal);
  name = normal;
}

FcbImageBytes FcbImage(StorageContext& p, const std::string& name) {
  std::string normal = name;
  NormalizeFcbName(p, normal);
  FcbImageBytes image{};
  image[0] = static_cast<uint8_t>(normal[0] - 0x40);
  const std::string name_bytes = normal.substr(2, 8) + normal.substr(11, 3);
  for (size_t i = 0; i < name_bytes.size(); ++i)
    image[1 + i] = static_cast<uint8_t>(name_bytes[i] == '_' ? ' ' : name_bytes[i]);
  return image;
}

std::string RecordLockName(const std::string& fcb_name, int16_t record) {
  std::string fcb = fcb_name;
  fcb.resize(kFcbNameLength, ' ');
  const auto number = static_cast<uint16_t>(record);
  return std::string(1, static_cast<char>(kRecordNameLength)) + fcb[0] + fcb.substr(2, 8) + fcb.substr(11, 3) +
         HexByte(number & 0xFF) + HexByte(number >> 8);
}

std::string StationNumberText(int connection) { return HexByte(static_cast<uint8_t>(connection)); }

uint8_t AttributeByte(const std::string& flags) {
  static const uint8_t kBits[] = {0x80, 0x04, 0x02, 0x01};
  uint8_t byte = 0;
  for (size_t i = 0; i < 4; ++i)
    if (i >= flags.size() || flags[i] != 'N') byte |= kBits[i];
  return byte;
}

std::string ServerDateTimeText(const std::array<uint8_t, 7>& bytes) {
  std::string text;
  for (size_t i = 0; i < 6; ++i) {
    text += static_cast<char>('0' + bytes[i] / 10 % 10);
    text += static_cast<char>('0' + bytes[i] % 10);
  }
  text += static_cast<char>('0' + (bytes[6] & 0x0F) % 10);
  return text;
}

void NoteOpenFile(StorageContext& p, int16_t file_number, const std::string& name) {
  std::string normal = name;
  NormalizeFcbName(p, normal);
  p.net.open_files[file_number] = normal;
}

void NoteClosedFile(StorageContext& p, int16_t file_number) { p.net.open_files.erase(file_number); }

void GetStationNumber(StorageContext& p, std::string& station) {
  Overwrite(station, StationNumberText(p.os.locks ? p.os.locks->connectionNumber() : 0));
}

// The server's clock is the station's: a shared directory has no other.
void GetServerDateTime(StorageContext& p, std::string& stamp) {
  const std::string date = p.os.clock->dosDate();  // mm-dd-yyyy
  const std::string time = p.os.clock->dosTime();  // hh:mm:ss
  const int year = DigitsAt(date, 6, 4), month = DigitsAt(date, 0, 2), day = DigitsAt(date, 3, 2);
  const bool real_date = month >= 1 && month <= 12 && day >= 1;
  const std::array<uint8_t, 7> bytes = {
      static_cast<uint8_t>(year % 100),          static_cast<uint8_t>(month),
      static_cast<uint8_t>(day),                 static_cast<uint8_t>(DigitsAt(time, 0, 2)),
      static_cast<uint8_t>(DigitsAt(time, 3, 2)), static_cast<uint8_t>(DigitsAt(time, 6, 2)),
      static_cast<uint8_t>(real_date ? Weekday(year, month, day) : 0)};
  Overwrite(stamp, ServerDateTimeText(bytes));
}

// A shared directory needs nothing to make a file shareable, system or
// hidden; a read-only file it cannot give through the file seam, so that
// request is refused rather than reported done.
int16_t SetFileAttributes(StorageContext& p, const std::string& flags, const std::string& name) {
  const std::string key = ServerFileKey(FcbImage(p, name));
  if (!p.os.files->exists(DosNameOfKey(key))) return Report(p, platform::Status::Error("no file " + DosNameOfKey(key)));
  if (AttributeByte(flags) & 0x01)
    return Report(p, platform::Status::Error("cannot make " + DosNameOfKey(key) + " read-only"));
  return Report(p, platform::Status::Ok());
}

// The host keeps every size current; the server has nothing to do for a
// file that is open.
int16_t UpdateFileSize(StorageContext& p, int16_t file_number) {
  return p.net.open_files.count(file_number) ? kNetDone : kServerFailure;
}

int16_t LogFile(StorageContext& p, const std::string& name) {
  AddOnce(p.net.logged_files, ServerFileKey(FcbImage(p, name)));
  return Report(p, platform::Status::Ok());
}

// Drops every claim of the station on the file: its place in the file log
// with the file's lock, and the logical records named after the file.
int16_t ClearFile(StorageContext& p, const std::string& name) {
  const std::string key = ServerFileKey(FcbImage(p, name));
  std::vector<std::string> names = {FileLockName(key)};
  Remove(p.net.logged_files, key);
  auto& records = p.net.logged_records;
  auto of_file = [&](const std::string& record) {
    return record.size() == kRecordNameLength && record.compare(0, key.size(), key) == 0;
  };
  std::copy_if(records.begin(), records.end(), std::back_inserter(names), of_file);
  records.erase(std::remove_if(records.begin(), records.end(), of_file), records.end());
  return UnlockAll(p, names);
}

int16_t LockFileSet(StorageContext& p, int16_t mode) {
  std::vector<std::string> names;
  for (const std::string& key : p.net.logged_files) names.push_back(FileLockName(key));
  return LockNames(p, names, mode);
}

void ClearFileSet(StorageContext& p) {
  std::vector<std::string> names;
  for (const std::string& key : p.net.logged_files) names.push_back(FileLockName(key));
  p.net.logged_files.clear();
  UnlockAll(p, names);
}

int16_t LogRecord(StorageContext& p, int16_t file_number, int16_t record) {
  const std::string name = OpenFileRecordName(p, file_number, record);
  if (name.empty()) return NotOpen(p, file_number);
  AddOnce(p.net.logged_records, name);
  return Report(p, platform::Status::Ok());
}

int16_t LogNamedRecord(StorageContext& p, const std::string& name) {
  if (name.empty() || name.size() > kLongestRecordName)
    return Report(p, platform::Status::Error("a record name holds 1 to 255 characters"));
  AddOnce(p.net.logged_records, name);
  return Report(p, platform::Status::Ok());
}

int16_t LockRecordSet(StorageContext& p, int16_t mode) { return LockNames(p, p.net.logged_records, mode); }

int16_t ConfirmRecord(StorageContext& p, int16_t file_number, int16_t record) {
  const std::string name = OpenFileRecordName(p, file_number, record);
  if (name.empty()) return NotOpen(p, file_number);
  if (!p.os.locks) return Report(p, platform::Status::Ok());
  bool held = false;
  const bool logged = Find(p.net.logged_records, name) != p.net.logged_records.end();
  const int16_t status = Report(p, logged ? p.os.locks->confirm(name, &held) : platform::Status::Ok());
  return held ? status : kNetFailed;
}

int16_t ClearRecord(StorageContext& p, int16_t file_number, int16_t record) {
  const std::string name = OpenFileRecordName(p, file_number, record);
  if (name.empty()) return NotOpen(p, file_number);
  return ClearNamedRecord(p, name);
}

int16_t ClearNamedRecord(StorageContext& p, const std::string& name) {
  Remove(p.net.logged_records, name);
  return Report(p, UnlockName(p, name));
}

void ClearRecordSet(StorageContext& p) {
  UnlockAll(p, p.net.logged_records);
  p.net.logged_records.clear();
}

// Taken and let go at once: only the reindex holds it for longer.
bool ReindexRunning(StorageContext& p) {
  bool granted = false;
  if (!p.os.locks || p.os.locks->holds(kReindexClaim)) return false;
  if (!p.os.locks->lockSet({kReindexClaim}, false, &granted).ok()) return false;
  if (granted) (void)p.os.locks->unlock(kReindexClaim);
  return !granted;
}

// Print capture belongs to the server's print queues, which a shared
// directory does not have; the request is accepted and has no effect.
int16_t ControlPrintCapture(StorageContext& /*p*/, int16_t /*function*/) { return kNetDone; }

}  // namespace shop::storage
