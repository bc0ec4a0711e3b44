#include "platform/file_mapping.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace shop::platform {

namespace {

// A copy from mapped pages that a bus error (the pages are past the file's
// end: it shrank) ends with false instead of killing the process. The
// handler jumps back only out of such a copy; any other bus error goes to
// the action there was before, as the fault repeats.
// volatile: the stores around the copy must not be moved past it or dropped.
thread_local sigjmp_buf* volatile guarded_copy = nullptr;
struct sigaction previous_bus_action;

void OnBusError(int, siginfo_t*, void*) {
  if (sigjmp_buf* jump = guarded_copy) {
    guarded_copy = nullptr;
    siglongjmp(*jump, 1);
  }
  ::sigaction(SIGBUS, &previous_bus_action, nullptr);
}

void CatchBusErrors() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    // No mask to restore after the jump: SIGBUS is not blocked in the handler.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &previous_bus_action) == 0;
  }();
  (void)installed;
}

[[gnu::noinline]] bool CopyGuarded(void* to, const uint8_t* from, size_t n) {
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0)) return false;
  guarded_copy = &jump;
  std::memcpy(to, from, n);
  guarded_copy = nullptr;
  return true;
}

// Pages are counted in chunks of this size: a page fault maps the pages
// around the one read that are in the file's cache, up to this many bytes.
constexpr uint64_t kPage = uint64_t{64} << 10;
constexpr uint64_t kMinimumLength = uint64_t{4} << 20;  // address space taken at least

uint64_t RoundUp(uint64_t n, uint64_t unit) { return (n + unit - 1) / unit * unit; }

class HostMapping;

// The mappings of the process, and the pages they hold in all; a mapping
// is read by one thread at a time, these by any.
// (Made once and never destroyed: a mapping may outlive static objects.)
std::mutex mappings_mutex;
std::vector<HostMapping*>& mappings = *new std::vector<HostMapping*>;
uint64_t resident_in_all = 0;

class HostMapping : public FileMapping {
 public:
  HostMapping(int fd, std::string name) : fd_(fd), name_(std::move(name)) {
    const std::lock_guard<std::mutex> hold(mappings_mutex);
    mappings.push_back(this);
  }
  ~HostMapping() override {
    const std::lock_guard<std::mutex> hold(mappings_mutex);
    unmap();
    mappings.erase(std::find(mappings.begin(), mappings.end(), this));
  }
  HostMapping(const HostMapping&) = delete;
  HostMapping& operator=(const HostMapping&) = delete;

  Status state(FileState* out) override {
    Status s = HostFileState(fd_, name_, true, out);
    if (s.ok()) size_ = out->size;
    return s;
  }

  // Reads past the size last seen look at the file's size again first, and
  // so does a read of pages gone (the file was cut since): it then reads
  // what is left, as a read would.
  Status read(uint64_t offset, void* buf, size_t n, size_t* got) override {
    *got = 0;
    if (n > size_ || offset > size_ - n) {
      if (Status s = lookAgain(); !s.ok()) return s;
    }
    if (size_ > kMappedResidentLimit / 2) return readFromFile(offset, buf, n, got);
    for (int tries = 0;; ++tries) {
      if (offset >= size_) return Status::Ok();
      const size_t part = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
      if (offset + part > length_) {
        if (Status s = remap(offset + part); !s.ok()) return s;
      }
      noteResident(offset, part);
      if (CopyGuarded(buf, base_ + offset, part)) {
        *got = part;
        return Status::Ok();
      }
      if (tries > 0) return Status::Error("cannot read " + name_ + ": the file is being cut short", EIO);
      if (Status s = lookAgain(); !s.ok()) return s;
    }
  }

  // A file grown too large to stay mapped whole is read by reads.
  Status readFromFile(uint64_t offset, void* buf, size_t n, size_t* got) {
    while (*got < n) {
      const ssize_t r = ::pread(fd_, static_cast<char*>(buf) + *got, n - *got, static_cast<off_t>(offset + *got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return Status::FromErrno("cannot read", name_, errno);
      if (r == 0) break;
      *got += static_cast<size_t>(r);
    }
    return Status::Ok();
  }

  Status lookAgain() {
    FileState st;
    return state(&st);
  }

  Status remap(uint64_t needed) {
    const std::lock_guard<std::mutex> hold(mappings_mutex);
    unmap();
    const uint64_t length = RoundUp(std::max(needed * 2, kMinimumLength), kPage);
    void* base = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd_, 0);
    if (base == MAP_FAILED) return Status::FromErrno("cannot map", name_, errno);
    ::madvise(base, length, MADV_RANDOM);  // no read-ahead
    base_ = static_cast<uint8_t*>(base);
    length_ = length;
    pages_.assign(length / kPage, false);
    resident_ = 0;
    return Status::Ok();
  }

 private:
  void unmap() {
    if (base_) ::munmap(base_, length_);
    base_ = nullptr;
    length_ = 0;
    resident_in_all -= resident_;
    resident_ = 0;
  }

  void letPagesGo() {
    ::madvise(base_, length_, MADV_DONTNEED);
    std::fill(pages_.begin(), pages_.end(), false);
    resident_in_all -= resident_;
    resident_ = 0;
  }

  // Counts the pages read since they were last let go; past the limit of
  // all mappings, the mapping holding the most lets its pages go (read back
  // from the file's cache when next read).
  void noteResident(uint64_t offset, size_t n) {
    for (uint64_t p = offset / kPage; p <= (offset + n - 1) / kPage; ++p) {
      if (pages_[p]) continue;
      const std::lock_guard<std::mutex> hold(mappings_mutex);
      if ((resident_in_all + 1) * kPage > kMappedResidentLimit) {
        auto most = std::max_element(mappings.begin(), mappings.end(),
                                     [](const HostMapping* a, const HostMapping* b) { return a->resident_ < b->resident_; });
        (*most)->letPagesGo();
      }
      pages_[p] = true;
      ++resident_;
      ++resident_in_all;
    }
  }

  int fd_;
  std::string name_;
  uint8_t* base_ = nullptr;
  uint64_t length_ = 0;  // mapped
  uint64_t size_ = 0;    // the file's, as last seen
  std::vector<bool> pages_;  // read since they were last let go
  uint64_t resident_ = 0;
};

}  // namespace

Status HostFileState(int fd, const std::string& name, bool links_tell, FileState* out) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return Status::FromErrno("cannot stat", name, errno);
  out->size = static_cast<uint64_t>(st.st_size);
  out->named = !links_tell ? FileState::Named::Unknown : st.st_nlink > 0 ? FileState::Named::Yes : FileState::Named::No;
  return Status::Ok();
}

Status MapHostFile(int fd, const std::string& name, std::unique_ptr<FileMapping>* out) {
  CatchBusErrors();
  auto mapping = std::make_unique<HostMapping>(fd, name);
  FileState st;
  if (Status s = mapping->state(&st); !s.ok()) return s;
  // A file that would not stay in memory whole would have its pages let go
  // and read back over and over: it is read by reads.
  if (st.size > kMappedResidentLimit / 2) return Status::Error("not mapping " + name + ": it is too large", EFBIG);
  if (Status s = mapping->remap(st.size); !s.ok()) return s;
  *out = std::move(mapping);
  return Status::Ok();
}

}  // namespace shop::platform
