#pragma once
// The start-up sequence every program runs first: date check, display codes,
// file directory, station, shop identity, printer codes, key tables and the
// menu program. A fatal condition shows its message and ends the program back
// to the shell (ProgramExit with a non-zero code).
#include <cstdint>
#include <string>

#include "app/program.h"

namespace shop::app {

inline constexpr const char* kMenuProgram = "E$KOR";
inline constexpr const char* kKeyTableFile = "KR3.MAS";
// The earliest DOS year a set clock shows; before it the clock was never set.
inline constexpr int kFirstValidYear = 1986;

// What differs between the programs.
struct StartUpOptions {
  std::string program_file;  // the program's own file, released from the network log
  int identity_fields;       // fields read from KrB1.Mas: 8, or 15
  int16_t key_table_file;    // file number the key tables are read under
};

inline const StartUpOptions kPhyscntStartUp{"PHYSCNT.Exe", 15, 19};
inline const StartUpOptions kAgingrptStartUp{"AGINGRPT.Exe", 8, 1};
inline const StartUpOptions kLocrptStartUp{"LOCRPT.Exe", 8, 19};
inline const StartUpOptions kInactrptStartUp{"INACTRPT.Exe", 8, 1};

// The whole sequence, top to bottom, filling ShopState. Once the station
// number is known the station is claimed: a second program on it, or a lock
// file that cannot be used, ends the program with a message. A warning of the
// lock service (locks that other stations would not see) is shown after the
// key tables are loaded, until the operator presses Esc.
void RunStartUp(Program& p, const StartUpOptions& options);

// SystemDate from the DOS date; a year before 1986 (or a date the clock
// cannot give) shows the invalid-date screen and ends the program, as does a
// year past the window of two-digit years, naming the year and the window.
void CheckSystemDate(Program& p);
void BuildDisplayCodes(Program& p);

// The first screen's title bar: the title, the shop name and SystemDate.
void DrawProgramTitle(Program& p, const std::string& title);

}  // namespace shop::app
