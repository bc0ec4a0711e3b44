/*
 * Keeps files under DOS names in two stores: host directories chosen by drive letter, and byte
 * vectors in memory. A name goes through ParseDosName and becomes either a directory entry matched
 * in any case or an upper-case key; open then wraps what it found in a File that reads, writes and
 * maps. On the host, openFound checks what stands under the name before and after opening it, and
 * refusals are kept in refusal_. A process-wide count of granted locks, raised by NoteLockGranted,
 * tells the read-ahead blocks of network files when they are stale.
 */
#include "platform/files.h"
#include "platform/file_mapping.h"
#include "platform/mounts.h"
#include "platform/text.h"
#include "platform/work_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace shop::platform {

namespace {

bool IsDosNameChar(unsigned char c) {
  // Control characters, the space and bytes from 127 up are out. This test also keeps 0 from
  // strchr, which would find it as the end of the list.
  if (c <= 32 || c >= 127) return false;
  return !std::strchr("\"*+,/:;<=>?[\\]|.", c);
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) { return text::UpperCase(a) == text::UpperCase(b); }

bool OnNetworkFileSystem(int fd) {
  struct statfs fs;
  // When fstatfs fails the answer is false, and the file is handled as a local one.
  return ::fstatfs(fd, &fs) == 0 && IsNetworkFileSystemType(static_cast<int64_t>(fs.f_type));
}

FileIdentity IdentityOf(const struct stat& st) {
  // An inode number is unique only within its device, so both are needed; two hard links to one
  // file give the same pair.
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool InGroup(gid_t gid) {
  // The list from getgroups may leave the effective group out, so that one is compared first.
  if (::getegid() == gid) return true;
  std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
  const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
  return n > 0 && std::find(groups.begin(), groups.begin() + n, gid) != groups.begin() + n;
}

// The write bits of a file's mode that count for this process.
mode_t WriteBitsFor(const struct stat& st) {
  const uid_t user = ::geteuid();
  if (user == 0) return S_IWUSR | S_IWGRP | S_IWOTH;
  // One class of bits counts, as in the kernel's own check: the owner of a file with mode 0464
  // gets the owner's bit, which is not set, even though the group may write.
  if (user == st.st_uid) return S_IWUSR;
  return InGroup(st.st_gid) ? S_IWGRP : S_IWOTH;
}

// Owns the descriptor and closes it at the end. The read-ahead fields change without a lock, so
// calls on one object must not overlap.
class HostFile : public File {
 public:
  HostFile(int fd, std::string name, bool writable)
      : fd_(fd), name_(std::move(name)), writable_(writable), network_(OnNetworkFileSystem(fd)) {}
  ~HostFile() override { ::close(fd_); }

  // A whole range takes one pread; readOn goes on after a short one (the
  // end of the file, a signal, a network file).
  Status read(uint64_t offset, void* buf, size_t n, size_t* got) override {
    // With n 0 no call is made, and r equals n, so the read ends at once with nothing got.
    const ssize_t r = n ? ::pread(fd_, buf, n, static_cast<off_t>(offset)) : 0;
    if (r == static_cast<ssize_t>(n)) {
      *got = n;
      return Status::Ok();
    }
    return readOn(offset, buf, n, r, got);
  }

  // A block is read only while the reads go on in order with no lock
  // granted between them; it grows from a page to kReadAheadBytes as they
  // run past its end. A block a lock made stale takes its pages along.
  Status readAhead(uint64_t offset, void* buf, size_t n, size_t* got) override {
    if (!network_) return read(offset, buf, n, got);
    const uint64_t locks = LocksGranted();
    if (!block_.empty() && block_locks_ != locks) {
      // The kernel's pages must go as well as the block: with the block alone dropped, the next
      // pread could be answered from the same old pages.
      if (Status s = dropPages(block_offset_, block_.size()); !s.ok()) return s;
      dropBlock();
    }
    // A gap of up to kReadAheadBytes still counts as in order, a step back does not. The first
    // comparison also keeps the unsigned subtraction from wrapping.
    const bool in_order = offset >= next_ && offset - next_ <= kReadAheadBytes && last_locks_ == locks;
    next_ = offset + n;
    last_locks_ = locks;
    if (blockHolds(offset, n)) {
      std::memcpy(buf, block_.data() + (offset - block_offset_), n);
      *got = n;
      return Status::Ok();
    }
    // Worked out before fillBlock drops the block. Only a read that starts at or past the block's
    // end makes the next block larger; one that straddles the end starts again with a page.
    const bool ran_past = !block_.empty() && offset >= block_offset_ + block_.size();
    if (!in_order || n >= kReadAheadBytes) {
      // A jump or a large read goes straight to the file and sets the growth back to one page; the
      // block held is kept.
      fill_ = kPage;
      return read(offset, buf, n, got);
    }
    // Reads of 512 bytes from offset 0 first fill 4096 bytes; the read at 4096 has run past them
    // and fills 8192, and so on up to kReadAheadBytes.
    fill_ = ran_past ? std::min(2 * fill_, kReadAheadBytes) : kPage;
    // At least n bytes are asked for, so the block is shorter than the read only where the file
    // ends.
    if (Status s = fillBlock(offset, std::max(fill_, n)); !s.ok()) return s;
    *got = std::min(n, block_.size());
    std::memcpy(buf, block_.data(), *got);
    return Status::Ok();
  }

  Status write(uint64_t offset, const void* buf, size_t n) override {
    if (!writable_) return refusedAsReadOnly("write");
    // Dropped before the first byte goes out, so that even a write that fails halfway leaves no
    // old bytes for readAhead to serve.
    dropBlock();
    size_t done = 0;
    while (done < n) {
      // pwrite may take fewer bytes than asked, so the loop goes on from done. On an error the
      // bytes already written stay in the file.
      ssize_t r = ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return Status::FromErrno("cannot write", name_, errno);
      done += static_cast<size_t>(r);
    }
    // Stays false on a local file, so writeThrough does not sync there.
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
    dropBlock();
    // A size beyond the end lengthens the file with zeros.
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Status::FromErrno("cannot truncate", name_, errno);
    unsent_ = network_;
    return Status::Ok();
  }

  Status sync() override {
    // fdatasync writes the data and the metadata needed to read it back, such as a new size, but
    // may leave the times out.
    if (::fdatasync(fd_) != 0) return Status::FromErrno("cannot sync", name_, errno);
    unsent_ = false;
    return Status::Ok();
  }

  // The client's caches of a network file system keep to themselves what
  // they hold, each let go by its own step: the kernel's pages of the file
  // go (dropped here); its metadata cache takes the file's attributes from
  // the server's answer to a read, which the pages gone make reach it; a
  // forced stat hands them to the kernel. A file the kernel takes for empty
  // sends no read: a sync, whose answer carries the attributes too, stands
  // in. Nothing is synced for a file that has something in it. The pages
  // the read brought in (the kernel reads ahead) go too: a read that takes
  // no lock later must not meet them.
  Status refresh() override {
    if (!network_) return Status::Ok();
    dropBlock();
    // posix_fadvise returns its error number instead of setting errno. A length of 0 reaches to
    // the end of the file.
    if (const int err = ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED))
      return Status::FromErrno("cannot drop the cached pages of", name_, err);
    char first = 0;
    const ssize_t got = ::pread(fd_, &first, 1, 0);
    if (got < 0) return Status::FromErrno("cannot read", name_, errno);
    if (got == 0) {
      if (Status s = sync(); !s.ok()) return s;
    }
    struct statx fresh;
    // The empty path with AT_EMPTY_PATH means the descriptor itself. The result in fresh is not
    // looked at: the call is made for what it brings up to date.
    if (::statx(fd_, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &fresh) != 0)
      return Status::FromErrno("cannot stat", name_, errno);
    return dropPages(0, 0);
  }

  // Costs a sync only if this object has written or truncated a network file since its last one.
  Status writeThrough() override { return unsent_ ? sync() : Status::Ok(); }

  const std::string& name() const override { return name_; }

  Status identity(FileIdentity* out) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Status::FromErrno("cannot stat", name_, errno);
    *out = IdentityOf(st);
    return Status::Ok();
  }

