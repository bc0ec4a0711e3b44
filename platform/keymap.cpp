#include "platform/keymap.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include <array>

#include "platform/cp437.h"

namespace shop::platform {
namespace {

struct CursesKey {
  int curses_key;
  DosKey dos;
};

// What the terminals send, and what terminfo calls it:
//   arrows    ESC [ A..D everywhere; ESC O A..D in application-cursor mode
//             (xterm, tmux, screen once keypad() is on)
//   Home      ESC O H / ESC [ H (xterm), ESC [ 1 ~ (tmux, screen, the Linux
//             console, PuTTY over SSH), ESC [ 7 ~ (rxvt); vt220 descriptions
//             call ESC [ 1 ~ "find"
//   End       ESC O F / ESC [ F (xterm), ESC [ 4 ~ (tmux, screen, Linux,
//             PuTTY), ESC [ 8 ~ (rxvt); vt220 calls ESC [ 4 ~ "select"
//   Ins, Del  ESC [ 2 ~, ESC [ 3 ~;  PgUp, PgDn  ESC [ 5 ~, ESC [ 6 ~
//   F1-F4     ESC O P..S (xterm, tmux, screen), ESC [ 11..14 ~ (rxvt,
//             PuTTY), ESC [ [ A..D (the Linux console, F5 ESC [ [ E)
//   F5-F12    ESC [ 15 ~, 17..21 ~, 23 ~, 24 ~
//   keypad    7 9 5 1 3 without NumLock: "a1" "a3" "b2" "c1" "c3"
//   Shift-Tab ESC [ Z;  keypad Enter ESC O M
constexpr std::array<CursesKey, 29> kCursesKeys = {{
    {KEY_UP, Extended(kScanUp)},
    {KEY_DOWN, Extended(kScanDown)},
    {KEY_LEFT, Extended(kScanLeft)},
    {KEY_RIGHT, Extended(kScanRight)},
    {KEY_PPAGE, Extended(kScanPgUp)},
    {KEY_NPAGE, Extended(kScanPgDn)},
    {KEY_HOME, Extended(kScanHome)},
    {KEY_FIND, Extended(kScanHome)},
    {KEY_END, Extended(kScanEnd)},
    {KEY_SELECT, Extended(kScanEnd)},
    {KEY_A1, Extended(kScanHome)},
    {KEY_A3, Extended(kScanPgUp)},
    {KEY_B2, Extended(kScanCentre)},
    {KEY_C1, Extended(kScanEnd)},
    {KEY_C3, Extended(kScanPgDn)},
    {KEY_IC, Extended(kScanIns)},
    {KEY_DC, Extended(kScanDel)},
    {KEY_F(1), Extended(kScanF1)},
    {KEY_F(2), Extended(kScanF1 + 1)},
    {KEY_F(3), Extended(kScanF1 + 2)},
    {KEY_F(4), Extended(kScanF1 + 3)},
    {KEY_F(5), Extended(kScanF1 + 4)},
    {KEY_F(6), Extended(kScanF1 + 5)},
    {KEY_F(7), Extended(kScanF1 + 6)},
    {KEY_F(8), Extended(kScanF1 + 7)},
    {KEY_F(9), Extended(kScanF1 + 8)},
    {KEY_F(10), Extended(kScanF1 + 9)},
    {KEY_F(11), Extended(kScanF11)},
    {KEY_F(12), Extended(kScanF12)},
}};

// Keys that are characters on the PC keyboard.
constexpr std::array<CursesKey, 3> kCursesCharKeys = {{
    {KEY_BTAB, Extended(kScanShiftTab)},
    {KEY_ENTER, Plain(kCharEnter)},      // keypad Enter
    {KEY_BACKSPACE, Plain(kCharBackspace)},  // kbs: ^? on xterm and Linux, ^H elsewhere
}};

// Sequences bound in addition to the terminal description (see above).
constexpr std::array<KeySequence, 40> kExtraSequences = {{
    {"\033[A", KEY_UP},      {"\033OA", KEY_UP},      {"\033[B", KEY_DOWN},
    {"\033OB", KEY_DOWN},    {"\033[D", KEY_LEFT},    {"\033OD", KEY_LEFT},
    {"\033[C", KEY_RIGHT},   {"\033OC", KEY_RIGHT},   {"\033[1~", KEY_HOME},
    {"\033[7~", KEY_HOME},   {"\033[H", KEY_HOME},    {"\033OH", KEY_HOME},
    {"\033[4~", KEY_END},    {"\033[8~", KEY_END},    {"\033[F", KEY_END},
    {"\033OF", KEY_END},     {"\033[2~", KEY_IC},     {"\033[3~", KEY_DC},
    {"\033[5~", KEY_PPAGE},  {"\033[6~", KEY_NPAGE},  {"\033OP", KEY_F(1)},
    {"\033OQ", KEY_F(2)},    {"\033OR", KEY_F(3)},    {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)},  {"\033[12~", KEY_F(2)},  {"\033[13~", KEY_F(3)},
    {"\033[14~", KEY_F(4)},  {"\033[[A", KEY_F(1)},   {"\033[[B", KEY_F(2)},
    {"\033[[C", KEY_F(3)},   {"\033[[D", KEY_F(4)},   {"\033[[E", KEY_F(5)},
    {"\033[15~", KEY_F(5)},  {"\033[17~", KEY_F(6)},  {"\033[18~", KEY_F(7)},
    {"\033[19~", KEY_F(8)},  {"\033[20~", KEY_F(9)},  {"\033[21~", KEY_F(10)},
    {"\033[Z", KEY_BTAB},
}};

}  // namespace

std::optional<DosKey> DosKeyForCursesKey(int key) {
  for (const auto& k : kCursesKeys)
    if (k.curses_key == key) return k.dos;
  for (const auto& k : kCursesCharKeys)
    if (k.curses_key == key) return k.dos;
  return std::nullopt;
}

std::optional<DosKey> DosKeyForChar(char32_t ch) {
  switch (ch) {
    case '\r':
    case '\n': return Plain(kCharEnter);
    case 8:
    case 127: return Plain(kCharBackspace);
    default: break;
  }
  if (ch < 32) return Plain(static_cast<uint8_t>(ch));  // Tab, Esc, Ctrl+letter
  if (auto code = UnicodeToCp437(ch)) return Plain(*code);
  return std::nullopt;
}

std::span<const KeySequence> ExtraKeySequences() { return kExtraSequences; }

std::optional<DosKey> DosKeyForSequence(std::string_view bytes) {
  for (const auto& s : kExtraSequences)
    if (s.bytes == bytes) return DosKeyForCursesKey(s.curses_key);
  return std::nullopt;
}

}  // namespace shop::platform
