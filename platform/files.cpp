#include "platform/files.h"
#include "platform/mounts.h"
#include "platform/text.h"
#include "platform/work_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace shop::platform {

namespace {

bool IsDosNameChar(unsigned char c) {
  if (c <= 32 || c >= 127) return false;
  return !std::strchr("\"*+,/:;<=>?[\\]|.", c);
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) { return text::UpperCase(a) == text::UpperCase(b); }

bool OnNetworkFileSystem(int fd) {
  struct statfs fs;
  return ::fstatfs(fd, &fs) == 0 && IsNetworkFileSystemType(static_cast<int64_t>(fs.f_type));
}

FileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool InGroup(gid_t gid) {
  if (::getegid() == gid) return true;
  std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
  const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
  return n > 0 && std::find(groups.begin(), groups.begin() + n, gid) != groups.begin() + n;
}

// The write bits of a file's mode that count for this process.
mode_t WriteBitsFor(const struct stat& st) {
  const uid_t user = ::geteuid();
  if (user == 0) return S_IWUSR | S_IWGRP | S_IWOTH;
  if (user == st.st_uid) return S_IWUSR;
  return InGroup(st.st_gid) ? S_IWGRP : S_IWOTH;
}

class HostFile : public File {
 public:
  HostFile(int fd, std::string name, bool writable)
      : fd_(fd), name_(std::move(name)), writable_(writable), network_(OnNetworkFileSystem(fd)) {}
  ~HostFile() override { ::close(fd_); }

  // A whole range takes one pread; readOn goes on after a short one (the
  // end of the file, a signal, a network file).
  Status read(uint64_t offset, void* buf, size_t n, size_t* got) override {
    const ssize_t r = n ? ::pread(fd_, buf, n, static_cast<off_t>(offset)) : 0;
    if (r == static_cast<ssize_t>(n)) {
      *got = n;
      return Status::Ok();
    }
    return readOn(offset, buf, n, r, got);
  }

  Status write(uint64_t offset, const void* buf, size_t n) override {
    if (!writable_) return refusedAsReadOnly("write");
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return Status::FromErrno("cannot write", name_, errno);
      done += static_cast<size_t>(r);
    }
    unsent_ = network_;
    return Status::Ok();
  }

  Status size(uint64_t* out) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Status::FromErrno("cannot stat", name_, errno);
    *out = static_cast<uint64_t>(st.st_size);
    return Status::Ok();
  }

  Status truncate(uint64_t size) override {
    if (!writable_) return refusedAsReadOnly("truncate");
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Status::FromErrno("cannot truncate", name_, errno);
    unsent_ = network_;
    return Status::Ok();
  }

  Status sync() override {
    if (::fdatasync(fd_) != 0) return Status::FromErrno("cannot sync", name_, errno);
    unsent_ = false;
    return Status::Ok();
  }

  // The client's caches of a network file system keep to themselves what
  // they hold: a sync makes the client take the file's size from the server
  // (it hands back the server's attributes), a forced stat gives it to the
  // kernel, and the pages of before go.
  Status refresh() override {
    if (!network_) return Status::Ok();
    if (Status s = sync(); !s.ok()) return s;
    struct statx fresh;
    if (::statx(fd_, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &fresh) != 0)
      return Status::FromErrno("cannot stat", name_, errno);
    const int err = ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
    return err ? Status::FromErrno("cannot drop the cached pages of", name_, err) : Status::Ok();
  }

  Status writeThrough() override { return unsent_ ? sync() : Status::Ok(); }

  const std::string& name() const override { return name_; }

  Status identity(FileIdentity* out) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Status::FromErrno("cannot stat", name_, errno);
    *out = IdentityOf(st);
    return Status::Ok();
  }

 private:
  // Goes on from a first pread that gave r bytes of n, or failed.
  Status readOn(uint64_t offset, void* buf, size_t n, ssize_t r, size_t* got) {
    size_t done = 0;
    for (;;) {
      if (r < 0 && errno != EINTR) return Status::FromErrno("cannot read", name_, errno);
      if (r == 0) break;
      if (r > 0) done += static_cast<size_t>(r);
      if (done == n) break;
      r = ::pread(fd_, static_cast<char*>(buf) + done, n - done, static_cast<off_t>(offset + done));
    }
    *got = done;
    return Status::Ok();
  }

  // A file opened for reading only (the user may not write it, or the
  // mount is read-only) says so, rather than "bad file descriptor".
  Status refusedAsReadOnly(const std::string& what) const {
    return Status::Error("cannot " + what + " " + name_ + ": " + std::strerror(EACCES) +
                             " (this user may only read it)", EACCES);
  }

  int fd_;
  std::string name_;
  bool writable_;
  bool network_;        // on a network or FUSE file system
  bool unsent_ = false;  // written since the last sync, on such a file system
};

