#include "platform/file_mapping.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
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

constexpr uint64_t kPage = 4096;
// A page is mapped once it has been read this often: the upper levels of a
// tree, read by every search, are; a page read once in a while is not.
constexpr uint8_t kHotReads = 4;
// Every so many reads the counts are halved, so that only what is read
// often now counts as hot.
constexpr uint32_t kReadsPerAge = 1024;
// Once every place is in use, a page takes the place of another only if
// that one has not been read for this many reads: where searches spread
// over more pages than there are places, the pages stay put and the rest
// is read by reads, instead of pages mapped and let go by turns.
constexpr uint64_t kStaleReads = 16 * 1024;

class HostMapping;

// The pages mapped in the process, at most kMappedResidentLimit in all. A
// page mapped when all are taken takes the place of the one read longest
// ago, so the pages every search reads stay mapped while a walk passes by.
// (Made once and never destroyed: a mapping may outlive static objects.)
constexpr size_t kMappedPages = kMappedResidentLimit / kPage;
struct MappedPage {
  HostMapping* owner = nullptr;
  uint64_t page = 0;
  std::atomic<uint64_t> last_read{0};
};
std::mutex mappings_mutex;
std::array<MappedPage, kMappedPages>& mapped_pages = *new std::array<MappedPage, kMappedPages>;
size_t mapped_count = 0;  // the places in use come first
std::atomic<uint64_t> read_clock{0};
std::atomic<uint64_t> pages_mapped_so_far{0};

// The place read longest ago.
size_t LeastRecentlyRead() {
  size_t oldest = 0;
  for (size_t i = 1; i < mapped_count; ++i)
    if (mapped_pages[i].last_read.load(std::memory_order_relaxed) <
        mapped_pages[oldest].last_read.load(std::memory_order_relaxed))
      oldest = i;
  return oldest;
}

// Each page is mapped on its own, so that a fault brings in that page alone
// (the pages around it are outside the mapping). Other reads (a page not
// hot yet, a range over two pages) are reads of the file.
class HostMapping : public FileMapping {
 public:
  HostMapping(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~HostMapping() override {
    const std::lock_guard<std::mutex> hold(mappings_mutex);
    unmapAll();
  }
  HostMapping(const HostMapping&) = delete;
  HostMapping& operator=(const HostMapping&) = delete;

  Status state(FileState* out) override {
    Status s = HostFileState(fd_, name_, true, out);
    if (s.ok()) size_ = out->size;
    return s;
  }

  // Reads past the size last seen look at the file's size again first. A
  // mapped page gone (the file was cut since) is read from the file, which
  // then tells where it ends.
  Status read(uint64_t offset, void* buf, size_t n, size_t* got) override {
    *got = 0;
    if (n > size_ || offset > size_ - n) {
      FileState st;
      if (Status s = state(&st); !s.ok()) return s;
    }
    if (offset >= size_ || n == 0) return Status::Ok();
    const size_t part = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    const uint64_t page = offset / kPage;
    const uint8_t* bytes = (offset + part - 1) / kPage == page ? hotPage(page) : nullptr;
    if (bytes && CopyGuarded(buf, bytes + offset % kPage, part)) {
      *got = part;
      return Status::Ok();
    }
    if (bytes) {
      const std::lock_guard<std::mutex> hold(mappings_mutex);
      unmapAll();
    }
    return readFromFile(offset, buf, n, got);
  }


 private:
  void unmapPage(uint64_t page) {
    ::munmap(windows_[page], kPage);
    windows_[page] = nullptr;
  }

  // The page's mapping, made when it has become hot; null while it is not.
  const uint8_t* hotPage(uint64_t page) {
    if (page >= windows_.size()) {
      windows_.resize(page + 1, nullptr);
      places_.resize(page + 1, 0);
      reads_.resize(page + 1, 0);
    }
    const uint64_t now = read_clock.fetch_add(1, std::memory_order_relaxed) + 1;
    if (windows_[page]) {
      mapped_pages[places_[page]].last_read.store(now, std::memory_order_relaxed);
      return windows_[page];
    }
    age();
    if (++reads_[page] < kHotReads) return nullptr;
    const std::lock_guard<std::mutex> hold(mappings_mutex);
    const size_t place = mapped_count < kMappedPages ? mapped_count : LeastRecentlyRead();
    const bool taking_over = place < mapped_count;
    if (taking_over && now - mapped_pages[place].last_read.load(std::memory_order_relaxed) < kStaleReads) {
      reads_[page] = 0;  // every place is in use: read on until one is stale
      return nullptr;
    }
    void* window = ::mmap(nullptr, kPage, PROT_READ, MAP_SHARED, fd_, static_cast<off_t>(page * kPage));
    if (window == MAP_FAILED) return nullptr;
    if (taking_over)
      mapped_pages[place].owner->unmapPage(mapped_pages[place].page);
    else
      ++mapped_count;
    mapped_pages[place].owner = this;
    mapped_pages[place].page = page;
    mapped_pages[place].last_read.store(now, std::memory_order_relaxed);
    windows_[page] = static_cast<uint8_t*>(window);
    places_[page] = static_cast<uint16_t>(place);
    pages_mapped_so_far.fetch_add(1, std::memory_order_relaxed);
    return windows_[page];
  }

  // With mappings_mutex held: every page of this mapping goes, the last
  // places in use moving into the ones it leaves.
  void unmapAll() {
    for (uint64_t page = 0; page < windows_.size(); ++page) {
      if (!windows_[page]) continue;
      const size_t place = places_[page];
      unmapPage(page);
      MappedPage& last = mapped_pages[--mapped_count];
      if (place != mapped_count) {
        mapped_pages[place].owner = last.owner;
        mapped_pages[place].page = last.page;
        mapped_pages[place].last_read.store(last.last_read.load(std::memory_order_relaxed), std::memory_order_relaxed);
        last.owner->places_[last.page] = static_cast<uint16_t>(place);
      }
      last.owner = nullptr;
    }
  }

  void age() {
    if (++reads_since_age_ < kReadsPerAge) return;
    reads_since_age_ = 0;
    for (uint8_t& count : reads_) count = static_cast<uint8_t>(count / 2);
  }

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

  int fd_;
  std::string name_;
  uint64_t size_ = 0;               // the file's, as last seen
  std::vector<uint8_t*> windows_;   // by page: its mapping, or null
  std::vector<uint16_t> places_;    // by page mapped: its place in mapped_pages
  std::vector<uint8_t> reads_;      // by page not mapped: its reads lately
  uint32_t reads_since_age_ = 0;
};

}  // namespace

Status HostFileState(int fd, const std::string& name, bool links_tell, FileState* out) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return Status::FromErrno("cannot stat", name, errno);
  out->size = static_cast<uint64_t>(st.st_size);
  out->named = !links_tell ? FileState::Named::Unknown : st.st_nlink > 0 ? FileState::Named::Yes : FileState::Named::No;
  return Status::Ok();
}

uint64_t PagesMappedSoFar() { return pages_mapped_so_far.load(std::memory_order_relaxed); }

Status MapHostFile(int fd, const std::string& name, std::unique_ptr<FileMapping>* out) {
  CatchBusErrors();
  auto mapping = std::make_unique<HostMapping>(fd, name);
  FileState st;
  if (Status s = mapping->state(&st); !s.ok()) return s;
  *out = std::move(mapping);
  return Status::Ok();
}

}  // namespace shop::platform
