#pragma once
// The ways out of a program: back to the menu program, or back to the shell
// with a message on a cleared screen.
#include <string>

#include "app/program.h"

namespace shop::app {

inline constexpr const char* kStandByMessage = "Please Stand By...";

// Shows "Please Stand By..." and replaces the program by MenuProgram, found
// beside the running program or on PATH. Without one (or when it cannot be
// started) the program ends back to the shell. Never returns.
[[noreturn]] void ExitToMenu(Program& p);

// Replaces the running program by `program`, looked up beside the running
// one, then on PATH (see platform::Chain::find). False when it is nowhere;
// when it is found only where other users could have put it, or cannot be
// started, the program ends (ProgramExit 1), the first with the reason.
bool ChainTo(Program& p, const std::string& program);

// Returns when the file exists; otherwise ends the program with
// "File <name> Not Found".
void RequireFile(Program& p, const std::string& name);

// Clears the screen, writes the message at row 10, column 10 (a longer one
// goes on in the rows below, broken at blanks) and ends the program back to
// the shell (ProgramExit 1).
[[noreturn]] void EndWithMessage(Program& p, const std::string& message);

}  // namespace shop::app
