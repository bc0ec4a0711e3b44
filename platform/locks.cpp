#include "platform/locks.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files.h"
#include "platform/mounts.h"
#include "platform/text.h"

namespace shop::platform {

namespace {

constexpr uint64_t kOffsetMask = (uint64_t{1} << 62) - 1;

struct flock ByteRange(short type, uint64_t offset) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(offset);
  range.l_len = 1;
  return range;  // l_pid stays 0, as open-file-description locks require
}

// The lock file's path made absolute, with its directory resolved, so that a
// later change of directory does not move it and its mount can be found.
std::string AbsoluteLockPath(const std::string& path) {
  std::string absolute = path;
  if (path.empty() || path[0] != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd)) absolute = std::string(cwd) + "/" + path;
  }
  const size_t slash = absolute.rfind('/');
  const std::string directory = slash == 0 ? "/" : absolute.substr(0, slash);
  char resolved[PATH_MAX];
  if (!::realpath(directory.c_str(), resolved)) return absolute;
  const std::string dir(resolved);
  return (dir == "/" ? "" : dir) + absolute.substr(slash);
}

// What start-up tells of the lock file's mount and the shop directory's (the
// current one): locks that stay on one machine, or contents cached past a
// change. The first that applies.
std::string MountWarning(const std::vector<MountEntry>& mounts, const std::string& lock_path) {
  const std::string shop = AbsoluteLockPath(".");
  const std::string shop_directory = shop.substr(0, shop.rfind('/'));
  for (const std::string& path : {lock_path, shop_directory}) {
    std::string warning = LocalLockWarning(mounts, path);
    if (warning.empty()) warning = GlusterCacheWarning(mounts, path);
    if (!warning.empty()) return warning;
  }
  return {};
}

}  // namespace

Status ParseConnectionSetting(const std::optional<std::string>& text, int* connection) {
  *connection = 0;
  if (!text) return Status::Ok();
  const auto malformed = [&] {
    return Status::Error("SHOP_CONNECTION is \"" + *text + "\": the connection number must be 0 to 255");
  };
  int value = 0;
  for (char c : text::TrimBlanks(*text)) {
    if (c < '0' || c > '9') return malformed();
    value = std::min(value * 10 + (c - '0'), 256);
  }
  if (value > 255) return malformed();
  *connection = value;
  return Status::Ok();
}

uint64_t LockOffset(const std::string& name) {
  uint64_t hash = 14695981039346656037ull;  // 64-bit FNV-1a
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash & kOffsetMask;
}

FileLockService::FileLockService(std::string path, int connection, std::string warning, OffsetOf offset_of)
    : path_(std::move(path)),
      connection_(connection),
      warning_(std::move(warning)),
      offset_of_(offset_of),
      hashed_offset_(offset_of_(hashed_name_)) {}

FileLockService::~FileLockService() { closeLockFile(); }

// Never through a link: another user's link would have this user's
// process create or lock a file of the link's choosing.
Status FileLockService::openLockFile() {
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 && errno == ELOOP) {
    return Status::Error("the lock file " + path_ + " is a symbolic link: no shop file is opened through one", ELOOP);
  }
  if (fd < 0) return Status::FromErrno("cannot open the lock file", path_, errno);
  fd_ = fd;
  struct statfs fs;
  links_tell_ = ::fstatfs(fd, &fs) == 0 && !IsNetworkFileSystemType(static_cast<int64_t>(fs.f_type));
  return Status::Ok();
}

