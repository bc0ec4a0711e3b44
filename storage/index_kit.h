#pragma once
// The index kit: B-tree indexes kept in a node file (".IDX") and a map file
// (".MAP"), driven by one command entry that takes a command text such as
// "S\1\2\AB123" and hands back a status, a record number and the key of the
// entry it is positioned on. The byte format is described in
// storage/index_format.h.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace shop::storage {

class IndexFile;
struct KitCommand;
namespace format {
struct IndexNames;
}

// What the kit needs of the network layer for lock modes 2 and 3 and for
// marking and releasing files; implemented over the network layer.
class KitNetwork {
 public:
  virtual ~KitNetwork() = default;
  // Adds the name to the station's log of logical records; false: status 145.
  virtual bool logNamedRecord(const std::string& name) = 0;
  // Locks every name in the station's log; wait: until granted. false: refused.
  virtual bool lockRecordSet(bool wait) = 0;
  // Unlocks the name and drops it from the station's log.
  virtual void clearNamedRecord(const std::string& name) = 0;
  // Marks the file shareable (given as "D:NAME.EXT").
  virtual void setShareable(const std::string& dos_file_name) = 0;
  // Releases the station's claim on the file (given as "D:NAME.EXT").
  virtual void clearFile(const std::string& dos_file_name) = 0;
};

// Kit statuses (the numbers are part of the suite's interface).
enum KitStatus : int {
  kDone = 0,
  kIntegerKeyNotNumber = 4,
  kGenericOnInteger = 5,
  kEntryMissing = 6,
  kWrongKeyCount = 7,
  kBadCommand = 8,
  kTreeFull = 9,
  kKeyTooLong = 10,
  kSlotNotOpen = 11,
  kNotFound = 12,
  kBelowFirst = 13,
  kAboveLast = 15,
  kNoRecords = 16,
  kCannotOpen = 22,
  kCannotCreate = 23,
  kDiskFull = 24,
  kWriteError = 25,
  kCannotClose = 26,
  kReadError = 27,
  kLockRefused = 144,
  kLogFailed = 145,
};

// The last record number the kit gives: the programs' data files hold at
// most 32766 records.
inline constexpr uint32_t kHighestRecordNumber = 32766;

struct KitResult {
  int status = kDone;
  // The record number of the command (32 bits; the suite's callers use the
  // low 16 bits), or the number asked for by Q, T, U, H, M, J and X.
  uint32_t record = 0;
  // After a positioning command that left the slot on an entry (status 0,
  // 12, 13, 15): the entry's bytes after its key-number byte, that is the
  // key text with its zero fill (key_length bytes), the record number and
  // the child. Empty otherwise.
  std::string key;
  int key_length = 0;  // K - 1 of the index the entry belongs to
  bool integer_key = false;
  // The host's first failure in the command (the file and the reason), ok
  // when none failed; the status above stays the kit's own.
  platform::Status cause;

  bool positioned() const { return !key.empty(); }
  // The key text without its zero fill; an integer key in decimal.
  std::string keyText() const;
};

class IndexKit {
 public:
  static constexpr int kSlots = 20;

  // network may be null: no locking, lock modes 2 and 3 then act as mode 1.
  IndexKit(platform::FileSystem& files, KitNetwork* network);
  ~IndexKit();
  IndexKit(const IndexKit&) = delete;
  IndexKit& operator=(const IndexKit&) = delete;

  // Runs one command text of the command language. The result is the kit's
  // own and stays valid until the next command.
  const KitResult& command(const std::string& text);

  // Holds the network locks of the indexes open in the slots for a batch of
  // commands: their names logged and taken together, all or none (waiting,
  // but in mode 3). Until release, a command on a held index runs under the
  // held lock, and what modes 1 to 3 ask before a command (the files
  // followed when replaced, refreshed, the header reread) is done by its
  // first command only: no other station changes the index meanwhile.
  // false, with nothing held, without a network or when refused.
  bool hold(const std::vector<int>& slots);
  // Lets the held locks go (nothing when none are held).
  void release();
  bool holding() const { return !held_names_.empty(); }
  // The commands run on held indexes since hold.
  int heldCommands() const { return held_commands_; }
  // Whether the index in the slot is read through its pages (a local disk);
  // false for a slot not open.
  bool slotMapped(int slot) const;

 private:
  KitResult run(const std::string& text);
  KitResult create(KitCommand& p);
  KitResult open(KitCommand& p);
  KitResult close(KitCommand& p);
  template <typename Body>
  KitResult locked(const std::string& lock_name, bool changing, const Body& body);
  int prepare(IndexFile& index, bool changing);
  int followRebuilt(IndexFile& index);
  int settle(int slot);
  // Modes 1 to 3: other stations may change the index between commands.
  bool shared() const { return lock_mode_ >= 1 && lock_mode_ <= 3; }
  void releaseSlot(int slot);
  bool held(const std::string& lock_name) const;
  // What a command on the slot asks first; once a hold, in modes 1 to 3.
  int prepareHeld(int slot, bool changing);

  platform::FileSystem& files_;
  KitNetwork* network_;
  int lock_mode_ = 0;
  uint32_t last_record_ = 0;
  std::array<std::unique_ptr<IndexFile>, kSlots> slots_;
  std::array<bool, kSlots> bulk_pending_{};  // a bulk load's header not yet written
  std::vector<std::string_view> fields_;  // the fields of the command running
  platform::Status cause_;  // the running command's first host failure
  KitResult result_;  // kept, so that its key keeps its buffer from command to command
  std::vector<std::string> held_names_;
  // Per slot, what its prepare under the hold covered: 0 none yet, 1 a
  // read, 2 a change (both files followed).
  std::array<uint8_t, kSlots> held_prepared_{};
  int held_commands_ = 0;
};

}  // namespace shop::storage
