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
  try {
    body(p);
  } catch (const ProgramExit& exit) {
    code = exit.code;
  } catch (const platform::KeyboardGone&) {
    code = 1;
  }
  const platform::VideoMemory last = machine.closeTerminal();
  if (code != 0 && options.with_terminal) std::fputs(platform::ScreenText(last).c_str(), stderr);
  return code;
}

}  // namespace shop::app
