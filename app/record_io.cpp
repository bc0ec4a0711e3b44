/*
 * Reads and writes whole records as raw bytes and words the errors around them. A write passes
 * CheckRecordWritable, then LockRecordForWrite, then WriteRecordBytes, then ReleaseRecordLock; the
 * templates in the header keep that order, and the later steps rely on the earlier ones. The read
 * side compares record numbers with the file's size, so that a data file shorter than its index is
 * reported as such and not as a blank record.
 */
#include "app/record_io.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "storage/index_check.h"
#include "storage/keyed_access.h"
#include "storage/network.h"
#include "ui/screen.h"

namespace shop::app {

bool ReadRecordBytes(Program& p, int16_t n, int32_t r, size_t size, frame::RecordBytes& bytes) {
  if (!storage::ReadRandomRecord(p, n, r, bytes)) return false;
  // Only a short record is padded; a longer one stays whole, so bytes after the caller's fields
  // survive a read, fill and write back.
  if (bytes.size() < size) bytes.resize(size, 0);
  return true;
}

namespace {

std::string RecordFileName(Program& p, int16_t n) {
  const storage::RandomFile* f = storage::RandomFileAt(p, n);
  // The fallback, such as "file 3", lets an error be worded even when the file is not open.
  return f != nullptr ? f->file->name() : "file " + std::to_string(n);
}

// "TICKETS.DAT Holds 250 Records; The Index Names Record 400"
std::string ShortFileMessage(Program& p, int16_t n, uint64_t whole, uint32_t named) {
  const std::string name = RecordFileName(p, n);
  // Drops a drive prefix: "C:TICKETS.DAT" becomes "TICKETS.DAT". Without a colon find gives npos,
  // npos + 1 wraps to 0, and the whole name stays.
  return name.substr(name.find(':') + 1) + " Holds " + std::to_string(whole) + (whole == 1 ? " Record" : " Records") +
         "; The Index Names Record " + std::to_string(named);
}

// Why the network layer's last call failed: the server's reason, or a plain
// refusal when it gave none.
std::string LockFailure(const Program& p) {
  return p.net.last_failure.ok() ? "refused" : p.net.last_failure.message();
}

}  // namespace

bool RecordPastEnd(Program& p, int16_t n, int32_t r, uint64_t* whole) {
  const storage::RandomFile* f = storage::RandomFileAt(p, n);
  uint64_t size = 0;
  // False here means "not known to be past the end", and *whole is left untouched.
  if (f == nullptr || f->record_length < 1 || r < 1 || !f->file->size(&size).ok()) return false;
  // A last record cut short still counts: its bytes on file are read.
  const uint64_t length = static_cast<uint64_t>(f->record_length);
  // Rounds up: 1000 bytes at length 248 give (1000 + 247) / 248 = 5 records, the fifth with 8
  // bytes on file, so record 5 passes and record 6 is past the end.
  const uint64_t held = (size + length - 1) / length;
  if (whole != nullptr) *whole = held;
  return static_cast<uint64_t>(r) > held;
}

std::string UnreadRecordMessage(Program& p, int16_t n, int32_t r, const std::string& what) {
  uint64_t whole = 0;
  if (RecordPastEnd(p, n, r, &whole)) return ShortFileMessage(p, n, whole, static_cast<uint32_t>(r));
  return what + " Record " + std::to_string(r) + " Cannot Be Read";
}

bool ShowIfShorterThanIndex(Program& p, int16_t n, const std::string& index_name) {
  const uint32_t named = storage::HighestLiveRecord(*p.os.files, index_name);
  uint64_t whole = 0;
  // Zero names no record, so there is nothing to compare. The clamp keeps a number above INT32_MAX
  // from turning negative in the cast, which RecordPastEnd would answer with false and so hide the
  // shortage.
  if (named == 0 || !RecordPastEnd(p, n, static_cast<int32_t>(std::min<uint32_t>(named, INT32_MAX)), &whole))
    return true;
  ui::ShowErrorWaitEsc(p, ShortFileMessage(p, n, whole, named));
  return false;
}

platform::Status RecordWriteError(Program& p, int16_t n, int32_t r, const std::string& why) {
  return platform::Status::Error("cannot write record " + std::to_string(r) + " of " + RecordFileName(p, n) + ": " + why);
}

platform::Status CheckRecordWritable(Program& p, int16_t n, int32_t r) {
  if (storage::RandomFileAt(p, n) == nullptr) return RecordWriteError(p, n, r, "the file is not open");
  // Only r is checked; lock_record may be 0, as it is for the customer file.
  if (r < 1 || r > storage::kMaxRecordNumber) return RecordWriteError(p, n, r, "not a record number");
  return platform::Status::Ok();
}

platform::Status LockRecordForWrite(Program& p, int16_t n, int32_t r, int16_t lock_record) {
  int16_t status = storage::LogRecord(p, n, lock_record);
  // The name must be in the log before the set is locked; a failed log call skips the lock and
  // keeps its status for the failure path below.
  if (status == storage::kNetDone) status = storage::LockRecordSet(p, 1);
  if (status == storage::kNetDone) {
    // What is read under the lock comes from the server, not this machine's copy.
    const platform::Status refreshed = storage::RandomFileAt(p, n)->file->refresh();
    if (refreshed.ok()) return refreshed;
    (void)storage::ClearRecord(p, n, lock_record);
    return RecordWriteError(p, n, r, refreshed.message());
  }
  // Taken before ClearRecord, which is a network call itself and may replace last_failure.
  const std::string why = LockFailure(p);
  (void)storage::ClearRecord(p, n, lock_record);  // out of the log; nothing was granted
  return RecordWriteError(p, n, r, "the lock on record " + std::to_string(lock_record) + " was not granted (" + why + ")");
}

platform::Status ReleaseRecordLock(Program& p, int16_t n, int32_t r, int16_t lock_record) {
  // The server holds the record before another station may lock it.
  const storage::RandomFile* f = storage::RandomFileAt(p, n);
  const platform::Status sent = f != nullptr ? f->file->writeThrough() : platform::Status::Ok();
  // Cleared even when the write-through failed, so the record does not stay locked for other
  // stations; the write-through error is still the one reported first.
  const int16_t status = storage::ClearRecord(p, n, lock_record);
  if (!sent.ok()) return RecordWriteError(p, n, r, sent.message());
  if (status == storage::kNetDone) return platform::Status::Ok();
  return platform::Status::Error("record " + std::to_string(r) + " of " + RecordFileName(p, n) +
                                 " was written, but the lock on record " + std::to_string(lock_record) +
                                 " could not be released (" + LockFailure(p) + ")");
}

platform::Status WriteRecordBytes(Program& p, int16_t n, int32_t r, const frame::RecordBytes& bytes) {
  const storage::RandomFile* f = storage::RandomFileAt(p, n);
  if (f == nullptr) return RecordWriteError(p, n, r, "the file is not open");
  // Fits the bytes to the file's record length: 248 bytes for a 256-byte record gain 8 zeros, and
  // for a 128-byte record the last 120 are dropped.
  frame::RecordBytes record(bytes.begin(), bytes.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(bytes.size()), f->record_length));
  record.resize(static_cast<size_t>(f->record_length), 0);
  const platform::Status written = storage::WriteRandomRecord(p, n, r, record);
  if (written.ok()) return written;
  return RecordWriteError(p, n, r, written.err() != 0 ? std::strerror(written.err()) : written.message());
}

}  // namespace shop::app