class MemoryFile : public File {
 public:
  MemoryFile(std::shared_ptr<std::vector<uint8_t>> data, std::string name, bool writable)
      : data_(std::move(data)), name_(std::move(name)), writable_(writable) {}

  Status read(uint64_t offset, void* buf, size_t n, size_t* got) override {
    *got = 0;
    if (offset >= data_->size()) return Status::Ok();
    *got = std::min<uint64_t>(n, data_->size() - offset);
    std::memcpy(buf, data_->data() + offset, *got);
    return Status::Ok();
  }

  Status write(uint64_t offset, const void* buf, size_t n) override {
    if (!writable_) return Status::Error("cannot write " + name_ + ": opened read only", EBADF);
    if (data_->size() < offset + n) data_->resize(offset + n);
    if (n) std::memcpy(data_->data() + offset, buf, n);
    return Status::Ok();
  }

  Status size(uint64_t* out) override {
    *out = data_->size();
    return Status::Ok();
  }

  Status truncate(uint64_t size) override {
    if (!writable_) return Status::Error("cannot truncate " + name_ + ": opened read only", EBADF);
    data_->resize(size);
    return Status::Ok();
  }

  Status sync() override { return Status::Ok(); }
  const std::string& name() const override { return name_; }
  Status identity(FileIdentity* out) override {
    *out = {0, reinterpret_cast<uintptr_t>(data_.get())};
    return Status::Ok();
  }

 private:
  std::shared_ptr<std::vector<uint8_t>> data_;
  std::string name_;
  bool writable_;
};

}  // namespace

Status File::identity(FileIdentity*) { return Status::Error("cannot tell which file " + name() + " is", ENOTSUP); }

Status File::readAll(std::vector<uint8_t>* out) {
  uint64_t total = 0;
  Status s = size(&total);
  if (!s.ok()) return s;
  out->assign(total, 0);
  size_t got = 0;
  s = read(0, out->data(), out->size(), &got);
  out->resize(got);
  return s;
}

Status File::append(const void* buf, size_t n) {
  uint64_t end = 0;
  Status s = size(&end);
  if (!s.ok()) return s;
  return write(end, buf, n);
}

std::string DosName::spelled() const { return extension.empty() ? base : base + "." + extension; }

std::optional<DosName> ParseDosName(const std::string& name, char current_drive) {
  DosName result;
  result.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(current_drive)));
  std::string rest = name;
  if (rest.size() >= 2 && rest[1] == ':') {
    if (!std::isalpha(static_cast<unsigned char>(rest[0]))) return std::nullopt;
    result.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    rest = rest.substr(2);
  }
  size_t dot = rest.find('.');
  std::string base = rest.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : rest.substr(dot + 1);
  if (base.empty()) return std::nullopt;
  for (unsigned char c : base)
    if (!IsDosNameChar(c)) return std::nullopt;
  for (unsigned char c : ext)
    if (!IsDosNameChar(c)) return std::nullopt;  // a second "." lands here
  result.base = base.substr(0, 8);
  result.extension = ext.substr(0, 3);
  return result;
}

