#pragma once
// The file server of the stations: this station's connection number and the
// logical-record locks it holds, by name.
//
// A lock is advisory and belongs to one station; a name is held by at most
// one station at a time. A set of names is taken all or none: either at once
// (refused when another station holds any of them) or by sleeping until all
// are free. Names the station already holds count as taken, so a set may
// repeat them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/status.h"

namespace shop::platform {

class LockService {
 public:
  virtual ~LockService() = default;

  // The station's connection number on the file server, 0 to 255 (0: none).
  virtual int connectionNumber() const = 0;

  // Takes every name for this station, all or none. *granted is false when
  // wait is false and another station holds one of them. A failing lock call
  // (I/O error, lock lost by the server) is an error; the station then holds
  // what it held before.
  virtual Status lockSet(const std::vector<std::string>& names, bool wait, bool* granted) = 0;

  // Lets go of a name; nothing when the station does not hold it.
  virtual Status unlock(const std::string& name) = 0;

  virtual bool holds(const std::string& name) const = 0;

  // Asks the server whether this station still holds a name it took, for a
  // lock held long: *held is false when the server has let it go (a lost
  // connection) or another station holds it now. An error when the server
  // cannot tell; the caller then takes the lock as lost.
  virtual Status confirm(const std::string& name, bool* held) = 0;

  // A text for the program to show at start-up when the stations would not
  // see each other's locks (the lock file lies on a mount with local locks);
  // empty otherwise.
  virtual std::string warning() const = 0;
};

// Reads SHOP_CONNECTION: absent or empty is 0; otherwise decimal digits
// giving 0 to 255, blanks around them allowed. Anything else is an error
// naming the value, so that a mistyped setting never makes two machines the
// same station.
Status ParseConnectionSetting(const std::optional<std::string>& text, int* connection);

// The 62-bit lock-file offset that stands for a name. Different names may
// share an offset; they then share one lock, and neither is ever lost.
uint64_t LockOffset(const std::string& name);

// The real file server: open-file-description locks (F_OFD_SETLK and
// F_OFD_SETLKW) of one byte per name on the lock file, taken through one
// descriptor that this object alone opens. They work between processes on
// one machine and between machines sharing the directory, a dead process
// loses them at once, and a waiting lock sleeps in the kernel.
//
// Every lock taken is checked against the lock file's path (on a local disk
// by the open file's link count, elsewhere by looking the path up): when
// the file was removed or replaced meanwhile, the station moves to the file now there
// (made again when it is gone) and takes the lock on it, so that it meets
// the stations that started after the change. A station holding locks from
// earlier requests cannot move; its request is an error. Stations that lock
// the old file while it goes are not kept apart from new ones, so the file
// must not be removed while stations run.
//
// The descriptor belongs to the process that opened it: a child made with
// fork shares the parent's locks, so a child that is a station of its own
// opens its own service. A request that fails (a server that forgot the
// descriptor after a lost connection) leaves it unusable; once the station
// holds nothing, its next request opens the lock file anew.
//
// A lock is confirmed through two descriptors: another station's lock shows
// as a conflict on the station's own, and the station's own lock only on a
// second one, which takes no lock itself; the server has forgotten the lock
// when neither sees one.
class FileLockService : public LockService {
 public:
  using OffsetOf = uint64_t (*)(const std::string& name);
  // path: the lock file (created on the first lock). warning: see warning().
  // offset_of: where a name's byte lies (a test may make names collide).
  FileLockService(std::string path, int connection, std::string warning, OffsetOf offset_of = LockOffset);
  ~FileLockService() override;
  FileLockService(const FileLockService&) = delete;
  FileLockService& operator=(const FileLockService&) = delete;

  int connectionNumber() const override { return connection_; }
  Status lockSet(const std::vector<std::string>& names, bool wait, bool* granted) override;
  Status unlock(const std::string& name) override;
  bool holds(const std::string& name) const override { return heldOffset(name).has_value(); }
  Status confirm(const std::string& name, bool* held) override;
  std::string warning() const override { return warning_; }