  // A network or FUSE file's link count and pages tell nothing sure.
  Status state(FileState* out) override { return HostFileState(fd_, name_, !network_, out); }
  Status map(std::unique_ptr<FileMapping>* out) override {
    // ENOTSUP tells the caller that the file has to be read through read instead.
    if (network_) return Status::Error("not mapping " + name_ + ": it lies on a network or FUSE file system", ENOTSUP);
    // The mapping reads through fd_ without owning it, so it must be gone before this object is.
    return MapHostFile(fd_, name_, out);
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

  // Whether the block read ahead holds the whole range and no lock was
  // granted since it was read.
  bool blockHolds(uint64_t offset, size_t n) const {
    // Compared by subtraction so that offset + n cannot overflow. With 4096 bytes held from 8192,
    // offset 12000 lies 3808 in, so 288 bytes can be served and 289 cannot.
    return block_locks_ == LocksGranted() && offset >= block_offset_ && offset - block_offset_ <= block_.size() &&
           n <= block_.size() - (offset - block_offset_);
  }

  // The kernel's pages of the range (only whole pages go: the first one's
  // start is taken too).
  Status dropPages(uint64_t offset, uint64_t length) {
    // Offset 5000 becomes 4096 and the length grows by the 904 bytes between, since a page covered
    // only in part would stay cached. Offset 0 with length 0, as refresh passes, means the whole
    // file.
    const uint64_t from = offset - offset % kPage;
    const int err = ::posix_fadvise(fd_, static_cast<off_t>(from), static_cast<off_t>(offset - from + length),
                                    POSIX_FADV_DONTNEED);
    return err ? Status::FromErrno("cannot drop the cached pages of", name_, err) : Status::Ok();
  }

  // The block of length bytes from offset, read as any read is (through the
  // kernel's pages where the client keeps them).
  Status fillBlock(uint64_t offset, size_t length) {
    dropBlock();
    // Filled apart from block_, so that a failed read leaves no block rather than a half-filled
    // one.
    std::vector<uint8_t> block(length);
    size_t got = 0;
    if (Status s = read(offset, block.data(), block.size(), &got); !s.ok()) return s;
    block.resize(got);
    block_ = std::move(block);
    block_offset_ = offset;
    block_locks_ = LocksGranted();
    return Status::Ok();
  }

  // An empty block_ stands for no block; its offset and lock count are then out of date until
  // fillBlock sets them again.
  void dropBlock() { block_.clear(); }

  int fd_;
  std::string name_;
  bool writable_;
  bool network_;        // on a network or FUSE file system
  bool unsent_ = false;  // written since the last sync, on such a file system
  // The block read ahead (readAhead), where it starts, LocksGranted() when
  // it was read, and how much the next one reads; where the last readAhead
  // ended, and LocksGranted() then.
  static constexpr size_t kPage = 4096;
  std::vector<uint8_t> block_;
  uint64_t block_offset_ = 0;
  uint64_t block_locks_ = 0;
  size_t fill_ = kPage;
  uint64_t next_ = 0;
  // Starts at the present count, with next_ at 0, so a first read at the start of the file already
  // counts as in order.
  uint64_t last_locks_ = LocksGranted();
};

// A memory file's bytes, read as MemoryFile reads them.
class MemoryMapping : public FileMapping {
 public:
  // Shares the vector with the file: later writes show through the mapping, and the bytes live on
  // when the File is closed or its name removed.
  explicit MemoryMapping(std::shared_ptr<std::vector<uint8_t>> data) : data_(std::move(data)) {}

