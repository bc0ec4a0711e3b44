/*
 * Builds the devices of a run in open and keeps ownership of them, while platform lends them out
 * as bare pointers. Call platform after a successful open, since the pointers to what open makes
 * are null before it.
 */
#include "platform/host_machine.h"

#include "platform/cp437.h"
#include "platform/terminal.h"

namespace shop::platform {

HostMachine::HostMachine() : files_(env_) {}

HostMachine::~HostMachine() { closeTerminal(); }

Status HostMachine::open(bool with_terminal, const PdfSinks& pdf) {
  try {
    clock_ = std::make_unique<SystemClock>(env_);
  } catch (const ClockSettingError& error) {
    return Status::Error(error.what());
  }
  if (Status s = OpenFileLockService(env_, &locks_); !s.ok()) return s;
  printer_ = OpenPrinterDevice(env_, pdf ? pdf(env_) : PageSinkMaker());
  csv_ = OpenCsvDevice(env_);
  // The callback tests console_ when it runs, so the chain can be made before the console, or
  // without one.
  chain_ = std::make_unique<ProcessChain>(env_, [this] {
    if (console_) console_->restoreTerminal();
  });
  if (with_terminal) {
    if (Status s = OpenConsole(env_, console_); !s.ok()) return s;
  }
  return Status::Ok();
}

Platform HostMachine::platform() {
  Platform p;
  p.env = &env_;
  p.files = &files_;
  p.clock = clock_.get();
  // Null without a terminal, and dangling once closeTerminal has run.
  p.console = console_.get();
  p.locks = locks_.get();
  p.chain = chain_.get();
  p.printer = printer_.get();
  p.csv = csv_.get();
  p.serial = &serial_;
  return p;
}

VideoMemory HostMachine::closeTerminal() {
  if (!console_) return VideoMemory();
  // Taken before the reset destroys the console.
  VideoMemory last = console_->video();
  console_.reset();
  return last;
}

std::string ScreenText(const VideoMemory& video) {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string line;
    size_t used = 0;
    for (int col = 1; col <= kScreenCols; ++col) {
      uint8_t ch = video.charAt(row, col);
      line += ch == 0 ? std::string(" ") : Cp437ToUtf8(ch);
      // Counts bytes, not columns: "A", a blank and a two-byte character give 4, and later blanks
      // are cut.
      if (ch != ' ' && ch != 0) used = line.size();
    }
    if (used) text += line.substr(0, used) + "\n";
  }
  return text;
}

}  // namespace shop::platform
