#include "app/run_program.h"

#include <cstdio>

#include "platform/host_machine.h"

namespace shop::app {

int RunProgram(const RunOptions& options, const std::function<void(Program&)>& body) {
  platform::HostMachine machine;
  if (platform::Status s = machine.open(options.with_terminal); !s.ok()) {
    std::fprintf(stderr, "%s: %s\n", options.name.c_str(), s.message().c_str());
    return 1;
  }
  Program p;
  p.os = machine.platform();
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
  return code;
}

}  // namespace shop::app
