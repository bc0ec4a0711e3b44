/*
 * Moves typed fields in and out of a record's byte buffer, and reads, locks and writes whole
 * records of an open data file. Stored bytes reach the variables through GetText, GetInt16 and
 * GetAmount; the Put routines take them back and silently skip a field that does not fit whole. A
 * locked write goes through CheckRecordWritable, LockRecordForWrite, WriteRecordBytes and
 * ReleaseRecordLock, in that order. The two lock steps report a refusal with the reason the
 * network layer left in p.net.last_failure.
 */
#include "frame/record_bytes.h"

#include <algorithm>
#include <cctype>

#include "storage/keyed_access.h"
#include "storage/network.h"
#include "values/bcd.h"
#include "values/decimal_text.h"
#include "values/justify.h"

namespace shop::frame {
namespace {

constexpr size_t kCodeNumberPart = 7;

// Comparing width with the space left avoids offset + width, which could wrap round. With 10
// bytes, offset 8 takes width 2 but not 3, and offset 12 is rejected before the subtraction could
// go below zero.
bool Fits(std::span<const uint8_t> bytes, size_t offset, size_t width) {
  return offset <= bytes.size() && width <= bytes.size() - offset;
}

// Only the blank character counts: zero bytes, such as GetText leaves past the end of the buffer,
// stay in the text. All blanks give an empty text.
std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string TrimTrailingBlanks(const std::string& text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// The justify routines change result in place and take a 16-bit width, so width must stay within
// 32767.
std::string Justified(const std::string& text, size_t width, bool right) {
  int16_t mode = 1;
  int16_t w = static_cast<int16_t>(width);
  int16_t unused = 0;
  std::string result = text;
  if (right) {
    values::RightJustify(mode, w, unused, result);
  } else {
    values::LeftJustify(mode, w, unused, result);
  }
  return result;
}

std::string Fitted(const std::string& text, size_t width, TextWrite rule) {
  switch (rule) {
    case TextWrite::Right: return RightJustified(text, width);
    case TextWrite::Location:
      if (values::NumericValue(text) > values::Decimal(0)) return RightJustified(text, width);
      return LeftJustified(text, width);
    case TextWrite::Left: break;
  }
  return LeftJustified(text, width);
}

std::string AsRead(const std::string& stored, TextRead rule) {
  switch (rule) {
    case TextRead::Trimmed: return TrimBlanks(stored);
    case TextRead::TrimTrailing: return TrimTrailingBlanks(stored);
    case TextRead::CustomerCode:
      // Only the first 7 characters decide, but the trim covers the whole text. Any other code
      // keeps its padding, so its leading blanks survive.
      if (values::NumericValue(stored.substr(0, kCodeNumberPart)) > values::Decimal(0)) return TrimBlanks(stored);
      return stored;
    case TextRead::AsStored: break;
  }
  return stored;
}

}  // namespace

int16_t GetInt16(std::span<const uint8_t> bytes, size_t offset) {
  if (!Fits(bytes, offset, 2)) return 0;
  // Low byte first: bytes FE FF join to FFFE, which the signed cast turns into -2.
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
}

void PutInt16(std::span<uint8_t> bytes, size_t offset, int16_t value) {
  // Both bytes fit or neither is written, so no half number is left in the record.
  if (!Fits(bytes, offset, 2)) return;
  const auto v = static_cast<uint16_t>(value);
  bytes[offset] = static_cast<uint8_t>(v & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(v >> 8);
}

values::Decimal GetAmount(std::span<const uint8_t> bytes, size_t offset) {
  if (!Fits(bytes, offset, values::kShortBcdSize)) return {};
  return values::DecodeShortBcd(bytes.subspan(offset, values::kShortBcdSize)).value;
}

void PutAmount(std::span<uint8_t> bytes, size_t offset, const values::Decimal& value) {
  if (!Fits(bytes, offset, values::kShortBcdSize)) return;
  const auto stored = values::EncodeShortBcd(value);
  std::copy(stored.begin(), stored.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::string GetText(std::span<const uint8_t> bytes, size_t offset, size_t width, TextRead rule) {
  std::string stored(width, '\0');
  // A field cut off by the buffer's end keeps the bytes it has: width 5 with 3 bytes left gives
  // those 3 and two zero bytes, and rule is applied to all 5.
  for (size_t i = 0; i < width && offset + i < bytes.size(); ++i) stored[i] = static_cast<char>(bytes[offset + i]);
  return AsRead(stored, rule);
}

void PutText(std::span<uint8_t> bytes, size_t offset, size_t width, const std::string& text, TextWrite rule) {
  if (!Fits(bytes, offset, width)) return;
  const std::string fitted = Fitted(text, width, rule);
  for (size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<uint8_t>(fitted[i]);
}

std::string LeftJustified(const std::string& text, size_t width) { return Justified(text, width, false); }
std::string RightJustified(const std::string& text, size_t width) { return Justified(text, width, true); }

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool ReadRecordBytes(Program& p, int16_t n, int32_t r, size_t size, RecordBytes& bytes) {
  if (!storage::ReadRandomRecord(p, n, r, bytes)) return false;
  // Grows but never shrinks: a record longer than size keeps its tail, so a read, change and
  // write-back does not lose it.
  if (bytes.size() < size) bytes.resize(size, 0);
  return true;
}

namespace {

std::string RecordFileName(Program& p, int16_t n) {
  const storage::RandomFile* f = storage::RandomFileAt(p, n);
  return f != nullptr ? f->file->name() : "file " + std::to_string(n);
}

// Why the network layer's last call failed: the server's reason, or a plain
// refusal when it gave none.
std::string LockFailure(const Program& p) {
  return p.net.last_failure.ok() ? "refused" : p.net.last_failure.message();
}

}  // namespace

platform::Status RecordWriteError(Program& p, int16_t n, int32_t r, const std::string& why) {
  return platform::Status::Error("cannot write record " + std::to_string(r) + " of " + RecordFileName(p, n) + ": " + why);
}

platform::Status CheckRecordWritable(Program& p, int16_t n, int32_t r) {
  if (storage::RandomFileAt(p, n) == nullptr) return RecordWriteError(p, n, r, "the file is not open");
  if (r < 1 || r > storage::kMaxRecordNumber) return RecordWriteError(p, n, r, "not a record number");
  return platform::Status::Ok();
}

platform::Status LockRecordForWrite(Program& p, int16_t n, int32_t r, int16_t lock_record) {
  int16_t status = storage::kNetDone;
  storage::LogRecord(p, status, n, lock_record);
  // The lock is asked for only once the name is in the log.
  if (status == storage::kNetDone) storage::LockRecordSet(p, status, 1);
  if (status == storage::kNetDone) return platform::Status::Ok();
  // Read before ClearRecord, itself a network call that may replace last_failure.
  const std::string why = LockFailure(p);
  // A status of its own: a failed clear does not hide the refused lock, which is what the caller
  // is told.
  int16_t cleared = storage::kNetDone;
  storage::ClearRecord(p, cleared, n, lock_record);  // out of the log; nothing was granted
  return RecordWriteError(p, n, r, "the lock on record " + std::to_string(lock_record) + " was not granted (" + why + ")");
}

platform::Status ReleaseRecordLock(Program& p, int16_t n, int32_t r, int16_t lock_record) {
  int16_t status = storage::kNetDone;
  storage::ClearRecord(p, status, n, lock_record);
  if (status == storage::kNetDone) return platform::Status::Ok();
  return platform::Status::Error("record " + std::to_string(r) + " of " + RecordFileName(p, n) +
                                 " was written, but the lock on record " + std::to_string(lock_record) +
                                 " could not be released (" + LockFailure(p) + ")");
}

platform::Status WriteRecordBytes(Program& p, int16_t n, int32_t r, const RecordBytes& bytes) {
  const storage::RandomFile* f = storage::RandomFileAt(p, n);
  if (f == nullptr) return RecordWriteError(p, n, r, "the file is not open");
  // min keeps the copy within bytes; the resize then pads. For a record length of 128, 100 bytes
  // gain 28 zeros and 130 lose their last 2.
  RecordBytes record(bytes.begin(), bytes.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(bytes.size()), f->record_length));
  record.resize(static_cast<size_t>(f->record_length), 0);
  if (!storage::WriteRandomRecord(p, n, r, record)) return RecordWriteError(p, n, r, "the file cannot be written");
  return platform::Status::Ok();
}

}  // namespace shop::frame
