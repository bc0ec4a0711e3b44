#pragma once
// Field codecs shared by the binary record modules: each record layout is a
// set of tables (offset, width, variable, text rules) and these routines move
// the variables in and out of the record buffer byte by byte. Integers are
// 16-bit two's complement, low byte first; amounts the 4-byte BCD short form;
// texts fixed width and blank-padded. A field that reaches past the buffer
// reads as zero bytes and is not written.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frame/program.h"
#include "platform/status.h"
#include "values/decimal.h"

namespace shop::frame {

using RecordBytes = std::vector<uint8_t>;

// How a stored text becomes its variable.
enum class TextRead {
  AsStored,      // every byte, padding included
  Trimmed,       // blanks at both ends removed
  TrimTrailing,  // trailing blanks removed
  CustomerCode,  // trimmed when its first 7 characters are a number above 0
};

// How a variable is fitted to its width when written.
enum class TextWrite {
  Left,      // left-justified
  Right,     // right-justified
  Location,  // right-justified when its numeric value is above 0, else left
};

template <class R>
struct TextField {
  size_t offset;
  size_t width;
  std::string R::*member;
  TextRead read;
  TextWrite write;
};

template <class R>
struct IntField {
  size_t offset;
  int16_t R::*member;
};

template <class R>
struct AmountField {
  size_t offset;
  values::Decimal R::*member;
};

int16_t GetInt16(std::span<const uint8_t> bytes, size_t offset);
void PutInt16(std::span<uint8_t> bytes, size_t offset, int16_t value);
values::Decimal GetAmount(std::span<const uint8_t> bytes, size_t offset);
void PutAmount(std::span<uint8_t> bytes, size_t offset, const values::Decimal& value);
std::string GetText(std::span<const uint8_t> bytes, size_t offset, size_t width, TextRead rule);
void PutText(std::span<uint8_t> bytes, size_t offset, size_t width, const std::string& text, TextWrite rule);

// The text blanks trimmed, then blank-padded or cut to width at the right
// (Left) or at the left (Right).
std::string LeftJustified(const std::string& text, size_t width);
std::string RightJustified(const std::string& text, size_t width);
std::string UpperCase(std::string text);

template <class R>
void DecodeFields(std::span<const uint8_t> bytes, R& record, std::span<const TextField<R>> texts,
                  std::span<const IntField<R>> ints, std::span<const AmountField<R>> amounts) {
  for (const auto& f : texts) record.*f.member = GetText(bytes, f.offset, f.width, f.read);
  for (const auto& f : ints) record.*f.member = GetInt16(bytes, f.offset);
  for (const auto& f : amounts) record.*f.member = GetAmount(bytes, f.offset);
}

template <class R>
void EncodeFields(std::span<uint8_t> bytes, const R& record, std::span<const TextField<R>> texts,
                  std::span<const IntField<R>> ints, std::span<const AmountField<R>> amounts) {
  for (const auto& f : texts) PutText(bytes, f.offset, f.width, record.*f.member, f.write);
  for (const auto& f : ints) PutInt16(bytes, f.offset, record.*f.member);
  for (const auto& f : amounts) PutAmount(bytes, f.offset, record.*f.member);
}

// Record r of data file n, at least size bytes (what the file does not hold
// reads as zero). False when file n is not open or r is not a record number.
bool ReadRecordBytes(Program& p, int16_t n, int32_t r, size_t size, RecordBytes& bytes);

// Hands record r of data file n (at least size bytes) to decode. False when
// it cannot be read; decode is then not called.
template <class Decode>
bool ReadDecodedRecord(Program& p, int16_t n, int32_t r, size_t size, Decode decode) {
  RecordBytes bytes;
  if (!ReadRecordBytes(p, n, r, size, bytes)) return false;
  decode(std::span<const uint8_t>(bytes));
  return true;
}

// Runs write, which writes record r of data file n, under the
// logical-record lock of record lock_record of that file: logs the name and
// waits for the lock, runs write, clears the lock. A lock the server does not
// grant (a failed or lost lock call) is an error naming the record and the
// server's reason; write then does not run and the name is cleared from the
// log. A lock that cannot be released after the write is an error too.
// Nothing is locked when file n is not open or r is not a record number.
template <class Write>
platform::Status WriteUnderRecordLock(Program& p, int16_t n, int32_t r, int16_t lock_record, Write write);

// An error when data file n is not open or r is not a record number.
platform::Status CheckRecordWritable(Program& p, int16_t n, int32_t r);
platform::Status LockRecordForWrite(Program& p, int16_t n, int32_t r, int16_t lock_record);
platform::Status ReleaseRecordLock(Program& p, int16_t n, int32_t r, int16_t lock_record);

// Writes record r of data file n under the lock of lock_record: reads the
// stored record (at least size bytes), lets fill put the fields into it
// (bytes outside the fields keep what the file held) and writes it back.
template <class Fill>
platform::Status WriteLockedRecord(Program& p, int16_t n, int16_t lock_record, int32_t r, size_t size, Fill fill);

// The bytes of record r of data file n, cut or zero-padded to the file's
// record length.
platform::Status WriteRecordBytes(Program& p, int16_t n, int32_t r, const RecordBytes& bytes);
// "cannot write record <r> of <file>: <why>"
platform::Status RecordWriteError(Program& p, int16_t n, int32_t r, const std::string& why);

template <class Write>
platform::Status WriteUnderRecordLock(Program& p, int16_t n, int32_t r, int16_t lock_record, Write write) {
  if (platform::Status writable = CheckRecordWritable(p, n, r); !writable.ok()) return writable;
  if (platform::Status locked = LockRecordForWrite(p, n, r, lock_record); !locked.ok()) return locked;
  const platform::Status written = write();
  const platform::Status released = ReleaseRecordLock(p, n, r, lock_record);
  if (written.ok() || released.ok()) return written.ok() ? released : written;
  return platform::Status::Error(written.message() + "; " + released.message());
}

template <class Fill>
platform::Status WriteLockedRecord(Program& p, int16_t n, int16_t lock_record, int32_t r, size_t size, Fill fill) {
  return WriteUnderRecordLock(p, n, r, lock_record, [&]() {
    RecordBytes bytes;
    if (!ReadRecordBytes(p, n, r, size, bytes)) return RecordWriteError(p, n, r, "the stored record cannot be read");
    fill(std::span<uint8_t>(bytes));
    return WriteRecordBytes(p, n, r, bytes);
  });
}

}  // namespace shop::frame
