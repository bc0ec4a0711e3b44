#pragma once
// The real devices of one program run, opened together: the process
// environment, host files, the clock, the terminal, the lock file, the printer,
// chaining to another program and the serial ports.
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace shop::platform {

class HostMachine {
 public:
  HostMachine();
  ~HostMachine();
  HostMachine(const HostMachine&) = delete;
  HostMachine& operator=(const HostMachine&) = delete;

  // The page sinks of a PDF printer, made from the settings.
  using PdfSinks = std::function<PageSinkMaker(const Environment& env)>;
  // Opens the clock (SHOP_CLOCK), the lock service (SHOP_LOCKS,
  // SHOP_CONNECTION), the printer (drawing PDF pages with pdf, when given)
  // and, when with_terminal is set, the terminal. An error says what is
  // wrong with which setting.
  Status open(bool with_terminal, const PdfSinks& pdf = {});

  Platform platform();
  Console* console() { return console_.get(); }

  // Restores the terminal (before the process is replaced or ends) and
  // returns what the screen showed last.
  VideoMemory closeTerminal();

 private:
  ProcessEnvironment env_;
  HostFileSystem files_;
  std::unique_ptr<SystemClock> clock_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<LockService> locks_;
  std::unique_ptr<Printer> printer_;
  std::unique_ptr<Printer> csv_;
  std::unique_ptr<ProcessChain> chain_;
  HostSerialPorts serial_{env_};
};

// The text rows of a screen that hold anything, as UTF-8 lines, for the shell
// once the terminal is back (a fatal message stays readable).
std::string ScreenText(const VideoMemory& video);

}  // namespace shop::platform
