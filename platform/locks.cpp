#include "platform/locks.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/mounts.h"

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

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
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

}  // namespace

Status ParseConnectionSetting(const std::optional<std::string>& text, int* connection) {
  *connection = 0;
  if (!text) return Status::Ok();
  const auto malformed = [&] {
    return Status::Error("SHOP_CONNECTION is \"" + *text + "\": the connection number must be 0 to 255");
  };
  int value = 0;
  for (char c : Trimmed(*text)) {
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
    : path_(std::move(path)), connection_(connection), warning_(std::move(warning)), offset_of_(offset_of) {}

FileLockService::~FileLockService() {
  if (fd_ >= 0) ::close(fd_);
}

Status FileLockService::openLockFile() {
  if (fd_ >= 0) return Status::Ok();
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return Status::FromErrno("cannot open the lock file", path_, errno);
  fd_ = fd;
  return Status::Ok();
}

Status FileLockService::tryLock(uint64_t offset, Try* result) {
  struct flock range = ByteRange(F_WRLCK, offset);
  while (::fcntl(fd_, F_OFD_SETLK, &range) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) {
      *result = Try::Busy;
      return Status::Ok();
    }
    return Status::FromErrno("cannot lock", path_, errno);
  }
  *result = Try::Taken;
  return Status::Ok();
}

Status FileLockService::waitLock(uint64_t offset) {
  struct flock range = ByteRange(F_WRLCK, offset);
  while (::fcntl(fd_, F_OFD_SETLKW, &range) != 0) {
    if (errno == EINTR) continue;  // a signal ended the sleep, not the wait
    return Status::FromErrno("cannot wait for a lock on", path_, errno);
  }
  return Status::Ok();
}

Status FileLockService::unlockOffset(uint64_t offset) {
  struct flock range = ByteRange(F_UNLCK, offset);
  while (::fcntl(fd_, F_OFD_SETLK, &range) != 0) {
    if (errno == EINTR) continue;
    return Status::FromErrno("cannot unlock", path_, errno);
  }
  return Status::Ok();
}

Status FileLockService::releaseAll(const std::vector<uint64_t>& offsets) {
  Status first;
  for (uint64_t offset : offsets) {
    Status s = unlockOffset(offset);
    if (first.ok()) first = s;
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
  std::vector<uint64_t> taken;
  for (uint64_t offset : offsets) {
    Try result = Try::Taken;
    Status s = wait ? waitLock(offset) : tryLock(offset, &result);
    if (s.ok() && result == Try::Taken) {
      taken.push_back(offset);
      continue;
    }
    Status released = releaseAll(taken);
    *granted = false;
    return s.ok() ? released : s;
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
  return std::any_of(held_.begin(), held_.end(), [offset](const auto& held) { return held.second == offset; });
}

Status FileLockService::lockSet(const std::vector<std::string>& names, bool wait, bool* granted) {
  std::vector<uint64_t> offsets;
  for (const std::string& name : names) {
    const uint64_t offset = offset_of_(name);
    if (!heldOffset(name) && !offsetHeld(offset)) offsets.push_back(offset);
  }
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  *granted = true;
  if (!offsets.empty()) {
    Status s = openLockFile();
    if (s.ok()) s = takeOffsets(offsets, wait, granted);
    if (!s.ok()) *granted = false;
    if (!*granted) return s;
  }
  for (const std::string& name : names)
    if (!heldOffset(name)) held_.emplace_back(name, offset_of_(name));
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
  if (ReadMountInfo(&mountinfo).ok()) warning = LocalLockWarning(ParseMountInfo(mountinfo), path);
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

Status MemoryLockService::unlock(const std::string& name) {
  if (auto fault = table_.takeFault()) return *fault;
  auto it = table_.holders_.find(name);
  if (it != table_.holders_.end() && it->second == station_) table_.holders_.erase(it);
  return Status::Ok();
}

}  // namespace shop::platform