HostFileSystem::HostFileSystem(const Environment& env) : env_(env) {
  std::string drive = env.getOr("SHOP_CURRENT_DRIVE", "C");
  current_drive_ = static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
  if (current_drive_ < 'A' || current_drive_ > 'Z') current_drive_ = 'C';
}

std::string HostFileSystem::driveDirectory(char drive) const {
  std::string var = "SHOP_DRIVE_";
  var += static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  return env_.getOr(var, ".");
}

namespace {

// The existing regular file in dir whose name matches wanted in any case,
// the exact spelling tried first; st is its status.
std::optional<std::string> FindHostFile(const std::string& dir, const std::string& wanted, struct stat* st) {
  std::string exact = dir + "/" + wanted;
  if (::stat(exact.c_str(), st) == 0 && S_ISREG(st->st_mode)) return exact;
  std::optional<std::string> found;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (SameNameIgnoringCase(e->d_name, wanted)) {
        std::string candidate = dir + "/" + e->d_name;
        if (::stat(candidate.c_str(), st) == 0 && S_ISREG(st->st_mode)) {
          found = candidate;
          break;
        }
      }
    }
    ::closedir(d);
  }
  return found;
}

}  // namespace

std::optional<std::string> HostFileSystem::hostPath(const std::string& dos_name, bool for_create) const {
  struct stat st;
  return existingFile(dos_name, &st, for_create);
}

std::optional<std::string> HostFileSystem::existingFile(const std::string& dos_name, struct stat* st,
                                                        bool or_new_path) const {
  auto parsed = ParseDosName(dos_name, current_drive_);
  if (!parsed) return std::nullopt;
  std::string dir = driveDirectory(parsed->drive);
  auto found = FindHostFile(dir, parsed->spelled(), st);
  if (!found && or_new_path) return dir + "/" + parsed->spelled();
  return found;
}

bool HostFileSystem::exists(const std::string& dos_name) { return hostPath(dos_name, false).has_value(); }

