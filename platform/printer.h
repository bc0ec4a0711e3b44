#pragma once
// The station's printer device. It takes the bytes a report sends as they
// are: lines ended with CR LF by the sender, control codes unchanged, nothing
// broken or cut. One report is one job: open() when the report starts,
// close() when it is done, so a piped job prints then, not at program exit.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/status.h"
#include "platform/work_files.h"

namespace shop::platform {

// What a print job is, for a device that files each job on its own.
struct PrintJob {
  std::string program;   // e.g. "inactrpt"
  std::string report;    // e.g. "over60"
  int printer_type = 0;  // the station's printer type
  std::string stamp;     // when the job starts, "YYYYMMDD-HHMMSS"
};

// "YYYYMMDD-HHMMSS" of a DOS date ("mm-dd-yyyy") and time ("hh:mm:ss").
std::string JobStamp(const std::string& dos_date, const std::string& dos_time);

class Printer {
 public:
  virtual ~Printer() = default;
  // Names the next job; only a device that files jobs by name keeps it.
  virtual void nameJob(const PrintJob& job) { static_cast<void>(job); }
  // Starts a job. Error when the device cannot be opened or a job is open.
  virtual Status open() = 0;
  // Sends bytes of the open job. After a failure the job takes no more bytes
  // and every further write gives the same error.
  virtual Status write(std::string_view bytes) = 0;
  // Ends the job: a file is closed, a command's input is closed and the
  // command waited for. Error when the command failed or a write failed.
  virtual Status close() = 0;
  virtual bool isOpen() const = 0;
  // Where the last job went, for the operator: a file, a command, a PDF file.
  virtual std::string destination() const = 0;
  // Ends a job cut short: nothing of it is left under a name a reader would
  // take for a whole report (a piped job is closed, its command waited for).
  virtual void abandon() {
    if (isOpen()) static_cast<void>(close());
  }
  // Asked while the device waits for a command that does not take the job:
  // true abandons the job (only a command waits).
  virtual void setAbandonCheck(std::function<bool()> check) { static_cast<void>(check); }
};

// SHOP_PRINTER: a host file path, each whole job appended (default LPT1.PRN
// in the current directory), or "|command", output piped to "/bin/sh -c command"
// with the command's output discarded and its error output kept for the
// message. A command that stops reading never kills the program (no SIGPIPE);
// one that does not take the job within 30 s (its pipe stays full, or it does
// not end once the job is sent), or whose job is abandoned meanwhile, is
// ended with every process it started.
class HostPrinter : public Printer {
 public:
  explicit HostPrinter(const Environment& env);
  ~HostPrinter() override;
  Status open() override;
  Status write(std::string_view bytes) override;
  Status close() override;
  bool isOpen() const override { return fd_ >= 0; }
  std::string destination() const override { return piped() ? command() : device_; }
  void abandon() override;
  void setAbandonCheck(std::function<bool()> check) override { abandon_ = std::move(check); }
  // How long a command may take to take the job; 30 s unless a test says.
  void setPatience(std::chrono::seconds patience) { patience_ = patience; }

 private:
  enum class Wait { kReady, kTimedOut, kAbandoned };
  // Polls ready (which waits a little itself) until it is true, the job is
  // abandoned, or the patience runs out.
  Wait awaitCommand(const std::function<bool()>& ready);
  Status endCommand(Wait why);
  bool piped() const { return !device_.empty() && device_[0] == '|'; }
  std::string command() const { return device_.substr(1); }
  Status openFile();
  Status openPipe();
  Status appendSpool();
  Status waitForCommand();
  std::string commandErrorText();