  Status read(uint64_t offset, void* buf, size_t n, size_t* got) override {
    *got = 0;
    // Reading at or past the end is Ok with nothing got, as on the host; it also keeps the
    // subtraction below from wrapping.
    if (offset >= data_->size()) return Status::Ok();
    *got = static_cast<size_t>(std::min<uint64_t>(n, data_->size() - offset));
    std::memcpy(buf, data_->data() + offset, *got);
    return Status::Ok();
  }

  Status state(FileState* out) override {
    *out = {data_->size(), FileState::Named::Unknown};
    return Status::Ok();
  }

 private:
  std::shared_ptr<std::vector<uint8_t>> data_;
};

// Every File opened on one name shares the vector, so a write through one is seen by the others at
// once. Whether writing is allowed belongs to each File, not to the bytes.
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
    // A gap before offset is filled with zeros: 4 bytes at offset 10 of a 3-byte file make it 14
    // long, with bytes 3 to 9 zero.
    if (data_->size() < offset + n) data_->resize(offset + n);
    // buf may be null when n is 0, which memcpy does not allow.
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
  // The vector's address serves as the file number. It tells files apart only while their vectors
  // exist, since a freed address can come back for another file.
  Status identity(FileIdentity* out) override {
    *out = {0, reinterpret_cast<uintptr_t>(data_.get())};
    return Status::Ok();
  }
  Status map(std::unique_ptr<FileMapping>* out) override {
    *out = std::make_unique<MemoryMapping>(data_);
    return Status::Ok();
  }

 private:
  std::shared_ptr<std::vector<uint8_t>> data_;
  std::string name_;
  bool writable_;
};

}  // namespace

namespace {

Status FoldersNotKept(const std::string& what) {
  return Status::Error("cannot " + what + ": no folders are kept here", ENOTSUP);
}

Status FolderNameRefused(const std::string& name) {
  return Status::Error("cannot use \"" + name + "\": not a plain folder or file name", EINVAL);
}

std::string InFolder(const std::string& folder, const std::string& name) { return folder + "/" + name; }

std::atomic<uint64_t> locks_granted{0};
}  // namespace

// Relaxed order is enough for a bare count: it is compared with an earlier value and publishes no
// other data.
void NoteLockGranted() { locks_granted.fetch_add(1, std::memory_order_relaxed); }

uint64_t LocksGranted() { return locks_granted.load(std::memory_order_relaxed); }

bool IsFolderName(const std::string& name) {
  constexpr size_t kLongest = 64;
  // Refusing a leading dot keeps out "." and "..", which would name the directory itself or its
  // parent.
  if (name.empty() || name.size() > kLongest || name[0] == '.') return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || std::strchr("-_.", c); });
}