 private:
  std::optional<uint64_t> heldOffset(const std::string& name) const;
  bool offsetHeld(uint64_t offset) const;
  uint64_t offsetOf(const std::string& name);
  Status openLockFile();
  void closeLockFile();
  Status reopenFailedLockFile();
  bool lockFileCurrent() const;
  Status moveLockFile(int moves);
  static constexpr int kMaxMoves = 16;
  int requestByte(short type, uint64_t offset, bool wait);
  Status testByte(int fd, uint64_t offset, bool* locked);
  Status openProbe();
  Status unlockOffset(uint64_t offset);
  Status releaseFirst(const std::vector<uint64_t>& offsets, size_t count);
  Status takeOffsets(const std::vector<uint64_t>& offsets, bool wait, bool* granted);

  std::string path_;
  int connection_;
  std::string warning_;
  OffsetOf offset_of_;
  int fd_ = -1;
  bool links_tell_ = false;  // the lock file's link count drops when it goes
  // Set when a request on fd_ failed: fd_ is opened anew before the next.
  bool fd_failed_ = false;
  int probe_fd_ = -1;  // the second descriptor of confirm, opened on its first use
  // The names held and their offsets: a station holds a few at a time. An
  // offset's byte is let go with the last held name on it.
  std::vector<std::pair<std::string, uint64_t>> held_;
  // Scratch of lockSet, kept between requests so that a request allocates
  // nothing: the offset of each requested name, and the offsets to take.
  std::vector<uint64_t> name_offsets_, pending_;
  // The name hashed last and its offset: a station asks for the same names
  // over and over (the index kit, once a command).
  std::string hashed_name_;
  uint64_t hashed_offset_;
};

// Builds the real service from SHOP_LOCKS (default SHOP.LCK in the current
// directory) and SHOP_CONNECTION, with the start-up warning for a lock file
// on a mount with local locks. Fails on a malformed SHOP_CONNECTION.
Status OpenFileLockService(const Environment& env, std::unique_ptr<LockService>* out);

// A file server in memory for tests: the stations of one test share a table.
class MemoryLockTable {
 public:
  // Makes the next lock or unlock call of any station fail with the error.
  void failNextCall(Status error) { fault_ = std::move(error); }
  // Called when a waiting request finds a name held by another station; it
  // plays the other stations meanwhile (a single-threaded test releases the
  // name here). Without it, or when the names are still held afterwards, a
  // wait that could never end is an error instead of a hang.
  void onWait(std::function<void()> hook) { on_wait_ = std::move(hook); }
  // The station holding a name, 0 for none.
  int holder(const std::string& name) const;
  // The server lets go of a name as if its holder's connection were lost;
  // the holder is not told.
  void forget(const std::string& name) { holders_.erase(name); }

 private:
  friend class MemoryLockService;
  std::optional<Status> takeFault();
  std::map<std::string, int> holders_;
  std::optional<Status> fault_;
  std::function<void()> on_wait_;
};

class MemoryLockService : public LockService {
 public:
  // station: a number above 0 that tells the stations of the table apart.
  MemoryLockService(MemoryLockTable& table, int station, int connection = 0, std::string warning = {})
      : table_(table), station_(station), connection_(connection), warning_(std::move(warning)) {}

  int connectionNumber() const override { return connection_; }
  Status lockSet(const std::vector<std::string>& names, bool wait, bool* granted) override;
  Status unlock(const std::string& name) override;
  bool holds(const std::string& name) const override { return table_.holder(name) == station_; }
  Status confirm(const std::string& name, bool* held) override;
  std::string warning() const override { return warning_; }

 private:
  bool anyHeldByOthers(const std::vector<std::string>& names) const;
  MemoryLockTable& table_;
  int station_;
  int connection_;
  std::string warning_;
};

}  // namespace shop::platform
