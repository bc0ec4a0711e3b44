#include "app/run_program.h"

#include <cstdio>

#include "frame/setup_parse.h"
#include "platform/host_machine.h"
#include "print/pdf_sink.h"

namespace shop::app {
namespace {

bool InShopDirectory(const Program& p) { return p.os.files->exists(frame::kFileDirectoryFile); }

// Held until the process ends; a second process on the same connection
// simply finds it taken.
void ClaimStationPresence(Program& p) {
  bool granted = false;
  if (p.os.locks && InShopDirectory(p)) {
    (void)p.os.locks->lockSet({StationPresenceName(p.os.locks->connectionNumber())}, false, &granted);
  }
}

}  // namespace

std::string StationPresenceName(int connection) { return "SHOP STATION " + std::to_string(connection); }

int RunProgram(const RunOptions& options, const std::function<void(Program&)>& body) {
  platform::HostMachine machine;
  if (platform::Status s = machine.open(options.with_terminal, print::PdfPageSinks); !s.ok()) {
    std::fprintf(stderr, "%s: %s\n", options.name.c_str(), s.message().c_str());
    return 1;
  }
  Program p;
  p.os = machine.platform();
  p.printer.program_name = options.name;
  ClaimStationPresence(p);
  int code = 0;
  bool show_last_screen = false;  // a fatal message stays readable in the shell
  try {
    body(p);
  } catch (const ProgramExit& exit) {
    code = exit.code;
    show_last_screen = code != 0;
  } catch (const platform::KeyboardGone&) {
    code = 1;  // hung up, or Esc at the size message: no one saw the screen
  }
  const platform::VideoMemory last = machine.closeTerminal();
  if (show_last_screen && options.with_terminal) std::fputs(platform::ScreenText(last).c_str(), stderr);
  if (code != 0 && !InShopDirectory(p)) {
    std::fprintf(stderr, "%s: this is not a shop directory (no %s); run the program in a shop's directory, or "
                 "make one with: shopdata new DIR\n", options.name.c_str(), frame::kFileDirectoryFile);
  }
  return code;
}

}  // namespace shop::app
