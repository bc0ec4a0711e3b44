#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>


extern char** environ;

namespace shop::platform {

namespace {

constexpr const char* kDefaultDevice = "LPT1.PRN";
constexpr const char* kPdfPrefix = "pdf:";
constexpr int kMaxSameName = 1000;
constexpr size_t kErrorTextMax = 200;
constexpr int kPollMs = 10;

Status NotOpen() { return Status::Error("the printer is not open", EBADF); }

// Writes all bytes with SIGPIPE blocked, so a reader that has gone away gives
// EPIPE instead of ending the program; a SIGPIPE raised here is taken back.
// A descriptor that would block (a full pipe) waits for wait_writable, which
// is false when the writer should give up (ETIMEDOUT).
Status WriteAll(int fd, std::string_view bytes, const std::string& device,
                const std::function<bool()>& wait_writable = {}) {
  sigset_t pipe_only, old_mask, pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigpending(&pending);
  bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  int err = 0;
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && wait_writable && wait_writable()) continue;
    if (n < 0) {
      err = errno == EAGAIN ? ETIMEDOUT : errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (err == EPIPE && !was_pending) {
    timespec no_wait{};
    sigtimedwait(&pipe_only, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  if (err == EPIPE) return Status::Error("printer " + device + " stopped taking output (broken pipe)", EPIPE);
  if (err) return Status::FromErrno("cannot write to printer", device, err);
  return Status::Ok();
}

// A child's error output as one line: line ends as blanks, other control
// characters shown as ^X, so no escape sequence reaches the terminal.
std::string VisibleText(std::string_view text) {
  std::string shown;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n' || c == '\r' || c == '\t') {
      if (!shown.empty() && shown.back() != ' ') shown += ' ';
    } else if (byte < 32 || byte == 127) {
      shown += '^';
      shown += static_cast<char>(byte == 127 ? '?' : byte + 64);
    } else {
      shown += c;
    }
  }
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

Status TooManyOfName(const std::string& path) {
  return Status::Error("cannot create " + path + ": too many reports of that name", EEXIST);
}

// A name part as a file name takes it: letters, digits, "-" and "_".
std::string FileNamePart(const std::string& text, const char* fallback) {
  std::string part;
  for (char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    part += plain ? c : '_';
  }
  return part.empty() ? fallback : part;
}

}  // namespace

// Picks fixed positions: MM-DD-YYYY and HH:MM:SS become YYYYMMDD-HHMMSS, which sorts by time.
// Input that is too short gives an empty stamp.
std::string JobStamp(const std::string& dos_date, const std::string& dos_time) {
  if (dos_date.size() < 10 || dos_time.size() < 8) return "";
  return dos_date.substr(6, 4) + dos_date.substr(0, 2) + dos_date.substr(3, 2) + "-" + dos_time.substr(0, 2) +
         dos_time.substr(3, 2) + dos_time.substr(6, 2);
}

Status JobFileDevice::open() {
  if (isOpen()) return Status::Error("file " + path_ + " is already open for a report", EBUSY);
  if (dir_.empty()) return Status::Error("no directory to write reports to", EINVAL);
  write_error_ = Status::Ok();
  for (same_name_ = 1; same_name_ <= kMaxSameName; ++same_name_) {
    path_ = candidateName();
    if (Exists(path_)) continue;
    Status created = work_.create(path_);
    if (created.ok()) return created;
    if (created.err() != EEXIST) return created;
  }
  return TooManyOfName(path_);
}

// DIR/program-report-stamp[-n]EXT, n counting from 2.
std::string JobFileDevice::candidateName() const {
  std::string base = dir_ + "/" + FileNamePart(job_.program, "report") + "-" + FileNamePart(job_.report, "report");
  if (!job_.stamp.empty()) base += "-" + job_.stamp;
  return base + (same_name_ == 1 ? "" : "-" + std::to_string(same_name_)) + extension_;
}

Status JobFileDevice::write(std::string_view bytes) {
  if (!isOpen()) return NotOpen();
  if (!write_error_.ok()) return write_error_;
  write_error_ = WriteAll(work_.fd(), bytes, path_);
  return write_error_;
}

// A job cut short or failed leaves nothing; a whole one gets its name, the
// next free one when another station took it meanwhile.
Status JobFileDevice::close() {
  if (!isOpen()) return NotOpen();
  if (!write_error_.ok()) {
    work_.discard();
    return write_error_;
  }
  for (; same_name_ <= kMaxSameName; ++same_name_) {
    path_ = candidateName();
    Status named = work_.publish(path_);
    if (named.err() != EEXIST) {
      if (!named.ok()) work_.discard();
      return named;
    }
  }
  work_.discard();
  return TooManyOfName(path_);
}

PdfPrinter::PdfPrinter(std::string dir, PageSinkMaker make) : file_(std::move(dir), ".pdf"), make_(std::move(make)) {}

PdfPrinter::~PdfPrinter() { abandon(); }

void PdfPrinter::abandon() {
  sink_.reset();
  file_.abandon();
}

Status PdfPrinter::open() {
  if (isOpen()) return Status::Error("printer " + path() + " is already printing a report", EBUSY);
  if (!make_) return Status::Error("this program does not draw PDF pages", ENOTSUP);
  if (Status s = file_.open(); !s.ok()) return s;
  const auto out = [this](std::string_view bytes) { return file_.write(bytes).ok(); };
  if (Status s = make_(out, path(), job_.printer_type, &sink_); !s.ok()) {
    abandon();
    return s;
  }
  return Status::Ok();
}

Status PdfPrinter::write(std::string_view bytes) {
  if (!isOpen()) return NotOpen();
  sink_->feed(bytes);
  return Status::Ok();
}

Status PdfPrinter::close() {
  if (!isOpen()) return NotOpen();
  Status drawn = sink_->finish();
  for (const std::string& code : sink_->unknownCodes())
    std::fprintf(stderr, "%s: printer type %d has no code %s; dropped\n", path().c_str(), job_.printer_type,
                 code.c_str());
  if (!drawn.ok()) {
    abandon();
    return drawn;
  }
  sink_.reset();
  return file_.close();
}

std::unique_ptr<Printer> OpenPrinterDevice(const Environment& env, const PageSinkMaker& pdf) {
  const std::string device = env.getOr("SHOP_PRINTER", "");
  if (device.rfind(kPdfPrefix, 0) == 0) return std::make_unique<PdfPrinter>(device.substr(4), pdf);
  return std::make_unique<HostPrinter>(env);
}

std::unique_ptr<Printer> OpenCsvDevice(const Environment& env) {
  const std::string dir = env.getOr("SHOP_CSV", "");
  if (dir.empty()) return nullptr;
  return std::make_unique<JobFileDevice>(dir, ".csv");
}

HostPrinter::HostPrinter(const Environment& env) : device_(env.getOr("SHOP_PRINTER", "")) {
  if (device_.empty()) device_ = kDefaultDevice;
}

HostPrinter::~HostPrinter() { abandon(); }

void HostPrinter::abandon() {
  if (!isOpen()) return;
  if (target_ >= 0) {
    spool_.discard();
    ::close(target_);
    target_ = fd_ = -1;
    return;
  }
  static_cast<void>(close());
}

Status HostPrinter::open() {
  if (isOpen()) return Status::Error("printer " + device_ + " is already printing a report", EBUSY);
  write_error_ = Status::Ok();
  return piped() ? openPipe() : openFile();
}

// A regular file gets each job whole: the job is spooled to a work file and
// appended in one piece when it closes. A device or a FIFO takes the bytes as
// they come. A relative name lies in the shop directory, where another
// operator could plant a link: it is not followed.
Status HostPrinter::openFile() {
  int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
  if (device_[0] != '/') flags |= O_NOFOLLOW;
  int fd;
  do {
    fd = ::open(device_.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == ELOOP) return Status::Error("printer " + device_ + " is a symbolic link: not followed", ELOOP);
  if (fd < 0) return Status::FromErrno("cannot open printer", device_, errno);
  // A directory that takes no work file (the printer file alone writable)
  // gets the bytes as they come, as a device does.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && spool_.create(device_).ok()) {
    target_ = fd;
    fd_ = spool_.fd();
    return Status::Ok();
  }
  fd_ = fd;
  return Status::Ok();
}

// Appends the spooled job to the printer file under its lock, with signals
// held back; a write that fails takes the file back to its length before.
Status HostPrinter::appendSpool() {
  sigset_t ending, old;
  sigfillset(&ending);
  for (int sync_signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&ending, sync_signal);
  pthread_sigmask(SIG_BLOCK, &ending, &old);
  while (::flock(target_, LOCK_EX) != 0 && errno == EINTR) {
  }
  Status result;
  struct stat st;
  const off_t before = ::fstat(target_, &st) == 0 ? st.st_size : -1;
  char block[1 << 16];
  for (off_t at = 0; result.ok();) {
    const ssize_t n = ::pread(spool_.fd(), block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result = Status::FromErrno("cannot read", WorkFile::WorkNameOf(device_), errno);
    if (n <= 0) break;
    result = WriteAll(target_, std::string_view(block, static_cast<size_t>(n)), device_);
    at += n;
  }
  if (!result.ok() && before >= 0) static_cast<void>(::ftruncate(target_, before));
  ::flock(target_, LOCK_UN);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return result;
}

Status HostPrinter::openPipe() {
  if (command().find_first_not_of(' ') == std::string::npos)
    return Status::Error("printer " + device_ + ": no command after \"|\"", EINVAL);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Status::FromErrno("cannot start printer", device_, errno);
  error_output_ = ::memfd_create("printer-errors", MFD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (error_output_ >= 0)
    posix_spawn_file_actions_adddup2(&actions, error_output_, STDERR_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Its own process group, so that a command that has to be ended is ended
  // with every process it started.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::string cmd = command();
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), cmd.data(), nullptr};
  int err = posix_spawn(&child_, "/bin/sh", &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (err != 0) {
    ::close(fds[1]);
    if (error_output_ >= 0) ::close(error_output_);
    error_output_ = -1;
    child_ = -1;
    return Status::FromErrno("cannot start printer", device_, err);
  }
  fd_ = fds[1];
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);  // a full pipe waits in awaitCommand
  return Status::Ok();
}

Status HostPrinter::write(std::string_view bytes) {
  if (!isOpen()) return NotOpen();
  if (!write_error_.ok()) return write_error_;
  if (!piped()) {
    write_error_ = WriteAll(fd_, bytes, device_);
    return write_error_;
  }
  Wait waited = Wait::kReady;
  const auto writable = [&] {
    waited = awaitCommand([&] {
      pollfd out{fd_, POLLOUT, 0};
      return ::poll(&out, 1, kPollMs) > 0;
    });
    return waited == Wait::kReady;
  };
  write_error_ = WriteAll(fd_, bytes, device_, writable);
  if (waited != Wait::kReady) {
    write_error_ = endCommand(waited);
  } else if (write_error_.err() == EPIPE) {
    // The command stopped reading: its own failure says why, when it failed.
    Status command_status = waitForCommand();
    if (!command_status.ok()) write_error_ = command_status;
  }
  return write_error_;
}

HostPrinter::Wait HostPrinter::awaitCommand(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + patience_;
  while (!ready()) {
    if (abandon_ && abandon_()) return Wait::kAbandoned;
    if (std::chrono::steady_clock::now() >= deadline) return Wait::kTimedOut;
  }
  return Wait::kReady;
}

// Ends the command and its processes; the message says why.
Status HostPrinter::endCommand(Wait why) {
  ::kill(-child_, SIGKILL);
  while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  const std::string errors = commandErrorText();
  const std::string what = "printer command \"" + command() + "\"";
  if (why == Wait::kAbandoned) return Status::Error(what + " ended: the job was abandoned" + errors, ECANCELED);
  return Status::Error(what + " ended: it did not take the job within " + std::to_string(patience_.count()) + " s" + errors,
                       ETIMEDOUT);
}

Status HostPrinter::close() {
  if (!isOpen()) return NotOpen();
  Status result = write_error_;
  if (target_ >= 0) {
    if (result.ok()) result = appendSpool();
    spool_.discard();
    const int closed = ::close(target_);
    if (closed != 0 && result.ok()) result = Status::FromErrno("cannot close printer", device_, errno);
    target_ = fd_ = -1;
    return result;
  }
  int closed = ::close(fd_);
  int close_err = errno;
  fd_ = -1;
  if (piped()) {
    Status command_status = waitForCommand();
    if (!command_status.ok()) result = command_status;
  } else if (closed != 0 && result.ok()) {
    result = Status::FromErrno("cannot close printer", device_, close_err);
  }
  return result;
}

Status HostPrinter::waitForCommand() {
  if (child_ < 0) return Status::Ok();  // already waited for, when its pipe broke
  int status = 0;
  pid_t r = 0;
  const Wait waited = awaitCommand([&] {
    r = ::waitpid(child_, &status, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) {
      ::poll(nullptr, 0, kPollMs);
      return false;
    }
    return true;
  });
  if (waited != Wait::kReady) return endCommand(waited);
  const int wait_err = errno;
  child_ = -1;
  std::string errors = commandErrorText();
  if (r < 0) return Status::FromErrno("cannot wait for printer", device_, wait_err);
  std::string what = "printer command \"" + command() + "\"";
  if (WIFSIGNALED(status))
    return Status::Error(what + " was ended by signal " + std::to_string(WTERMSIG(status)) + errors, EIO);
  if (WEXITSTATUS(status) != 0)
    return Status::Error(what + " failed with exit code " + std::to_string(WEXITSTATUS(status)) + errors, EIO);
  return Status::Ok();
}

// ": " and what the command wrote to its error output, as one visible line.
std::string HostPrinter::commandErrorText() {
  if (error_output_ < 0) return "";
  char buf[kErrorTextMax];
  ssize_t n = ::pread(error_output_, buf, sizeof buf, 0);
  ::close(error_output_);
  error_output_ = -1;
  if (n <= 0) return "";
  const std::string text = VisibleText(std::string_view(buf, static_cast<size_t>(n)));
  return text.empty() ? "" : ": " + text;
}

Status MemoryPrinter::open() {
  if (open_) return Status::Error("printer is already printing a report", EBUSY);
  Status s = open_error;
  // A set error is used up by one open(), so the next attempt succeeds.
  open_error = Status::Ok();
  if (!s.ok()) return s;
  open_ = true;
  current.clear();
  return Status::Ok();
}

Status MemoryPrinter::write(std::string_view bytes) {
  if (!open_) return NotOpen();
  current.append(bytes);
  return Status::Ok();
}

Status MemoryPrinter::close() {
  if (!open_) return NotOpen();
  open_ = false;
  // The job is recorded even when close_error makes this call fail. Clearing afterwards gives the
  // moved-from string a definite empty value.
  jobs.push_back(std::move(current));
  current.clear();
  Status s = close_error;
  close_error = Status::Ok();
  return s;
}

}  // namespace shop::platform
