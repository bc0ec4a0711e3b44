#pragma once
// Screen pieces the options of the physical inventory share.
#include <cstdint>
#include <optional>
#include <string>

#include "app/program.h"

namespace shop::physcnt {

inline constexpr const char* kBell = "\x07";

// Sounds the bell through the console.
void Bell(Program& p);
// Waits for one key, an extended one taken whole; true when it is Esc by
// key table 1.
bool WaitForAnyKey(Program& p);
// Waits for one key as WaitForAnyKey does: its name by key table 1 ("ESC",
// "CR"), else the character it types (empty for an unnamed extended key).
std::string WaitForKeyName(Program& p);
// The failure's detail on the message bar, the message on the bottom line
// until Esc.
void ShowFailure(Program& p, const std::string& detail, const std::string& message);
// From (row, 2), through the console: n in the mask in bold reverse video,
// then the rest in normal video.
void PrintRecordLine(Program& p, int16_t row, const char* number_mask, int32_t n, const std::string& rest);
// The prompt on the bottom line with a field of five digits after it; the
// number typed, nullopt for Esc or anything that is not a number (an empty
// field too). escaped tells Esc apart.
std::optional<int32_t> AskNumber(Program& p, const std::string& prompt, bool* escaped = nullptr);

}  // namespace shop::physcnt