// The folder calls of a file system that does not override them end with ENOTSUP, so one without
// folders needs no code for them.
Status FileSystem::makeFolder(const std::string& folder) { return FoldersNotKept("make " + folder); }
Status FileSystem::listFolder(const std::string& folder, std::vector<std::string>*) {
  return FoldersNotKept("list " + folder);
}
Status FileSystem::openInFolder(const std::string& folder, const std::string& name, OpenMode, std::unique_ptr<File>*) {
  return FoldersNotKept("open " + InFolder(folder, name));
}
Status FileSystem::moveToFolder(const std::string& dos_name, const std::string& folder, const std::string&) {
  return FoldersNotKept("move " + dos_name + " to " + folder);
}

Status File::identity(FileIdentity*) { return Status::Error("cannot tell which file " + name() + " is", ENOTSUP); }

// The default can tell only the size; the other fields keep the values a fresh FileState has.
Status File::state(FileState* out) {
  *out = {};
  return size(&out->size);
}

Status File::map(std::unique_ptr<FileMapping>*) {
  return Status::Error("cannot map " + name(), ENOTSUP);
}

Status File::readAll(std::vector<uint8_t>* out) {
  uint64_t total = 0;
  Status s = size(&total);
  if (!s.ok()) return s;
  out->assign(total, 0);
  size_t got = 0;
  s = read(0, out->data(), out->size(), &got);
  // Cut to what was really read, as the file may have shrunk since size was asked. If it grew, the
  // bytes past the first size are left out.
  out->resize(got);
  return s;
}

// Finding the end and writing there are two steps, so the caller must keep other writers of the
// file out between them.
Status File::append(const void* buf, size_t n) {
  uint64_t end = 0;
  Status s = size(&end);
  if (!s.ok()) return s;
  return write(end, buf, n);
}

std::string DosName::spelled() const { return extension.empty() ? base : base + "." + extension; }

// Splits a name into drive, base and extension, cutting long parts as DOS does: "c:inventory.data"
// gives drive C, "inventor" and "dat". Names alike in the first 8 and 3 characters therefore mean
// the same file. Letter case is kept, except for the drive.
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
  // The whole parts are checked before they are cut, so a bad character past the eighth still
  // refuses the name.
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
  // drive[0] exists because getOr replaces an empty value by "C". Only the first character counts,
  // so "d:" gives D.
  current_drive_ = static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
  if (current_drive_ < 'A' || current_drive_ > 'Z') current_drive_ = 'C';
}

// Drive d is looked up as SHOP_DRIVE_D; unset or empty, it is the directory the process runs in.
std::string HostFileSystem::driveDirectory(char drive) const {
  std::string var = "SHOP_DRIVE_";
  var += static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  return env_.getOr(var, ".");
}

