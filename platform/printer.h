#pragma once
// The station's printer device. It takes the bytes a report sends as they
// are: lines ended with CR LF by the sender, control codes unchanged, nothing
// broken or cut. One report is one job: open() when the report starts,
// close() when it is done, so a piped job prints then, not at program exit.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/status.h"

namespace shop::platform {

class Printer {
 public:
  virtual ~Printer() = default;
  // Starts a job. Error when the device cannot be opened or a job is open.
  virtual Status open() = 0;
  // Sends bytes of the open job. After a failure the job takes no more bytes
  // and every further write gives the same error.
  virtual Status write(std::string_view bytes) = 0;
  // Ends the job: a file is closed, a command's input is closed and the
  // command waited for. Error when the command failed or a write failed.
  virtual Status close() = 0;
  virtual bool isOpen() const = 0;
};

// SHOP_PRINTER: a host file path, output appended (default LPT1.PRN in the
// current directory), or "|command", output piped to "/bin/sh -c command"
// with the command's output discarded and its error output kept for the
// message. A command that stops reading never kills the program (no SIGPIPE).
class HostPrinter : public Printer {
 public:
  explicit HostPrinter(const Environment& env);
  ~HostPrinter() override;
  Status open() override;
  Status write(std::string_view bytes) override;
  Status close() override;
  bool isOpen() const override { return fd_ >= 0; }

 private:
  bool piped() const { return !device_.empty() && device_[0] == '|'; }
  std::string command() const { return device_.substr(1); }
  Status openFile();
  Status openPipe();
  Status waitForCommand();
  std::string commandErrorText();

  std::string device_;
  int fd_ = -1;
  pid_t child_ = -1;
  int error_output_ = -1;  // the command's error output
  Status write_error_;
};

// A printer that keeps its jobs, for tests. Set open_error or close_error to
// make the next open or close fail.
class MemoryPrinter : public Printer {
 public:
  Status open() override;
  Status write(std::string_view bytes) override;
  Status close() override;
  bool isOpen() const override { return open_; }

  std::vector<std::string> jobs;  // finished jobs, oldest first
  std::string current;            // the open job's bytes
  Status open_error, close_error;

 private:
  bool open_ = false;
};

}  // namespace shop::platform
