#pragma once
// The real console: video memory drawn on a terminal through ncursesw, keys
// read from it as the PC keyboard delivers them.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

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

// The lines shown instead of the screen on a terminal smaller than 80 x 25,
// each at most cols wide (at least one character); none when the terminal is
// big enough.
std::vector<std::string> SizeMessage(int cols, int rows);

// The text in lines of at most width characters, broken at blanks where it
// can and at "\n" always.
std::vector<std::string> WrapText(const std::string& text, int width);

// The xterm window-size request that grows a terminal of cols x rows to at
// least 80 x 25 (a dimension big enough is kept).
std::string GrowRequest(int cols, int rows);

// What goes to the error output after Esc left the size message.
std::string SizeExitNote(int cols, int rows);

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
  bool keyWithin(int wait_ms) override;
  void present() override;
  int keyDescriptor() const override;
  // Also writes the full texts of the messages cut so far, one a line, and
  // why the program left, when it left at the size message.
  void restoreTerminal() override;

  // Sends the cells that changed and the cursor, in one update.
  void flush();

 private:
  struct Screen;
  explicit TerminalConsole(std::unique_ptr<Screen> screen);
  void drawCell(int row, int col, uint8_t ch, uint8_t attr);
  void placeCursor();
  // Shows the size message when the terminal is too small, asking the
  // terminal once to grow; true while it shows.
  bool showSizeMessage();
  void askToGrow();
  // Esc at the size message: the keyboard is gone, as after a hang-up, once
  // the keys typed before are read.
  void leaveAtSizeMessage();
  // Queues the key's codes, if any.
  void takeKey(std::optional<DosKey> key);
  // Waits up to wait_ms (-1: however long) for what the terminal sends and
  // takes it; false when nothing came.
  bool takeInput(int wait_ms);
  // takeInput, then the rest of an escape sequence, each character waited
  // for up to the escape delay.
  void readInput(int wait_ms);
  int nextPending();
  void writeExitTexts();

  std::unique_ptr<Screen> screen_;
  ShadowScreen shadow_;
  KeyParser parser_;
  std::deque<int> pending_;
  std::vector<std::string> size_message_;
  bool asked_to_grow_ = false;
  std::string exit_note_;  // for the error output once the terminal is restored
  std::deque<int64_t> pending_arrivals_;  // when each pending code was read, in ms
  int shown_cursor_ = -1;  // the curs_set value sent last
  bool gone_ = false;
};

// The console of the program's terminal (standard input and output), of the
// type TERM names; an error for no terminal or a type this machine does not
// know.
Status OpenConsole(const Environment& env, std::unique_ptr<Console>& console);

}  // namespace shop::platform
