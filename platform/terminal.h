#pragma once
// The real console: video memory drawn on a terminal through ncursesw, keys
// read from it as the PC keyboard delivers them.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/env.h"
#include "platform/keymap.h"
#include "platform/status.h"

namespace shop::platform {

// What the terminal can show of a PC attribute.
struct ColourCaps {
  int colours = 8;                 // 0 (none), 8, or 16 and more
  bool blink_background = false;   // bit 7 as blink (the Linux console)
};

// A PC attribute as terminal colours: curses colour numbers, and the
// attributes that stand in for what the colours cannot show.
struct CellStyle {
  int fg = 7;
  int bg = 0;
  bool bold = false;     // bright foreground on an 8-colour terminal
  bool blink = false;    // bit 7 where there is no bright background
  bool reverse = false;  // a light background on a terminal without colours
  bool operator==(const CellStyle&) const = default;
};

// Attribute: high nibble background (bit 7 bright or blink), low nibble
// foreground, PC colour order (blue is 1, red 4).
CellStyle StyleOf(uint8_t attr, ColourCaps caps);

// The colour pair of a foreground and background: 1 + bg * 16 + fg with 16
// colours; bg * 8 + 7 - fg with 8, so that pair 0 is white on black.
int PairOf(int fg, int bg, int colours);

// The screen as last sent to the terminal. send() hands every cell that
// differs from it to put(row, col, character, attribute) and takes it over.
class ShadowScreen {
 public:
  // Forgets what was sent: the next send() sends every cell.
  void invalidate() { valid_ = false; }

  template <class Put>
  int send(const VideoMemory& video, Put&& put) {
    const auto& now = video.bytes();
    int sent = 0;
    for (int offset = 0; offset < kVideoBytes; offset += 2) {
      if (valid_ && now[offset] == shadow_[offset] && now[offset + 1] == shadow_[offset + 1]) continue;
      shadow_[offset] = now[offset];
      shadow_[offset + 1] = now[offset + 1];
      put(offset / 160 + 1, offset % 160 / 2 + 1, now[offset], now[offset + 1]);
      ++sent;
    }
    valid_ = true;
    return sent;
  }

 private:
  std::array<uint8_t, kVideoBytes> shadow_{};
  bool valid_ = false;
};

// The text shown instead of the screen on a terminal smaller than 80 x 25;
// empty when the terminal is big enough.
std::string SizeMessage(int cols, int rows);

// Whether a cursor shape shows the cursor: start > end or a start of 14 or
// more (below the character cell) hides it.
bool CursorShapeVisible(int start, int end);

class TerminalConsole : public Console {
 public:
  struct Options {
    std::string term;         // the terminal type
    int in_fd = 0;            // the terminal, for reading and writing
    int out_fd = 1;
    int err_fd = 2;           // where cut messages go once the terminal is restored
    bool set_esc_delay = true;  // 25 ms for a lone Esc (false: ESCDELAY rules)
  };
  // Takes the terminal into screen mode. One at a time per process.
  static Status open(const Options& options, std::unique_ptr<TerminalConsole>& console);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void bell() override;
  int readKey() override;
  bool keyWaiting() override;
  int keyDescriptor() const override;
  // Also writes the full texts of the messages cut so far, one a line.
  void restoreTerminal() override;

  // Sends the cells that changed and the cursor, in one update.
  void flush();

 private:
  struct Screen;
  explicit TerminalConsole(std::unique_ptr<Screen> screen);
  void drawCell(int row, int col, uint8_t ch, uint8_t attr);
  void placeCursor();
  bool showSizeMessage();
  // Queues the key's codes, if any.
  void takeKey(std::optional<DosKey> key);
  // Waits up to wait_ms (-1: however long) for what the terminal sends and
  // takes it; false when nothing came.
  bool takeInput(int wait_ms);
  // takeInput, then the rest of an escape sequence, each character waited
  // for up to the escape delay.
  void readInput(int wait_ms);
  int nextPending();
  void writeCutMessages();

  std::unique_ptr<Screen> screen_;
  ShadowScreen shadow_;
  KeyParser parser_;
  std::deque<int> pending_;
  std::string size_message_;
  int shown_cursor_ = -1;  // the curs_set value sent last
  bool gone_ = false;
};

// The console of the program's terminal (standard input and output), of the
// type TERM names; an error for no terminal or a type this machine does not
// know.
Status OpenConsole(const Environment& env, std::unique_ptr<Console>& console);

}  // namespace shop::platform
