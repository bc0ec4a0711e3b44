/*
 * Turns counted tickets into fixed-length records and keeps the shared file that holds them under
 * one station's lock. Construction opens, locks and reopens the file and counts its records; reads
 * then come from a cached block, while each write first passes stillOwn. NextRecordNumber in the
 * shared state bounds reads and rewrites, and end_ is the size this station expects to find.
 * close, discard and a moveToFolder that passes stillOwn end the work by closing the file and
 * releasing it, after which reads and writes are refused.
 */
#include "programs/physcnt/physical_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "app/run_program.h"
#include "app/setup_files.h"
#include "platform/seqtext.h"
#include "programs/physcnt/physcnt_screen.h"
#include "storage/keyed_access.h"
#include "storage/network.h"
#include "ui/screen.h"

namespace shop::physcnt {
namespace {

constexpr size_t kLocationWidth = 6;
constexpr size_t kTicketWidth = 6;
constexpr size_t kDepartmentWidth = 1;
constexpr int16_t kScannerPorts = 4;
constexpr const char* kScannerCode = "21";
constexpr int32_t kRecordsPerBlock = 64;
const std::string kCannotOpenMessage = " * Physical File Cannot Be Opened * ";
constexpr const char* kVoidMark = "V";

// Records count from 1, so record 3 starts at byte 256. The cast comes before the multiplication
// because a high record number times 128 does not fit in 32 bits.
uint64_t RecordOffset(int32_t n) { return static_cast<uint64_t>(n - 1) * kPhysicalRecordLength; }

}  // namespace

std::string EncodePhysicalRecord(const PhysicalRecord& record) {
  platform::SeqTextWriter fields;
  fields.text(record.location.substr(0, kLocationWidth));
  fields.text(record.ticket.substr(0, kTicketWidth));
  fields.text(record.department.substr(0, kDepartmentWidth));
  if (record.voided) fields.text(kVoidMark);
  std::string bytes = fields.bytes() + "\r\n";
  bytes.resize(kPhysicalRecordLength, ' ');
  return bytes;
}

PhysicalRecord DecodePhysicalRecord(std::string_view bytes) {
  platform::SeqTextReader reader(std::string(bytes.substr(0, kPhysicalRecordLength)), kPhysicalFileName);
  PhysicalRecord record;
  for (std::string* field : {&record.location, &record.ticket, &record.department}) {
    *field = reader.next().value_or("");
  }
  // A three-text record has no fourth value here, and an empty optional never equals the mark, so
  // it reads as not voided.
  record.voided = reader.next() == kVoidMark;
  return record;
}

int16_t ScannerPortOf(const std::string& station_codes) {
  for (int16_t port = 1; port <= kScannerPorts; ++port) {
    // Port 1 is read at offset 2 and port 4 at offset 8. In "00002100" the 21 at offset 4 gives
    // port 2; a string too short for a port's two characters skips that port.
    const size_t at = static_cast<size_t>(2 * port);
    if (station_codes.size() >= at + 2 && station_codes.compare(at, 2, kScannerCode) == 0) return port;
  }
  return 0;
}

std::string LockedMessage(std::optional<int> station) {
  return station ? " * Physical File Locked By Station " + std::to_string(*station) + " * " : kLockedMessage;
}

PhysicalFile::PhysicalFile(Program& p, PhyscntState& s) : p_(p), s_(s) { open_ = openLocked(); }

PhysicalFile::~PhysicalFile() { close(); }

// Opens the file (created when missing) and asks for its lock without
// waiting; granted, the file is opened again for the option's work.
bool PhysicalFile::openLocked() {
  s_.PhysicalLockStatus = storage::kNetFailed;
  if (!storage::OpenRandomFile(p_, kPhysicalFileNumber, kPhysicalFileName, kPhysicalRecordLength)) {
    ShowFailure(p_, p_.index.open_failure.message(), kCannotOpenMessage);
    return false;
  }
  int16_t status = storage::LogRecord(p_, kPhysicalFileNumber, 0);
  if (status == storage::kNetDone) status = storage::LockRecordSet(p_, 0);
  storage::CloseRandomFile(p_, kPhysicalFileNumber);
  s_.PhysicalLockStatus = status;
  if (status != storage::kNetDone) {
    // Copied before release() makes further calls that could replace it. release() in turn runs
    // before the message, which waits for Esc, so the claim is not kept meanwhile.
    const platform::Status why = p_.net.last_failure;  // set when the server failed, not for a refusal
    release();
    ShowFailure(p_, why.ok() ? "" : why.message(), why.ok() ? LockedMessage(app::StationHolding(p_, kPhysicalFileName))
                                                            : " * Physical File Cannot Be Locked * ");
    return false;
  }
  app::WritePresence(p_, kPhysicalFileName);  // so that a refused station is told which one holds it
  // Shareable is advisory on a shared directory: the lock alone keeps the
  // other stations out, so a refused attribute change does not stop the work.
  (void)storage::SetFileAttributes(p_, "SNNN", kPhysicalFileName);
  return reopen();
}

// The lock is already held here, so a failure must release it and turn the status from done to
// failed. identity_ is taken from the reopened file and is what stillOwn later compares against.
bool PhysicalFile::reopen() {
  if (storage::OpenRandomFile(p_, kPhysicalFileNumber, kPhysicalFileName, kPhysicalRecordLength) && countRecords() &&
      storage::RandomFileAt(p_, kPhysicalFileNumber)->file->identity(&identity_).ok()) {
    (void)storage::UpdateFileSize(p_, kPhysicalFileNumber);
    return true;
  }
  storage::CloseRandomFile(p_, kPhysicalFileNumber);
  release();
  s_.PhysicalLockStatus = storage::kNetFailed;
  ShowFailure(p_, p_.index.open_failure.message(), kCannotOpenMessage);
  return false;
}

// Whole records only; bytes after the last one are shown and then ignored
// (the next record written takes their place).
bool PhysicalFile::countRecords() {
  uint64_t size = 0;
  platform::File& file = *storage::RandomFileAt(p_, kPhysicalFileNumber)->file;
  if (!file.refresh().ok() || !file.size(&size).ok()) return false;  // the size as the server has it
  // The raw size is kept, stray bytes included, since stillOwn compares it with the raw size. A
  // file of 300 bytes gives end_ 300, two whole records, NextRecordNumber 3 and 44 stray bytes.
  end_ = size;
  // The cap leaves room for the + 1 below, so NextRecordNumber cannot overflow.
  const uint64_t whole = std::min<uint64_t>(size / kPhysicalRecordLength, std::numeric_limits<int32_t>::max() - 1);
  s_.NextRecordNumber = static_cast<int32_t>(whole) + 1;
  if (const uint64_t stray = size % kPhysicalRecordLength; stray != 0) {
    ui::ShowMessageBar(p_, " * Physical File Damaged: " + std::to_string(stray) + " Bytes After Record " +
                               std::to_string(whole) + " Ignored * ");
    ui::WaitForEsc(p_);
  }
  return true;
}

bool PhysicalFile::refuseUnwritable() {
  if (p_.os.files->writable(kPhysicalFileName)) return false;
  ShowFailure(p_, std::string("cannot write ") + kPhysicalFileName + ": Permission denied (this user may only read it)",
              " * Physical File Not Written * ");
  return true;
}

bool PhysicalFile::reportEmpty() {
  if (s_.NextRecordNumber != 1) return false;
  ui::ShowMessageBar(p_, std::string(kNoFileMessage) + kBell);
  ui::WaitForEsc(p_);
  return true;
}

bool PhysicalFile::read(int32_t n, PhysicalRecord& record) {
  if (!open_ || n < 1 || n >= s_.NextRecordNumber) return false;
  // The block covers n when n is not before its first record and its offset lies within the bytes
  // held. In a block that starts at record 65, record 70 sits at byte 640. An empty block covers
  // nothing, which forces a fresh read after a write.
  const auto in_block = [&] { return n >= block_first_ && RecordOffset(n - block_first_ + 1) < block_.size(); };
  if (!in_block() && (!readBlock(n) || !in_block())) return false;
  record = DecodePhysicalRecord(std::string_view(block_).substr(RecordOffset(n - block_first_ + 1), kPhysicalRecordLength));
  return true;
}

// The whole records from n on, up to a block of them.
bool PhysicalFile::readBlock(int32_t n) {
  storage::RandomFile* f = storage::RandomFileAt(p_, kPhysicalFileNumber);
  // Stops at the last counted record: with NextRecordNumber 101 and n 65, only 36 records are
  // asked for.
  const int32_t count = std::min(kRecordsPerBlock, s_.NextRecordNumber - n);
  block_.assign(static_cast<size_t>(count) * kPhysicalRecordLength, '\0');
  size_t got = 0;
  if (f == nullptr || !f->file->read(RecordOffset(n), block_.data(), block_.size(), &got).ok()) got = 0;
  // A short read is cut back to whole records, so a partly read one is never decoded.
  block_.resize(got - got % kPhysicalRecordLength);
  block_first_ = n;
  return !block_.empty();
}

bool PhysicalFile::append(const PhysicalRecord& record, const std::string& not_written) {
  uint64_t end = 0;
  if (!stillOwn(&end)) return false;
  // With 300 bytes in the file the record goes to byte 256, end_ becomes 384 and NextRecordNumber
  // 4. Both change only after the write has succeeded.
  const uint64_t at = end - end % kPhysicalRecordLength;  // bytes after the last whole record are written over
  if (!writeRecord(at, record, not_written)) return false;
  end_ = at + kPhysicalRecordLength;
  s_.NextRecordNumber = static_cast<int32_t>(end_ / kPhysicalRecordLength) + 1;
  return true;
}

bool PhysicalFile::rewrite(int32_t n, const PhysicalRecord& record, const std::string& not_written) {
  uint64_t end = 0;
  if (n < 1 || n >= s_.NextRecordNumber || !stillOwn(&end)) return false;
  return writeRecord(RecordOffset(n), record, not_written);
}

// The record's 128 bytes at, in one write, through to the disk.
bool PhysicalFile::writeRecord(uint64_t at, const PhysicalRecord& record, const std::string& not_written) {
  const std::string bytes = EncodePhysicalRecord(record);
  storage::RandomFile* f = storage::RandomFileAt(p_, kPhysicalFileNumber);
  platform::Status s = f->file->write(at, bytes.data(), bytes.size());
  if (s.ok()) s = f->file->sync();
  // Dropped even when the write failed, because the cached block may no longer match the disk.
  block_.clear();
  if (!s.ok()) {
    close();  // no other station waits while the operator reads why
    ShowFailure(p_, s.message(), not_written);
    return false;
  }
  return true;
}

// Whether the file is still this station's to write; *end: where it ends.
bool PhysicalFile::stillOwn(uint64_t* end) {
  // After a loss this returns false without another message, as lose() has already shown one.
  if (!open_ || lost_) return false;
  const std::string name = kPhysicalFileName;
  if (storage::ConfirmRecord(p_, kPhysicalFileNumber, 0) != storage::kNetDone) {
    const platform::Status why = p_.net.last_failure;
    if (why.ok()) return lose("the server let go of this station's lock of " + name);
    return lose(why.err() ? "this station's lock of " + name + " cannot be confirmed: " + std::strerror(why.err())
                          : why.message());
  }
  platform::File& file = *storage::RandomFileAt(p_, kPhysicalFileNumber)->file;
  platform::FileIdentity open_identity, named_identity;
  platform::Status s = file.refresh();
  if (s.ok()) s = file.size(end);
  if (s.ok()) s = file.identity(&open_identity);
  if (s.ok()) s = p_.os.files->identity(name, &named_identity);
  if (!s.ok()) return lose(s.message());
  // The open file and the name are compared separately, since a file deleted and made again under
  // the same name can leave the handle on the old one.
  if (open_identity != identity_ || named_identity != identity_) return lose(name + " was deleted or made anew meanwhile");
  if (*end != end_) {
    return lose(name + " holds " + std::to_string(*end) + " bytes, not the " + std::to_string(end_) +
                " this station left");
  }
  return true;
}

bool PhysicalFile::lose(const std::string& why) {
  lost_ = true;
  ShowFailure(p_, why, kLockLostMessage);
  return false;
}

void PhysicalFile::close() {
  if (!open_) return;
  (void)storage::UpdateFileSize(p_, kPhysicalFileNumber);
  storage::CloseRandomFile(p_, kPhysicalFileNumber);
  release();
  open_ = false;
}

void PhysicalFile::discard() {
  uint64_t size = 0;
  if (!open_) return;
  // Ownership is checked before the file is closed, because stillOwn works on the open file. The
  // lock and claim go only after the removal, so that no other station takes the file in between.
  const bool own = stillOwn(&size);
  storage::CloseRandomFile(p_, kPhysicalFileNumber);
  const platform::Status removed = own && size > 0 ? p_.os.files->remove(kPhysicalFileName) : platform::Status::Ok();
  release();
  open_ = false;
  if (!removed.ok()) ShowFailure(p_, removed.message(), " * Physical File Not Deleted * ");
}

bool PhysicalFile::moveToFolder(const std::string& folder, const std::string& name) {
  uint64_t size = 0;
  // Returning here leaves an open file open; close() or the destructor lets it go later.
  if (!open_ || !stillOwn(&size)) return false;
  storage::CloseRandomFile(p_, kPhysicalFileNumber);
  const platform::Status moved = p_.os.files->moveToFolder(kPhysicalFileName, folder, name);
  release();
  open_ = false;
  if (!moved.ok()) ShowFailure(p_, moved.message(), kNotKeptMessage);
  return moved.ok();
}

void PhysicalFile::release() {
  storage::ClearRecordSet(p_);
  app::WritePresence(p_, "");
  app::ReleaseFile(p_, kPhysicalFileName);
}

}  // namespace shop::physcnt
