#pragma once
// The file-server services of a station: its connection (station) number,
// the server's date and time, logical-record locks by name, file sets,
// attributes and releases. Each routine that reports returns kNetDone or
// kNetFailed (UpdateFileSize the server's code, ControlPrintCapture always
// kNetDone).
//
// The server is Platform::locks; without one (a single station without the
// network) every request succeeds and the connection number is 0.
#include <array>
#include <cstdint>
#include <string>

#include "storage/context.h"

namespace shop::storage {

inline constexpr int16_t kNetDone = 0;
inline constexpr int16_t kNetFailed = 1;
// Completion code of a request about a file number that is not open.
inline constexpr int16_t kServerFailure = 0xFF;

inline constexpr size_t kFcbImageSize = 38;
using FcbImageBytes = std::array<uint8_t, kFcbImageSize>;

// Brings name to "D:NNNNNNNN.EEE": trimmed, upper case, the current drive
// when none is given, name and extension blank-padded or cut to 8 and 3. A
// name shorter than 2 characters, or one without a file name, clears the
// screen, shows "Bad Length FCB Passed In >" or "Illegal FCB Passed In >"
// followed by the name, and ends the program (throws ProgramExit).
void NormalizeFcbName(StorageContext& p, std::string& name);

// The unopened file control block the server is handed for a file name:
// drive number (A: = 1), 8 name and 3 extension bytes with every "_" sent as
// a blank, then 26 zero bytes. Normalises a copy of the name.
FcbImageBytes FcbImage(StorageContext& p, const std::string& name);

// The counted logical-record name of a record of a file open under fcb_name
// (an FcbName): 16, the drive letter, the 11 name bytes, then the record
// number's low and high byte as upper-case hexadecimal digits.
std::string RecordLockName(const std::string& fcb_name, int16_t record);

// Two upper-case hexadecimal digits: 5 gives "05", 26 gives "1A".
std::string StationNumberText(int connection);

// The attribute byte of a flag text: shareable 80h, system 04h, hidden 02h,
// read-only 01h, each on unless its character is "N" (a missing character
// counts as on).
uint8_t AttributeByte(const std::string& flags);

// Year, month, day, hour, minute, second as two decimal digits each, then
// the weekday's low four bits as one digit. Every character is a digit: a
// byte above 99 gives its last two digits, a weekday above 9 its last one.
std::string ServerDateTimeText(const std::array<uint8_t, 7>& bytes);

// Files open by number, as the routines with a file number see them.
void NoteOpenFile(StorageContext& p, int16_t file_number, const std::string& name);
void NoteClosedFile(StorageContext& p, int16_t file_number);

void GetStationNumber(StorageContext& p, std::string& station);
void GetServerDateTime(StorageContext& p, std::string& stamp);

[[nodiscard]] int16_t SetFileAttributes(StorageContext& p, const std::string& flags, const std::string& name);
[[nodiscard]] int16_t UpdateFileSize(StorageContext& p, int16_t file_number);
[[nodiscard]] int16_t LogFile(StorageContext& p, const std::string& name);
[[nodiscard]] int16_t ClearFile(StorageContext& p, const std::string& name);
[[nodiscard]] int16_t LockFileSet(StorageContext& p, int16_t mode);
void ClearFileSet(StorageContext& p);

[[nodiscard]] int16_t LogRecord(StorageContext& p, int16_t file_number, int16_t record);
[[nodiscard]] int16_t LogNamedRecord(StorageContext& p, const std::string& name);
// Mode 0 refuses at once when another station holds a logged name, mode 1
// sleeps until all are free; any other mode is refused.
[[nodiscard]] int16_t LockRecordSet(StorageContext& p, int16_t mode);
// Whether the station still holds the lock of a record it logged and
// locked, asked of the server: kNetFailed when the server has let it go or
// another station holds it now (p.net.last_failure says why when the server
// could not tell). Without a server, kNetDone.
[[nodiscard]] int16_t ConfirmRecord(StorageContext& p, int16_t file_number, int16_t record);
[[nodiscard]] int16_t ClearRecord(StorageContext& p, int16_t file_number, int16_t record);
[[nodiscard]] int16_t ClearNamedRecord(StorageContext& p, const std::string& name);
void ClearRecordSet(StorageContext& p);

[[nodiscard]] int16_t ControlPrintCapture(StorageContext& p, int16_t function);

// The claim a tool that must be alone with the shop's files (shopdata
// reindex) holds for its whole run, before it takes every station's.
inline constexpr const char* kReindexClaim = "SHOP REINDEX";
// Whether another station holds that claim: asked by a program that found
// its station's presence claim taken, to tell the operator why.
bool ReindexRunning(StorageContext& p);

}  // namespace shop::storage
