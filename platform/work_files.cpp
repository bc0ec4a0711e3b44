/*
 * Writes a file under a temporary name and gives it its final name only when complete. A caller
 * goes from create() through its own writes to publish() or discard(). Meanwhile g_slots lists the
 * path, so that RemoveHeldWorkFiles(), called from a signal handler, can unlink it.
 */
#include "platform/work_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace shop::platform {
namespace {

// A fixed list a signal handler can walk: a slot's path is complete before
// it is marked used, and unmarked before it is reused.
struct Slot {
  volatile sig_atomic_t used = 0;
  char path[PATH_MAX] = {};
};
std::array<Slot, 16> g_slots;

}  // namespace

void HoldWorkFile(const std::string& host_path) {
  // A path too long for a slot, or a file beyond the 16 slots, is not held and outlives an ending
  // signal.
  if (host_path.size() >= PATH_MAX) return;
  for (Slot& slot : g_slots) {
    if (slot.used) continue;
    std::memcpy(slot.path, host_path.c_str(), host_path.size() + 1);
    // Keeps the compiler from marking the slot used before its path is copied.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.used = 1;
    return;
  }
}

void ReleaseWorkFile(const std::string& host_path) {
  for (Slot& slot : g_slots)
    if (slot.used && host_path == slot.path) slot.used = 0;
}

void RemoveHeldWorkFiles() {
  for (Slot& slot : g_slots) {
    if (!slot.used) continue;
    ::unlink(slot.path);
    slot.used = 0;
  }
}

Status CreateNewFile(const std::string& path, int* fd) {
  do {
    *fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (*fd < 0 && errno == EINTR);
  if (*fd < 0) return Status::FromErrno("cannot create", path, errno);
  return Status::Ok();
}

// Stays in the final name's directory, so that publish() can rename within one file system.
std::string WorkFile::WorkNameOf(const std::string& final_path) {
  return final_path + "." + std::to_string(::getpid()) + ".part";
}

Status WorkFile::create(const std::string& final_path) {
  discard();
  const std::string work = WorkNameOf(final_path);
  // Created and held with signals held back: none ends the program between.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  Status created = CreateNewFile(work, &fd_);
  if (created.ok()) HoldWorkFile(work);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (created.ok()) work_ = work;
  return created;
}

Status WorkFile::close() {
  if (fd_ < 0) return Status::Ok();
  const int closed = ::close(fd_);
  // Cleared even on failure: Linux has freed the number by then, and closing it again could hit
  // another file.
  fd_ = -1;
  if (closed != 0 && errno != EINTR) return Status::FromErrno("cannot write", work_, errno);
  return Status::Ok();
}

Status WorkFile::publish(const std::string& final_path, bool replace) {
  if (work_.empty()) return Status::Error("no work file to name " + final_path, EBADF);
  // A late write error shows up here, before the final name is touched.
  if (Status s = close(); !s.ok()) return s;
  if (replace) {
    if (::rename(work_.c_str(), final_path.c_str()) != 0) return Status::FromErrno("cannot name", final_path, errno);
  } else if (::renameat2(AT_FDCWD, work_.c_str(), AT_FDCWD, final_path.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL) return Status::FromErrno("cannot name", final_path, errno);
    // A file system without the flag: a hard link never replaces either.
    if (::link(work_.c_str(), final_path.c_str()) != 0) return Status::FromErrno("cannot name", final_path, errno);
    ::unlink(work_.c_str());
  }
  // Reached only on success; after a failure the work file stays held until discard().
  ReleaseWorkFile(work_);
  work_.clear();
  return Status::Ok();
}

void WorkFile::discard() {
  static_cast<void>(close());
  if (work_.empty()) return;
  ::unlink(work_.c_str());
  ReleaseWorkFile(work_);
  work_.clear();
}

}  // namespace shop::platform
