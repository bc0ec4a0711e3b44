#pragma once
// File access shared by the binary record modules: a record's bytes read from
// its data file, and written back under the record's logical-record lock.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "app/program.h"
#include "frame/record_codec.h"
#include "platform/status.h"

namespace shop::app {

using frame::RecordBytes;

// Record r of data file n, at least size bytes (what the file does not hold
// reads as zero). False when file n is not open or r is not a record number.
bool ReadRecordBytes(Program& p, int16_t n, int32_t r, size_t size, frame::RecordBytes& bytes);

// Whether record r of data file n lies past the end of the file: no byte
// of it is on file. *whole: the records the file holds, a last one cut
// short included.
bool RecordPastEnd(Program& p, int16_t n, int32_t r, uint64_t* whole = nullptr);

// Hands record r of data file n (at least size bytes) to decode. False when
// it cannot be read or lies past the file's end; decode is then not called.
template <class Decode>
bool ReadDecodedRecord(Program& p, int16_t n, int32_t r, size_t size, Decode decode) {
  frame::RecordBytes bytes;
  if (RecordPastEnd(p, n, r) || !ReadRecordBytes(p, n, r, size, bytes)) return false;
  decode(std::span<const uint8_t>(bytes));
  return true;
}

// What a program shows for record r of data file n that it could not read:
// for a record past the end "TICKETS.DAT Holds 250 Records; The Index Names
// Record 400", else what + " Record <r> Cannot Be Read".
std::string UnreadRecordMessage(Program& p, int16_t n, int32_t r, const std::string& what);

// Whether data file n holds every record its index (index_name) names;
// when not, the message above has been shown (Esc waited for).
bool ShowIfShorterThanIndex(Program& p, int16_t n, const std::string& index_name);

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
platform::Status WriteRecordBytes(Program& p, int16_t n, int32_t r, const frame::RecordBytes& bytes);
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
    frame::RecordBytes bytes;
    if (!ReadRecordBytes(p, n, r, size, bytes)) return RecordWriteError(p, n, r, "the stored record cannot be read");
    fill(std::span<uint8_t>(bytes));
    return WriteRecordBytes(p, n, r, bytes);
  });
}

}  // namespace shop::app
