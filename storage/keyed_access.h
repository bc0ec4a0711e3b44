#pragma once
// Keyed index access: the one layer through which the programs use the index
// kit. It builds the command texts (fields joined by "\"), sends them, shows
// the kit's errors and ends the program on the fatal ones, converts the
// record number the kit reports, opens an index together with its data file,
// and reads the key of the entry the kit is positioned on.
//
// Index slot n of the kit belongs to the data file open under file number n.
// Results go to Program::index (IndexStatus, IndexRecordNumber, ...).
#include <cstdint>
#include <string>
#include <vector>

#include "storage/context.h"

namespace shop::storage {

// The largest record number a data file may hold.
inline constexpr int32_t kMaxRecordNumber = static_cast<int32_t>(kHighestRecordNumber);

// The status text shown for a kit status; empty for those without one.
std::string IndexStatusText(int status);

// Sends IndexCommandText as it stands; sets IndexStatus, checks it (showing
// errors, ending the program on 23 and 24), then sets IndexRecordNumber, or
// ends the program when the kit's record number is above 32766.
void ExecuteIndexCommand(StorageContext& p);

// Shows the error screen for IndexStatus, when it has one, and ends the
// program on the two fatal statuses.
void CheckIndexStatus(StorageContext& p);

// Lock mode 2, then opens index file IndexFileName (from FileParams) in slot
// n, then data file DataFileName as random file n of RecordLength.
void OpenIndexedFile(StorageContext& p, int16_t n);

// Closes slot n and data file n (its size brought up to date first) and
// releases the data file on the network.
void CloseIndexedFile(StorageContext& p, int16_t n);

// Letters I and B: letter\n\key; D: D\IndexRecordNumber\Y\n\key; any other:
// letter\IndexKeyNumber\n\key (S and G first make an empty IndexKeyNumber "1").
void IndexKeyCommand(StorageContext& p, const std::string& letter, int16_t n, const std::string& key);
// letter\n
void IndexFileCommand(StorageContext& p, const std::string& letter, int16_t n);
// letter\IndexKeyNumber\IndexRecordNumber\n\key; a record number of 0 is sent as 1.
void IndexEntryCommand(StorageContext& p, const std::string& letter, int16_t n, const std::string& key);
// IndexKeyNumber = key_number; letter\key_number\argument
void IndexKeyNumberCommand(StorageContext& p, const std::string& letter, const std::string& key_number,
                           const std::string& argument);
// R\key_number\record_number\n\old_key\new_key
void ReplaceIndexKey(StorageContext& p, int16_t key_number, int16_t record_number, int16_t n,
                     const std::string& old_key, const std::string& new_key);

// IndexKeyValue = characters first to first + count - 1 (from 1) of the
// current entry (its key text, then its record number bytes), zero bytes left
// out; never beyond the entry.
void GetIndexKey(StorageContext& p, int16_t first, int16_t count);

// Index commands in batches under held network locks, for a report's walk:
// a batch takes the locks of the indexes in the slots once, at step(), and
// lets them go after at most kBatchCommands commands on them or kBatchMicros
// (kNetworkBatchMicros when an index is not read through its pages: a
// network or FUSE file system); the next step takes them again. So every
// command still runs under its index's lock, the index is read afresh once a
// batch, and no other station waits longer than about one batch. Nothing
// that can block may run while a batch is open: close() it first (a message,
// a key wait, a printer write); an error the layer shows closes it. A
// command on an index outside the batch would wait for its lock while the
// batch holds its own: a walk names every index it uses.
class LockBatch {
 public:
  static constexpr int kBatchCommands = 256;
  static constexpr int64_t kBatchMicros = 2000;
  static constexpr int64_t kNetworkBatchMicros = 50000;
  // Between batches the locks stay free this long, so that a station woken
  // by their release takes them before the next batch does.
  static constexpr int64_t kGapMicros = 100;

  LockBatch(StorageContext& p, std::vector<int16_t> slots);
  ~LockBatch();
  LockBatch(const LockBatch&) = delete;
  LockBatch& operator=(const LockBatch&) = delete;

  // Before a step of the walk: opens a batch when none is open.
  void step();
  // Before each command (ExecuteIndexCommand): a batch that has run its
  // commands or its time ends, and the next begins.
  void beforeCommand();
  void close();
  bool isOpen() const { return open_; }
  // The open batch's time bound in microseconds.
  int64_t timeBound() const { return limit_micros_; }

 private:
  bool spent() const;
  void open();

  StorageContext& p_;
  std::vector<int> slots_;
  LockBatch* outer_;
  bool open_ = false;
  int64_t opened_at_ = 0;
  int64_t limit_micros_ = kBatchMicros;
};

// Closes the program's open batch, if any: before anything that can block.
void CloseLockBatch(StorageContext& p);

// Random files by number (1 to 20). Open: created when missing, read-only
// when it cannot be written; false when it cannot be opened at all.
bool OpenRandomFile(StorageContext& p, int16_t n, const std::string& name, int16_t record_length);
void CloseRandomFile(StorageContext& p, int16_t n);
// The open random file n, or null.
RandomFile* RandomFileAt(StorageContext& p, int16_t n);

// Record r (from 1) of random file n into record, always record_length bytes,
// read through the file's read-ahead (File::readAhead):
// bytes the file does not hold read as zero. False when the number, the
// record or the file is bad.
bool ReadRandomRecord(StorageContext& p, int16_t n, int32_t r, std::vector<uint8_t>& record);
// Writes record (record_length bytes) as record r of random file n.
platform::Status WriteRandomRecord(StorageContext& p, int16_t n, int32_t r, const std::vector<uint8_t>& record);

}  // namespace shop::storage