  std::string device_;
  int fd_ = -1;      // where write() goes: the spool, a device or the pipe
  int target_ = -1;  // the printer file a spooled job is appended to
  WorkFile spool_;
  pid_t child_ = -1;
  int error_output_ = -1;  // the command's error output
  Status write_error_;
  std::function<bool()> abandon_;
  std::chrono::seconds patience_{30};
};

// Each job as a new file DIR/program-report-stamp.EXT (with "-2", "-3" ...
// before the extension when that name is taken), the bytes as they come:
// SHOP_CSV's report rows. The job is written under a work name and named
// when it closes whole; one that fails or is cut short leaves no file.
class JobFileDevice : public Printer {
 public:
  JobFileDevice(std::string dir, std::string extension) : dir_(std::move(dir)), extension_(std::move(extension)) {}
  void nameJob(const PrintJob& job) override { job_ = job; }
  Status open() override;
  Status write(std::string_view bytes) override;
  Status close() override;
  bool isOpen() const override { return work_.isOpen(); }
  std::string destination() const override { return path_; }
  void abandon() override { work_.discard(); }
  const std::string& path() const { return path_; }

 private:
  std::string candidateName() const;

  std::string dir_, extension_;
  PrintJob job_;
  std::string path_;
  int same_name_ = 1;
  WorkFile work_;
  Status write_error_;
};

// What turns a job's bytes into the pages of a document: fed the bytes as
// they come, finished when the job ends.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void feed(std::string_view bytes) = 0;
  // The last page and the end of the document; an error when any failed.
  virtual Status finish() = 0;
  // The codes the printer type does not have, each named once.
  virtual const std::vector<std::string>& unknownCodes() const = 0;
};
// Makes the sink of a job as the printer type prints it: the document's
// bytes go to out, which is false when they could not be written; name
// names the document in messages.
using PageSinkMaker = std::function<Status(std::function<bool(std::string_view)> out, const std::string& name,
                                           int printer_type, std::unique_ptr<PageSink>* sink)>;

// SHOP_PRINTER=pdf:DIR: each job drawn by the sinks of make, one document a
// job in DIR, named as by JobFileDevice. The codes the printer type does
// not have are named on standard error when the job ends.
class PdfPrinter : public Printer {
 public:
  PdfPrinter(std::string dir, PageSinkMaker make);
  ~PdfPrinter() override;
  void nameJob(const PrintJob& job) override { file_.nameJob(job_ = job); }
  Status open() override;
  Status write(std::string_view bytes) override;
  Status close() override;
  bool isOpen() const override { return sink_ != nullptr; }
  std::string destination() const override { return file_.path(); }
  void abandon() override;
  const std::string& path() const { return file_.path(); }

 private:
  JobFileDevice file_;
  PrintJob job_;
  PageSinkMaker make_;
  std::unique_ptr<PageSink> sink_;
};

// The device SHOP_PRINTER names: "pdf:DIR" a PdfPrinter drawing with pdf,
// anything else a HostPrinter.
std::unique_ptr<Printer> OpenPrinterDevice(const Environment& env, const PageSinkMaker& pdf);
// SHOP_CSV=DIR: a JobFileDevice for .csv files in DIR; null when not set.
std::unique_ptr<Printer> OpenCsvDevice(const Environment& env);

// A printer that keeps its jobs, for tests. Set open_error or close_error to
// make the next open or close fail.
class MemoryPrinter : public Printer {
 public:
  void nameJob(const PrintJob& job) override { named.push_back(job); }
  void setAbandonCheck(std::function<bool()> check) override { abandon_check = std::move(check); }
  Status open() override;
  Status write(std::string_view bytes) override;
  Status close() override;
  bool isOpen() const override { return open_; }
  std::string destination() const override { return where; }

  std::string where = "MEMORY";   // what destination() says
  std::vector<std::string> jobs;  // finished jobs, oldest first
  std::vector<PrintJob> named;    // every job named, oldest first
  std::string current;            // the open job's bytes
  Status open_error, close_error;
  std::function<bool()> abandon_check;  // as the last job was given it

 private:
  bool open_ = false;
};

}  // namespace shop::platform
