#pragma once
// The outer frame of every program on the real machine: open the devices,
// run the program, and end it the same way whatever ended it.
#include <functional>
#include <string>

#include "app/program.h"

namespace shop::app {

struct RunOptions {
  std::string name;           // for messages on the shell, e.g. "physcnt"
  bool with_terminal = true;  // false for command-line tools
};

// Opens the host machine, runs body on a fresh Program, and returns the exit
// code: ProgramExit's code, 1 when the terminal went away or a device could
// not be opened. The terminal is restored before this returns; after a
// non-zero exit the last screen is written to standard error, so a fatal
// message is still there to read.
int RunProgram(const RunOptions& options, const std::function<void(Program&)>& body);

// The lock name a station holds while it runs a program in a shop
// directory, so that a tool that must be alone with the files (shopdata
// reindex) can tell that it is not.
std::string StationPresenceName(int connection);

}  // namespace shop::app
