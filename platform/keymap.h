#pragma once
// Terminal keys as the PC keyboard delivers them: a character code, or an
// extended key (0 followed by its scan code). What the terminal sends is read
// by a KeyParser: characters, and escape sequences looked up in a table made
// of the terminal description's key strings and the sequences below.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shop::platform {

// Scan codes of the extended keys.
inline constexpr uint8_t kScanNul = 3;  // Ctrl+Space or Ctrl+2: the NUL character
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

// The DOS key of a typed character (a Unicode code point): Enter as CR
// whatever the terminal sends, Backspace as 8 (^H or ^?), NUL (Ctrl+Space) as
// the extended key 3 like Ctrl+2 on the PC keyboard, so that a NUL is never
// taken for the first half of an extended key; other characters in code page
// 437; nullopt for a character code page 437 lacks.
std::optional<DosKey> DosKeyForChar(char32_t ch);

// A key string of the terminal description (a terminfo capability name,
// "kcuu1") and the DOS key it stands for.
struct KeyCapability {
  const char* name;
  DosKey key;
};
std::span<const KeyCapability> KeyCapabilities();

// An escape sequence that some terminal sends for a key, whether or not its
// description lists it (terminal multiplexers in between encode keys their
// own way).
struct KeySequence {
  std::string_view bytes;
  DosKey key;
};
std::span<const KeySequence> ExtraKeySequences();

// Reads what a terminal sends as DOS keys, one character at a time.
//   ESC [ or ESC O, parameter and intermediate bytes (0x20 to 0x3F), then a
//     final byte (0x40 to 0x7E): one escape sequence, whatever arrives
//     between; ESC [ [ and one character (the Linux console's F1 to F5) too.
//     A sequence of the table is its key; any other (a modified arrow,
//     ESC [1;2A) is an unknown key and dropped, never typed as text. A
//     character that cannot be part of a sequence ends it (dropped) and is
//     read on its own.
//   ESC and any other character before the escape delay runs out: the key
//     of the table (the Linux console's Shift+Tab is ESC Tab), else Alt with
//     that character, dropped; ESC ESC is Alt with the key the second ESC
//     begins, dropped too.
//   ESC alone (the delay ran out, see timeOut): Esc.
class KeyParser {
 public:
  // The extra sequences only.
  KeyParser();
  // Adds a sequence that the table does not hold yet.
  void addSequence(std::string_view bytes, DosKey key);

  // One character from the terminal; the key it ends, if any.
  std::optional<DosKey> take(char32_t ch);
  // Nothing more came within the escape delay: a pending ESC alone is Esc,
  // an unfinished sequence is dropped.
  std::optional<DosKey> timeOut();
  // Inside an escape sequence: the next character is waited for only up to
  // the escape delay.
  bool midSequence() const { return !pending_.empty(); }

 private:
  std::optional<DosKey> takeInSequence(char32_t ch);
  std::optional<DosKey> lookUp() const;  // the key of the sequence so far
  std::optional<DosKey> endSequence(std::optional<DosKey> key);

  std::map<std::string, DosKey, std::less<>> table_;
  std::string pending_;   // the sequence so far, ESC first
  bool alt_ = false;      // ESC ESC: the key of the second ESC is dropped
};

}  // namespace shop::platform
