#pragma once
// Terminal keys as the PC keyboard delivers them: a character code, or an
// extended key (0 followed by its scan code). Key codes here are curses key
// codes (KEY_UP ...), passed as plain ints so that this header stays free of
// the curses macros.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace shop::platform {

// Scan codes of the extended keys.
inline constexpr uint8_t kScanShiftTab = 15;
inline constexpr uint8_t kScanF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr uint8_t kScanHome = 71;
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanPgUp = 73;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanCentre = 76;
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanEnd = 79;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanPgDn = 81;
inline constexpr uint8_t kScanIns = 82;
inline constexpr uint8_t kScanDel = 83;
inline constexpr uint8_t kScanF11 = 133;
inline constexpr uint8_t kScanF12 = 134;

// Character codes with a fixed meaning.
inline constexpr uint8_t kCharBackspace = 8;
inline constexpr uint8_t kCharTab = 9;
inline constexpr uint8_t kCharEnter = 13;
inline constexpr uint8_t kCharEsc = 27;

struct DosKey {
  uint8_t code = 0;
  bool extended = false;
  bool operator==(const DosKey&) const = default;
};

constexpr DosKey Extended(uint8_t scan) { return DosKey{scan, true}; }
constexpr DosKey Plain(uint8_t code) { return DosKey{code, false}; }

// The DOS key of a curses function-key code; nullopt for a key the PC
// keyboard has no counterpart for.
std::optional<DosKey> DosKeyForCursesKey(int key);

// The DOS key of a typed character (a Unicode code point): Enter as CR
// whatever the terminal sends, Backspace as 8 (^H or ^?), other characters
// in code page 437; nullopt for a character code page 437 lacks.
std::optional<DosKey> DosKeyForChar(char32_t ch);

// An escape sequence that some terminal sends for a key and the curses key
// code it stands for. Bound with define_key where the terminal description
// lacks it, so that a key works whichever way the terminal (or the terminal
// multiplexer in between) encodes it.
struct KeySequence {
  std::string_view bytes;
  int curses_key;
};
std::span<const KeySequence> ExtraKeySequences();

// The DOS key of one of the sequences above; nullopt for any other.
std::optional<DosKey> DosKeyForSequence(std::string_view bytes);

}  // namespace shop::platform
