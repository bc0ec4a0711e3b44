// keyview: shows, on the 80 x 25 screen, the DOS key codes the terminal
// delivers for each key pressed. Esc twice or q ends it.
#include "app/run_program.h"
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/terminal.h"

namespace {

using shop::platform::Console;
using shop::platform::kScreenCols;

constexpr uint8_t kTitleAttr = 0x70;
constexpr uint8_t kTextAttr = 0x07;
constexpr uint8_t kFrameAttr = 0x0A;
// The log takes rows 9 to 22 and so stays clear of the last-key line on row 7 and the status line
// on row 25.
constexpr int kFirstLogRow = 9;
constexpr int kLogRows = 14;

// Text that reaches column 80 is cut there and does not run on to the next row. Rows and columns
// count from 1.
void Put(Console& console, int row, int col, std::string_view text, uint8_t attr) {
  for (char c : text) {
    if (col > kScreenCols) break;
    console.video().setChar(row, col, static_cast<uint8_t>(c));
    console.video().setAttr(row, col, attr);
    ++col;
  }
}

// A double-line frame and a row of line, block and symbol characters, to
// show how code page 437 comes out.
void DrawSamples(Console& console) {
  Put(console, 3, 1, "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB", kFrameAttr);
  // The blank after \xBA is needed: a hex escape takes every hex digit that follows, so a "c"
  // directly behind it would be read as part of the number.
  Put(console, 4, 1, "\xBA codes\xBA", kFrameAttr);
  Put(console, 5, 1, "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xBC", kFrameAttr);
  Put(console, 4, 12, "\xDA\xC4\xBF \xB3 \xC0\xC4\xD9 \xB0\xB1\xB2\xDB \x07 \x82", kTextAttr);
}

std::string Describe(int count, int first, int second) {
  std::string line = "#" + std::to_string(count) + " " + std::to_string(first);
  // A first code of 0 announces an extended key, whose second code tells which one: the third key
  // pressed, if it is the up arrow, gives "#3 0 72", while Esc gives "#3 27".
  if (first == 0) line += " " + std::to_string(second);
  return line;
}

void ShowKey(Console& console, int count, const std::string& line) {
  // The log wraps round: key 14 goes to row 22 and key 15 to row 9 again. The row after the newest
  // is blanked, so the gap shows where the log ends and at most 13 keys are visible.
  int row = kFirstLogRow + (count - 1) % kLogRows;
  console.video().clear(row, 1, row, kScreenCols, kTextAttr);
  Put(console, row, 1, line, kTextAttr);
  int next = kFirstLogRow + count % kLogRows;
  console.video().clear(next, 1, next, kScreenCols, kTextAttr);
  // The number in front is dropped. The four blanks wipe what a longer line left behind: "0 255"
  // is four characters longer than "9".
  Put(console, 7, 1, "last: " + line.substr(line.find(' ') + 1) + "    ", kTextAttr);
  console.setCursor(7, 1);
}

void DrawScreen(Console& console, const std::string& term) {
  console.video().clear(1, 1, 25, 80, kTextAttr);
  console.video().clear(1, 1, 1, 80, kTitleAttr);
  Put(console, 1, 2, "keyview: the DOS key codes of each key (Esc twice or q ends)", kTitleAttr);
  DrawSamples(console);
  Put(console, 25, 1, "pid " + std::to_string(::getpid()) + "  TERM " + term, kTextAttr);
  console.setCursorShape(14, 14);
}

const char kUsage[] =
    "Usage: shop-keyview [--help | --version]\n"
    "Shows, full screen (80 x 25), the DOS key codes that the shop programs receive for\n"
    "each key pressed on this terminal, with a sample of the line and block characters:\n"
    "for checking a terminal and its TERM setting before a station uses it.\n"
    "Esc twice or q ends it.\n";

}  // namespace

int main(int argc, char** argv) {
  if (const auto done = shop::app::AnswerInfoOptions(argc, argv, kUsage, "shop-keyview 1.0.0")) return *done;
  shop::platform::ProcessEnvironment env;
  std::unique_ptr<Console> console;
  shop::platform::Status status = shop::platform::OpenConsole(env, console);
  if (!status.ok()) {
    std::fprintf(stderr, "keyview: %s\n", status.message().c_str());
    return 1;
  }
  DrawScreen(*console, env.getOr("TERM", ""));
  int count = 0;
  bool last_was_esc = false;
  for (;;) {
    int key = console->readKey();
    if (key == shop::platform::kKeyboardGone) return 2;
    // Both halves of an extended key are read before it is counted, or its second code would show
    // up as a key of its own.
    int second = key == 0 ? console->readKey() : 0;
    if (second == shop::platform::kKeyboardGone) return 2;
    ++count;
    ShowKey(*console, count, Describe(count, key, second));
    // Tested after ShowKey, so the codes of Esc and q can be seen as well. The two Escs must
    // follow each other directly: Esc, x, Esc goes on, as x resets last_was_esc.
    if (key == 'q' || (key == 27 && last_was_esc)) break;
    last_was_esc = key == 27;
  }
  return 0;
}