Status HostFileSystem::open(const std::string& dos_name, OpenMode mode, std::unique_ptr<File>* out) {
  bool create = mode == OpenMode::ReadWriteCreate || mode == OpenMode::Truncate;
  auto path = hostPath(dos_name, create);
  if (!path) return Status::Error("file " + dos_name + " not found", ENOENT);
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::ReadWrite: flags |= O_RDWR; break;
    case OpenMode::ReadWriteCreate: flags |= O_RDWR | O_CREAT; break;
    case OpenMode::Truncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  int fd;
  do {
    fd = ::open(path->c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Status::FromErrno("cannot open", dos_name, errno);
  *out = std::make_unique<HostFile>(fd, dos_name, mode != OpenMode::Read);
  return Status::Ok();
}

Status HostFileSystem::remove(const std::string& dos_name) {
  auto path = hostPath(dos_name, false);
  if (!path) return Status::Error("file " + dos_name + " not found", ENOENT);
  if (::unlink(path->c_str()) != 0) return Status::FromErrno("cannot remove", dos_name, errno);
  ReleaseWorkFile(*path);
  return Status::Ok();
}

void HostFileSystem::holdAsWork(const std::string& dos_name) {
  if (auto path = hostPath(dos_name, false)) HoldWorkFile(*path);
}

Status HostFileSystem::rename(const std::string& from, const std::string& to) {
  auto source = hostPath(from, false);
  if (!source) return Status::Error("file " + from + " not found", ENOENT);
  auto target = hostPath(to, true);
  if (!target) return Status::Error("file " + to + " not found", ENOENT);
  if (::rename(source->c_str(), target->c_str()) != 0) return Status::FromErrno("cannot rename", from, errno);
  return Status::Ok();
}

Status HostFileSystem::identity(const std::string& dos_name, FileIdentity* out) {
  struct stat st;
  if (!existingFile(dos_name, &st, false)) return Status::Error("file " + dos_name + " not found", ENOENT);
  *out = IdentityOf(st);
  return Status::Ok();
}

bool HostFileSystem::writable(const std::string& dos_name) {
  struct stat st;
  return existingFile(dos_name, &st, false) && (st.st_mode & WriteBitsFor(st)) != 0;
}

Status HostFileSystem::makeDirectory(char drive) {
  const std::string dir = driveDirectory(drive);
  for (size_t end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
    const std::string part = dir.substr(0, end);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return Status::FromErrno("cannot make directory", part, errno);
    if (end == std::string::npos) break;
  }
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return Status::FromErrno("cannot make directory", dir, errno);
  if (!S_ISDIR(st.st_mode)) return Status::FromErrno("cannot make directory", dir, ENOTDIR);
  return Status::Ok();
}

std::optional<std::string> MemoryFileSystem::key(const std::string& dos_name) const {
  auto parsed = ParseDosName(dos_name, current_drive_);
  if (!parsed) return std::nullopt;
  return std::string(1, parsed->drive) + ":" + text::UpperCase(parsed->spelled());
}

bool MemoryFileSystem::exists(const std::string& dos_name) {
  auto k = key(dos_name);
  return k && files_.count(*k);
}

Status MemoryFileSystem::open(const std::string& dos_name, OpenMode mode, std::unique_ptr<File>* out) {
  auto k = key(dos_name);
  if (!k) return Status::Error("file " + dos_name + " not found", ENOENT);
  auto it = files_.find(*k);
  if (it == files_.end()) {
    if (mode == OpenMode::Read || mode == OpenMode::ReadWrite)
      return Status::Error("file " + dos_name + " not found", ENOENT);
    it = files_.emplace(*k, std::make_shared<std::vector<uint8_t>>()).first;
  }
  if (mode == OpenMode::Truncate) it->second->clear();
  *out = std::make_unique<MemoryFile>(it->second, dos_name, mode != OpenMode::Read);
  return Status::Ok();
}

Status MemoryFileSystem::remove(const std::string& dos_name) {
  auto k = key(dos_name);
  if (!k || !files_.erase(*k)) return Status::Error("file " + dos_name + " not found", ENOENT);
  read_only_.erase(*k);
  return Status::Ok();
}

Status MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  auto a = key(from);
  auto b = key(to);
  if (!a || !b || !files_.count(*a)) return Status::Error("file " + from + " not found", ENOENT);
  auto data = files_[*a];
  files_.erase(*a);
  files_[*b] = data;
  const bool read_only = read_only_.erase(*a) > 0;
  setReadOnly(to, read_only);
  return Status::Ok();
}

Status MemoryFileSystem::identity(const std::string& dos_name, FileIdentity* out) {
  auto k = key(dos_name);
  auto it = k ? files_.find(*k) : files_.end();
  if (it == files_.end()) return Status::Error("file " + dos_name + " not found", ENOENT);
  *out = {0, reinterpret_cast<uintptr_t>(it->second.get())};
  return Status::Ok();
}

bool MemoryFileSystem::writable(const std::string& dos_name) {
  auto k = key(dos_name);
  return k && files_.count(*k) && !read_only_.count(*k);
}

void MemoryFileSystem::setReadOnly(const std::string& dos_name, bool read_only) {
  auto k = key(dos_name);
  if (!k || !files_.count(*k)) return;
  if (read_only)
    read_only_.insert(*k);
  else
    read_only_.erase(*k);
}

std::vector<uint8_t>& MemoryFileSystem::bytes(const std::string& dos_name) {
  auto k = key(dos_name);
  auto& slot = files_[k ? *k : dos_name];
  if (!slot) slot = std::make_shared<std::vector<uint8_t>>();
  return *slot;
}

void MemoryFileSystem::put(const std::string& dos_name, const std::string& content) {
  bytes(dos_name).assign(content.begin(), content.end());
}

}  // namespace shop::platform