// Whether the lock file's path still names the file this station locks on.
// On a local disk a file removed or renamed over has no link left, which the
// open file tells; a network or FUSE file system may keep the count of an
// open file, so there the path is looked up.
bool FileLockService::lockFileCurrent() const {
  struct stat held, named;
  if (::fstat(fd_, &held) != 0) return false;
  if (links_tell_) return held.st_nlink > 0;
  if (::lstat(path_.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Opens the file now at the lock file's path, made again when it is gone.
// The locks held from earlier requests cannot move with the station.
Status FileLockService::moveLockFile(int moves) {
  if (!held_.empty())
    return Status::Error("the lock file " + path_ + " was removed or replaced while this station held locks on it");
  if (moves >= kMaxMoves) return Status::Error("the lock file " + path_ + " keeps being removed or replaced");
  closeLockFile();
  return openLockFile();
}

void FileLockService::closeLockFile() {
  for (int* fd : {&fd_, &probe_fd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  fd_failed_ = false;
}

// A descriptor a request failed on (a server that gave this client up, with
// strict locks) holds nothing any more: the lock file is opened anew and the
// names still held taken again on it; a name another station took meanwhile
// is held no more.
Status FileLockService::reopenFailedLockFile() {
  closeLockFile();
  Status s = openLockFile();
  if (!s.ok()) return s;
  std::erase_if(held_, [&](const auto& held) { return requestByte(F_WRLCK, held.second, false) != 0; });
  return Status::Ok();
}

// One lock request on an offset's byte, made again when a signal ends it
// (a sleeping request, too: the signal ended the sleep, not the wait).
// 0, or the errno of the failure (EAGAIN or EACCES: held elsewhere).
int FileLockService::requestByte(short type, uint64_t offset, bool wait) {
  struct flock range = ByteRange(type, offset);
  while (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) != 0) {
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) fd_failed_ = true;
    return errno;
  }
  return 0;
}

// Whether a lock on the offset's byte keeps the descriptor from taking it.
Status FileLockService::testByte(int fd, uint64_t offset, bool* locked) {
  struct flock range = ByteRange(F_WRLCK, offset);
  while (::fcntl(fd, F_OFD_GETLK, &range) != 0)
    if (errno != EINTR) return Status::FromErrno("cannot test a lock on", path_, errno);
  *locked = range.l_type != F_UNLCK;
  return Status::Ok();
}

Status FileLockService::openProbe() {
  if (probe_fd_ >= 0) return Status::Ok();
  probe_fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
  return probe_fd_ >= 0 ? Status::Ok() : Status::FromErrno("cannot open the lock file", path_, errno);
}

Status FileLockService::confirm(const std::string& name, bool* held) {
  *held = false;
  const std::optional<uint64_t> offset = heldOffset(name);
  if (!offset || fd_ < 0 || !lockFileCurrent()) return Status::Ok();
  bool other = false, any = false;
  Status s = testByte(fd_, *offset, &other);
  if (!s.ok()) {
    fd_failed_ = true;
    return s;
  }
  if (other) return Status::Ok();
  s = openProbe();
  if (s.ok()) s = testByte(probe_fd_, *offset, &any);
  if (!s.ok()) {
    if (probe_fd_ >= 0) ::close(probe_fd_);
    probe_fd_ = -1;  // opened again next time
    return s;
  }
  *held = any;
  return Status::Ok();
}

Status FileLockService::unlockOffset(uint64_t offset) {
  const int err = requestByte(F_UNLCK, offset, false);
  return err ? Status::FromErrno("cannot unlock", path_, err) : Status::Ok();
}

// Lets go of the first count offsets, keeping the first failure.
Status FileLockService::releaseFirst(const std::vector<uint64_t>& offsets, size_t count) {
  Status first;
  for (size_t i = 0; i < count; ++i) {
    Status s = unlockOffset(offsets[i]);
    if (first.ok()) first = std::move(s);
  }
  return first;
}

// The offsets are taken in ascending order. Refused at once (no wait), the
// request gives back what it took. Waiting, a station sleeps on the next
// offset while it keeps the lower ones it took: since every station climbs
// the offsets the same way, the offset a waiting station sleeps on is above
// everything it took in this request, so a cycle of stations waiting on each
// other would need offsets that rise all the way round, which cannot be.
// (Locks kept from earlier requests are the caller's to order.)
Status FileLockService::takeOffsets(const std::vector<uint64_t>& offsets, bool wait, bool* granted) {
  for (size_t i = 0; i < offsets.size(); ++i) {
    const int err = requestByte(F_WRLCK, offsets[i], wait);
    if (err == 0) continue;
    *granted = false;
    Status released = releaseFirst(offsets, i);
    if (!wait && (err == EAGAIN || err == EACCES)) return released;
    return Status::FromErrno(wait ? "cannot wait for a lock on" : "cannot lock", path_, err);
  }
  *granted = true;
  return Status::Ok();
}

std::optional<uint64_t> FileLockService::heldOffset(const std::string& name) const {
  for (const auto& [held, offset] : held_)
    if (held == name) return offset;
  return std::nullopt;
}

bool FileLockService::offsetHeld(uint64_t offset) const {
  for (const auto& held : held_)
    if (held.second == offset) return true;
  return false;
}

uint64_t FileLockService::offsetOf(const std::string& name) {
  if (name != hashed_name_) {
    hashed_name_ = name;
    hashed_offset_ = offset_of_(name);
  }
  return hashed_offset_;
}

// A name is hashed at most once: a held name's offset comes from held_, the
// others' are kept in name_offsets_ until the names are noted as held.
Status FileLockService::lockSet(const std::vector<std::string>& names, bool wait, bool* granted) {
  name_offsets_.clear();
  pending_.clear();
  for (const std::string& name : names) {
    const std::optional<uint64_t> held = heldOffset(name);
    const uint64_t offset = held ? *held : offsetOf(name);
    name_offsets_.push_back(offset);
    if (!held && !offsetHeld(offset)) pending_.push_back(offset);
  }
  if (pending_.size() > 1) {
    std::sort(pending_.begin(), pending_.end());
    pending_.erase(std::unique(pending_.begin(), pending_.end()), pending_.end());
  }
  *granted = true;
  if (!pending_.empty()) {
    Status s = fd_failed_ ? reopenFailedLockFile() : Status::Ok();
    if (s.ok() && fd_ < 0) s = openLockFile();
    if (s.ok()) s = takeOffsets(pending_, wait, granted);
    // Locks on a lock file that was removed or replaced keep no other
    // station out: they are let go, and taken again on the file now there.
    for (int moves = 0; s.ok() && *granted && !lockFileCurrent(); ++moves) {
      s = releaseFirst(pending_, pending_.size());
      if (s.ok()) s = moveLockFile(moves);
      if (s.ok()) s = takeOffsets(pending_, wait, granted);
    }
    if (!s.ok()) *granted = false;
    if (!*granted) return s;
  }
  for (size_t i = 0; i < names.size(); ++i)
    if (!heldOffset(names[i])) held_.emplace_back(names[i], name_offsets_[i]);
  NoteLockGranted();
  return Status::Ok();
}

Status FileLockService::unlock(const std::string& name) {
  auto it = std::find_if(held_.begin(), held_.end(), [&](const auto& held) { return held.first == name; });
  if (it == held_.end()) return Status::Ok();
  const uint64_t offset = it->second;
  held_.erase(it);
  return offsetHeld(offset) ? Status::Ok() : unlockOffset(offset);
}

Status OpenFileLockService(const Environment& env, std::unique_ptr<LockService>* out) {
  int connection = 0;
  Status s = ParseConnectionSetting(env.get("SHOP_CONNECTION"), &connection);
  if (!s.ok()) return s;
  const std::string path = AbsoluteLockPath(env.getOr("SHOP_LOCKS", "SHOP.LCK"));
  std::string mountinfo, warning;
  if (ReadMountInfo(&mountinfo).ok()) warning = MountWarning(ParseMountInfo(mountinfo), path);
  *out = std::make_unique<FileLockService>(path, connection, warning);
  return Status::Ok();
}

int MemoryLockTable::holder(const std::string& name) const {
  auto it = holders_.find(name);
  return it == holders_.end() ? 0 : it->second;
}

std::optional<Status> MemoryLockTable::takeFault() {
  std::optional<Status> fault = std::move(fault_);
  fault_.reset();
  return fault;
}

bool MemoryLockService::anyHeldByOthers(const std::vector<std::string>& names) const {
  return std::any_of(names.begin(), names.end(), [this](const std::string& name) {
    const int holder = table_.holder(name);
    return holder != 0 && holder != station_;
  });
}

Status MemoryLockService::lockSet(const std::vector<std::string>& names, bool wait, bool* granted) {
  *granted = false;
  if (auto fault = table_.takeFault()) return *fault;
  if (anyHeldByOthers(names)) {
    if (!wait) return Status::Ok();
    if (auto hook = table_.on_wait_) hook();
    if (anyHeldByOthers(names)) return Status::Error("the lock wait would never end: another station keeps the name");
  }
  for (const std::string& name : names) table_.holders_[name] = station_;
  *granted = true;
  return Status::Ok();
}

Status MemoryLockService::confirm(const std::string& name, bool* held) {
  *held = false;
  if (auto fault = table_.takeFault()) return *fault;
  *held = holds(name);
  return Status::Ok();
}

Status MemoryLockService::unlock(const std::string& name) {
  if (auto fault = table_.takeFault()) return *fault;
  auto it = table_.holders_.find(name);
  if (it != table_.holders_.end() && it->second == station_) table_.holders_.erase(it);
  return Status::Ok();
}

}  // namespace shop::platform
