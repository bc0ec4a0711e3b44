#pragma once
// The outer frame of every program on the real machine: open the devices,
// run the program, and end it the same way whatever ended it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// --help and --version, answered on standard output before the screen is
// taken, so that a shell user is never dropped into a full-screen program by
// asking what it is. The exit status to end with at once, or nothing when
// the program is to start: 0 after --help or --version, 2 (usage on
// standard error) after any other argument.
std::optional<int> AnswerInfoOptions(int argc, char** argv, const char* usage, const char* version);

// The lock name a station holds while it runs a program in a shop
// directory, so that a tool that must be alone with the files (shopdata
// reindex) can tell that it is not.
std::string StationPresenceName(int connection);

// The presence record beside the presence locks: in the shop directory's
// SHOP.WHO, one 128-byte text record a connection (record c + 1 for
// connection c) telling who holds its presence: "c","user","program",
// "yyyy-mm-dd hh:mm:ss","file it holds for the others to wait on".
inline constexpr const char* kPresenceRecordFile = "SHOP.WHO";
inline constexpr int kHighestConnection = 255;

struct StationPresence {
  int connection = 0;
  std::string user, program, since, holding;  // "?" when the record does not tell
};

// Writes this station's record: the Unix user, the program, the time it
// started, and holding (a file the station has locked, or empty). Nothing
// when the station claims no presence; a record that cannot be written is
// left as it was, since it only informs.
void WritePresence(Program& p, const std::string& holding);

// The stations that run a program of the suite in the shop now (their
// presence held by another process), with what their records tell.
std::vector<StationPresence> RunningStations(Program& p);

// The running station whose record says it holds the file; nullopt when none.
std::optional<int> StationHolding(Program& p, const std::string& file);

}  // namespace shop::app