namespace {

// The entry in dir whose name matches wanted in any case, st its own status
// (lstat: a link is itself): a regular file first, the exact spelling before
// others; then any other entry of the name, the exact spelling first.
std::optional<std::string> FindHostEntry(const std::string& dir, const std::string& wanted, struct stat* st) {
  const std::string exact = dir + "/" + wanted;
  const bool exact_there = ::lstat(exact.c_str(), st) == 0;
  // The usual case ends here without reading the directory. If the exact name is a directory or a
  // link, the scan goes on, since a regular file in another spelling is preferred.
  if (exact_there && S_ISREG(st->st_mode)) return exact;
  struct stat exact_st = *st;
  std::optional<std::string> other;
  struct stat other_st {};
  if (DIR* d = ::opendir(dir.c_str())) {
    // If two regular files match and neither is spelled exactly as wanted, the first one readdir
    // gives is taken.
    while (dirent* e = ::readdir(d)) {
      if (!SameNameIgnoringCase(e->d_name, wanted)) continue;
      std::string candidate = dir + "/" + e->d_name;
      struct stat found {};
      // An entry that went away since readdir listed it is passed over.
      if (::lstat(candidate.c_str(), &found) != 0) continue;
      if (S_ISREG(found.st_mode)) {
        ::closedir(d);
        *st = found;
        return candidate;
      }
      if (!other) {
        other = candidate;
        other_st = found;
      }
    }
    ::closedir(d);
  }
  if (exact_there) {
    *st = exact_st;
    return exact;
  }
  if (other) *st = other_st;
  return other;
}

Status LinkRefused(const std::string& name) {
  return Status::Error(name + " is a symbolic link: no shop file is opened through one", ELOOP);
}

// The error for an entry that is not a regular file.
Status NonFileRefused(const std::string& name, mode_t mode) {
  if (S_ISLNK(mode)) return LinkRefused(name);
  if (S_ISDIR(mode)) return Status::FromErrno("cannot open", name, EISDIR);
  return Status::Error("cannot open " + name + ": not a regular file", EINVAL);
}

// Whether a failure is a refusal of what stands under the name.
bool IsRefusal(const Status& s) {
  // ELOOP stands for a link, EISDIR for a directory, EINVAL for another kind of entry and EEXIST
  // for a name already taken.
  return !s.ok() && (s.err() == ELOOP || s.err() == EISDIR || s.err() == EINVAL || s.err() == EEXIST);
}

// A file left by a run of the shop: this user's, or of the group the
// directory gives its files.
bool LeftByTheShop(const std::string& path, const struct stat& st) {
  if (st.st_uid == ::geteuid()) return true;
  const size_t slash = path.rfind('/');
  // "d/a" gives "d", "/a" gives "/" and a bare "a" gives ".".
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat dir_st {};
  return ::stat(dir.c_str(), &dir_st) == 0 && st.st_gid == dir_st.st_gid;
}

int OpenRetried(const std::string& path, int flags) {
  int fd;
  do {
    // The mode counts only when O_CREAT makes the file, and the umask is taken off it.
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

// An old work file is unlinked and a new one made instead of emptying the old one, so a process
// that still has the old file open keeps its bytes. What stands there is checked first: only a
// regular file that LeftByTheShop accepts is removed.
Status CreateWorkFile(const std::string& path, const std::string& shown_as, int* fd) {
  const std::string what = "cannot make the work file";
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return NonFileRefused(shown_as, st.st_mode);
    const Status foreign = Status::Error(what + " " + shown_as + ": a file of another user is in its place", EEXIST);
    if (!LeftByTheShop(path, st)) return foreign;
    // ENOENT means the file went away by itself, which is just as good. EPERM, as a sticky
    // directory gives for another user's file, is reported like a foreign file.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      return errno == EPERM ? foreign : Status::FromErrno("cannot remove the old work file", shown_as, errno);
  }
  const Status created = CreateNewFile(path, fd);
  // The error is built anew from its errno so that it shows the caller's name for the file, not
  // the host path.
  return created.ok() ? created : Status::FromErrno(what, shown_as, created.err());
}

std::optional<std::string> HostFileSystem::hostPath(const std::string& dos_name, bool for_create) const {
  struct stat st;
  return existingFile(dos_name, &st, for_create);
}

std::optional<std::string> HostFileSystem::existingFile(const std::string& dos_name, struct stat* st,
                                                        bool or_new_path) const {
  auto parsed = ParseDosName(dos_name, current_drive_);
  // A name that cannot be parsed gives nullopt even when a new path would do, so callers report it
  // as not found.
  if (!parsed) return std::nullopt;
  std::string dir = driveDirectory(parsed->drive);
  auto found = FindHostEntry(dir, parsed->spelled(), st);
  if (!found && or_new_path) {
    // Mode 0 marks that nothing stands there, which openFound relies on; a real entry has type
    // bits set in its mode.
    st->st_mode = 0;
    return dir + "/" + parsed->spelled();
  }
  return found;
}

Status HostFileSystem::refuseNonFile(const std::string& dos_name, const struct stat& st) {
  if (S_ISREG(st.st_mode)) return Status::Ok();
  // Kept as well as returned, so that the reason can still be asked for later through refusal.
  refusal_ = NonFileRefused(dos_name, st.st_mode);
  return refusal_;
}

// Any entry counts, a directory or a link too; open is what refuses those.
bool HostFileSystem::exists(const std::string& dos_name) { return hostPath(dos_name, false).has_value(); }

// A regular file is opened without following a link and without waiting
// on a FIFO put there meanwhile, then checked again through its descriptor.
Status HostFileSystem::openFound(const std::string& dos_name, const std::string& path, const struct stat& st,
                                 OpenMode mode, int* fd) {
  // A work file is always made new, so the checks and flags below for a found file do not apply.
  if (mode == OpenMode::CreateWork) {
    Status made = CreateWorkFile(path, dos_name, fd);
    if (IsRefusal(made)) refusal_ = made;
    return made;
  }
  if (st.st_mode != 0) {
    if (Status s = refuseNonFile(dos_name, st); !s.ok()) return s;
  }
  int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::ReadWrite: flags |= O_RDWR; break;
    case OpenMode::ReadWriteCreate: flags |= O_RDWR | O_CREAT; break;
    case OpenMode::Truncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::CreateWork: break;
  }
  *fd = OpenRetried(path, flags);
  // A link put there after the lstat makes O_NOFOLLOW fail with ELOOP, and gets the same refusal
  // as one seen beforehand.
  if (*fd < 0 && errno == ELOOP) return refusal_ = LinkRefused(dos_name);
  if (*fd < 0) return Status::FromErrno("cannot open", dos_name, errno);
  struct stat opened {};
  Status checked = ::fstat(*fd, &opened) != 0 ? Status::FromErrno("cannot stat", dos_name, errno)
                                              : refuseNonFile(dos_name, opened);
  // O_NONBLOCK was needed only for the open. F_SETFL ignores the access mode and the creation
  // flags, so the rest of flags can be passed as it is.
  if (checked.ok() && ::fcntl(*fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    checked = Status::FromErrno("cannot open", dos_name, errno);
  // On a failure the number left in *fd is already closed, so the caller must not use or close it.
  if (!checked.ok()) ::close(*fd);
  return checked;
}

Status HostFileSystem::open(const std::string& dos_name, OpenMode mode, std::unique_ptr<File>* out) {
  // These modes accept a name with no file yet, for which existingFile gives the path to make it
  // at; the other two end with ENOENT.
  const bool create = mode == OpenMode::ReadWriteCreate || mode == OpenMode::Truncate || mode == OpenMode::CreateWork;
  struct stat st;
  auto path = existingFile(dos_name, &st, create);
  if (!path) return Status::Error("file " + dos_name + " not found", ENOENT);
  int fd = -1;
  if (Status s = openFound(dos_name, *path, st, mode, &fd); !s.ok()) return s;
  *out = std::make_unique<HostFile>(fd, dos_name, mode != OpenMode::Read);
  return Status::Ok();
}

Status HostFileSystem::remove(const std::string& dos_name) {
  auto path = hostPath(dos_name, false);
  if (!path) return Status::Error("file " + dos_name + " not found", ENOENT);
  if (::unlink(path->c_str()) != 0) return Status::FromErrno("cannot remove", dos_name, errno);
  // Uses the path as found in the directory, as holdAsWork does, so the two agree however dos_name
  // was spelled. It runs only once the file is really gone.
  ReleaseWorkFile(*path);
  return Status::Ok();
}

void HostFileSystem::holdAsWork(const std::string& dos_name) {
  if (auto path = hostPath(dos_name, false)) HoldWorkFile(*path);
}

// Only a regular file is moved: a link renamed into a shop file's place
// would be followed by whoever opens it without these checks.
Status HostFileSystem::rename(const std::string& from, const std::string& to) {
  struct stat st;
  auto source = existingFile(from, &st, false);
  if (!source) return Status::Error("file " + from + " not found", ENOENT);
  if (Status s = refuseNonFile(from, st); !s.ok()) return s;
  // A target that exists in another spelling is the one replaced: with "stock.dat" in the
  // directory, renaming to "STOCK.DAT" takes its place instead of leaving two files that match one
  // DOS name.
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
  // Judged by the mode bits alone, so opening for writing can still fail, for instance on a
  // read-only mount.
  return existingFile(dos_name, &st, false) && S_ISREG(st.st_mode) && (st.st_mode & WriteBitsFor(st)) != 0;
}

Status HostFileSystem::makeDirectory(char drive) {
  const std::string dir = driveDirectory(drive);
  // Makes each level in turn: "/srv/shop" gives "/srv", then "/srv/shop". The search starts at 1
  // so that a leading slash does not yield an empty name.
  for (size_t end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
    const std::string part = dir.substr(0, end);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return Status::FromErrno("cannot make directory", part, errno);
    if (end == std::string::npos) break;
  }
  struct stat st;
  // mkdir gives EEXIST for a plain file too, so the end result is checked. stat follows links, so
  // a drive may be a link to a directory.
  if (::stat(dir.c_str(), &st) != 0) return Status::FromErrno("cannot make directory", dir, errno);
  if (!S_ISDIR(st.st_mode)) return Status::FromErrno("cannot make directory", dir, ENOTDIR);
  return Status::Ok();
}

// Sets path and checks that a real directory stands there. Unlike the drive's directory, a folder
// may not be a link.
Status HostFileSystem::folderPath(const std::string& folder, std::string* path) const {
  if (!IsFolderName(folder)) return FolderNameRefused(folder);
  *path = driveDirectory(current_drive_) + "/" + folder;
  struct stat st {};
  if (::lstat(path->c_str(), &st) != 0) return Status::FromErrno("cannot open folder", folder, errno);
  if (S_ISLNK(st.st_mode)) return LinkRefused(folder);
  if (!S_ISDIR(st.st_mode)) return Status::FromErrno("cannot open folder", folder, ENOTDIR);
  return Status::Ok();
}

// Made with the mode bits and the group of the drive's directory, whatever
// the user's umask, so that every user of the shop can keep files in it.
Status HostFileSystem::makeFolder(const std::string& folder) {
  if (!IsFolderName(folder)) return FolderNameRefused(folder);
  const std::string parent = driveDirectory(current_drive_);
  struct stat parent_st {};
  if (::stat(parent.c_str(), &parent_st) != 0) return Status::FromErrno("cannot make folder", folder, errno);
  const std::string path = parent + "/" + folder;
  // Made with 0700 so that no other user gets in before the group and mode are set below. EEXIST
  // is accepted because the folder may have been made earlier.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return Status::FromErrno("cannot make folder", folder, errno);
  std::string there;
  if (Status s = folderPath(folder, &there); !s.ok()) return s;
  // Group and mode are set through this descriptor, so they reach the directory checked here even
  // if the name is changed meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Status::FromErrno("cannot open folder", folder, errno);
  struct stat st {};
  Status s = ::fstat(fd, &st) == 0 ? Status::Ok() : Status::FromErrno("cannot stat folder", folder, errno);
  // Only the folder's owner sets its group and mode; a folder of another
  // user of the shop is taken as it is.
  if (s.ok() && st.st_uid == ::geteuid()) {
    // The uid of -1 leaves the owner alone. EPERM is let pass: a user outside the parent's group
    // cannot give the folder to it, and the folder keeps its own group.
    if (st.st_gid != parent_st.st_gid && ::fchown(fd, static_cast<uid_t>(-1), parent_st.st_gid) != 0 && errno != EPERM)
      s = Status::FromErrno("cannot set the group of folder", folder, errno);
    // The mask takes the set-group-ID and sticky bits along: a parent of 02770 gives a folder of
    // 02770, whose new files then take its group.
    if (s.ok() && ::fchmod(fd, parent_st.st_mode & 07777) != 0)
      s = Status::FromErrno("cannot set the mode of folder", folder, errno);
  }
  ::close(fd);
  return s;
}

Status HostFileSystem::listFolder(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  std::string path;
  // A folder not made yet lists as empty; any other failure is passed on.
  if (Status s = folderPath(folder, &path); !s.ok()) return s.err() == ENOENT ? Status::Ok() : s;
  DIR* d = ::opendir(path.c_str());
  if (d == nullptr) return Status::FromErrno("cannot list folder", folder, errno);
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  ::closedir(d);
  // readdir gives no fixed order, so sorting makes the list the same on each call.
  std::sort(names->begin(), names->end());
  return Status::Ok();
}

Status HostFileSystem::openInFolder(const std::string& folder, const std::string& name, OpenMode mode,
                                    std::unique_ptr<File>* out) {
  if (!IsFolderName(name)) return FolderNameRefused(name);
  std::string dir;
  if (Status s = folderPath(folder, &dir); !s.ok()) return s;
  const std::string path = dir + "/" + name;
  const std::string shown = InFolder(folder, name);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    // Only a missing file in a mode that creates one goes on, marked by mode 0 for openFound. The
    // name is taken exactly as spelled here, with no search in other cases.
    if (errno != ENOENT || mode == OpenMode::Read || mode == OpenMode::ReadWrite)
      return Status::FromErrno("cannot open", shown, errno);
    st.st_mode = 0;
  }
  int fd = -1;
  if (Status s = openFound(shown, path, st, mode, &fd); !s.ok()) return s;
  *out = std::make_unique<HostFile>(fd, shown, mode != OpenMode::Read);
  return Status::Ok();
}

Status HostFileSystem::moveToFolder(const std::string& dos_name, const std::string& folder, const std::string& name) {
  if (!IsFolderName(name)) return FolderNameRefused(name);
  struct stat st;
  auto source = existingFile(dos_name, &st, false);
  if (!source) return Status::Error("file " + dos_name + " not found", ENOENT);
  if (Status s = refuseNonFile(dos_name, st); !s.ok()) return s;
  std::string dir;
  if (Status s = folderPath(folder, &dir); !s.ok()) return s;
  const std::string target = dir + "/" + name;
  const std::string shown = InFolder(folder, name);
  // The kernel checks for a taken name and moves the file in one step, so a file already kept
  // there is not overwritten.
  if (::renameat2(AT_FDCWD, source->c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return Status::Ok();
  if (errno != EINVAL) return Status::FromErrno("cannot move " + dos_name + " to", shown, errno);
  // A file system without the flag: the name is looked at first (the
  // caller holds the lock that keeps the shop's other stations out).
  struct stat taken {};
  if (::lstat(target.c_str(), &taken) == 0) return Status::FromErrno("cannot move " + dos_name + " to", shown, EEXIST);
  if (::rename(source->c_str(), target.c_str()) != 0) return Status::FromErrno("cannot move " + dos_name + " to", shown, errno);
  return Status::Ok();
}

Status MemoryFileSystem::makeFolder(const std::string& folder) {
  if (!IsFolderName(folder)) return FolderNameRefused(folder);
  folders_.insert(folder);
  return Status::Ok();
}

Status MemoryFileSystem::listFolder(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  // The slash keeps folder "A" from listing the files of "AB".
  const std::string prefix = folder + "/";
  for (const auto& [path, data] : folder_files_)
    if (path.compare(0, prefix.size(), prefix) == 0) names->push_back(path.substr(prefix.size()));
  return Status::Ok();
}

Status MemoryFileSystem::openInFolder(const std::string& folder, const std::string& name, OpenMode mode,
                                      std::unique_ptr<File>* out) {
  const std::string path = InFolder(folder, name);
  if (!IsFolderName(name)) return FolderNameRefused(name);
  if (!folders_.count(folder)) return Status::FromErrno("cannot open folder", folder, ENOENT);
  auto it = folder_files_.find(path);
  if (it == folder_files_.end()) {
    if (mode == OpenMode::Read || mode == OpenMode::ReadWrite) return Status::FromErrno("cannot open", path, ENOENT);
    it = folder_files_.emplace(path, std::make_shared<std::vector<uint8_t>>()).first;
  }
  // Empties the shared vector itself, so Files already open on it see it empty too.
  if (mode == OpenMode::Truncate || mode == OpenMode::CreateWork) it->second->clear();
  *out = std::make_unique<MemoryFile>(it->second, path, mode != OpenMode::Read);
  return Status::Ok();
}

Status MemoryFileSystem::moveToFolder(const std::string& dos_name, const std::string& folder, const std::string& name) {
  const std::string path = InFolder(folder, name);
  auto k = key(dos_name);
  if (!IsFolderName(name)) return FolderNameRefused(name);
  if (!k || !files_.count(*k)) return Status::Error("file " + dos_name + " not found", ENOENT);
  if (!folders_.count(folder)) return Status::FromErrno("cannot open folder", folder, ENOENT);
  if (folder_files_.count(path)) return Status::FromErrno("cannot move " + dos_name + " to", path, EEXIST);
  // The pointer moves, not the bytes, so a File still open on the old name goes on with the same
  // data.
  folder_files_[path] = files_[*k];
  files_.erase(*k);
  read_only_.erase(*k);
  return Status::Ok();
}

// Makes the folder and an empty file where they are missing, without checking the names. The
// reference holds as long as something still shares the vector.
std::vector<uint8_t>& MemoryFileSystem::folderBytes(const std::string& folder, const std::string& name) {
  folders_.insert(folder);
  auto& slot = folder_files_[InFolder(folder, name)];
  if (!slot) slot = std::make_shared<std::vector<uint8_t>>();
  return *slot;
}

std::optional<std::string> MemoryFileSystem::key(const std::string& dos_name) const {
  auto parsed = ParseDosName(dos_name, current_drive_);
  if (!parsed) return std::nullopt;
  // With C as the current drive, "stock.dat" and "c:Stock.Dat" both give "C:STOCK.DAT", which is
  // how names in different cases meet in one file.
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
  if (mode == OpenMode::Truncate || mode == OpenMode::CreateWork) it->second->clear();
  *out = std::make_unique<MemoryFile>(it->second, dos_name, mode != OpenMode::Read);
  return Status::Ok();
}

Status MemoryFileSystem::remove(const std::string& dos_name) {
  auto k = key(dos_name);
  // Only the name goes: Files still open on it keep the bytes, as with an unlinked file on the
  // host.
  if (!k || !files_.erase(*k)) return Status::Error("file " + dos_name + " not found", ENOENT);
  read_only_.erase(*k);
  return Status::Ok();
}

Status MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  auto a = key(from);
  auto b = key(to);
  if (!a || !b || !files_.count(*a)) return Status::Error("file " + from + " not found", ENOENT);
  // Held here before the old name is erased, so that renaming a file to its own name puts it back
  // instead of losing it.
  auto data = files_[*a];
  files_.erase(*a);
  files_[*b] = data;
  const bool read_only = read_only_.erase(*a) > 0;
  // Comes after the file stands under its new name, because setReadOnly ignores names that are not
  // there. It also clears a mark left by a file that was replaced.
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
  // A name that cannot be parsed becomes its own key; open does not find such an entry, as it
  // gives up when there is no key.
  auto& slot = files_[k ? *k : dos_name];
  if (!slot) slot = std::make_shared<std::vector<uint8_t>>();
  return *slot;
}

void MemoryFileSystem::put(const std::string& dos_name, const std::string& content) {
  bytes(dos_name).assign(content.begin(), content.end());
}

}  // namespace shop::platform

namespace shop::platform {

bool HostFileExists(const std::string& path) {
  struct stat st {};
  // Takes a host path, not a DOS name. stat follows links, so a link to nothing does not exist
  // here, while a directory does.
  return ::stat(path.c_str(), &st) == 0;
}

// Reads until the end without asking for a size, so files that report none can be read too. bytes
// is cleared only once the open has worked, and after a failed read it holds what came before the
// failure.
Status ReadHostFile(const std::string& path, std::string* bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Status::FromErrno("cannot open", path, errno);
  bytes->clear();
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Saved first, as close may change errno.
      const int err = errno;
      ::close(fd);
      return Status::FromErrno("cannot read", path, err);
    }
    if (got == 0) break;
    bytes->append(buf, static_cast<size_t>(got));
  }
  ::close(fd);
  return Status::Ok();
}

}  // namespace shop::platform
