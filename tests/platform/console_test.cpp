/*
 * Checks the in-memory console by writing text or typing keys and then reading back its video
 * memory, cursor, bell count, recorded frames and remaining keys. Output goes through
 * writeConsole, which acts on control characters and escape codes and puts the rest into cells of
 * a character and an attribute. Rows and columns count from 1, and cells not yet written hold 0.
 * Keys wait in a queue with delays, on a clock the test sets, and readKey draws the screen before
 * it takes one. Two plain calculations are checked as well: the memory headroom and the shortening
 * of long messages.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/case_name.h"

namespace shop::platform {
namespace {

struct AnsiCase {
  const char* name;
  std::string bytes;  // written at (1, 1); the last character is 'X'
  uint8_t attr;       // the attribute 'X' gets
};
// GoogleTest finds this by its name and argument type and prints the case's name when a test
// fails, instead of the raw bytes of the struct.
void PrintTo(const AnsiCase& c, std::ostream* os) { *os << c.name; }

// The console's display codes: bold, bold + reverse, normal.
const AnsiCase kAnsi[] = {
    {"Plain", "X", 0x07},
    {"Bold", "\033[1mX", 0x0F},
    {"BoldReverse", "\033[1m\033[7mX", 0x78},
    {"Reverse", "\033[7mX", 0x70},
    {"BoldThenNormal", "\033[1m\033[mX", 0x07},
    {"ResetByZero", "\033[7m\033[0mX", 0x07},
    {"CombinedParameters", "\033[0;1mX", 0x0F},
    {"OtherCommandIgnored", "\033[2JX", 0x07},
};

class WriteConsoleAnsi : public ::testing::TestWithParam<AnsiCase> {};

// Both the empty cell at column 2 and the cursor standing there show that the codes took no space:
// 'X' alone was written.
TEST_P(WriteConsoleAnsi, SetsTheAttributeAndShowsNoCodes) {
  VirtualConsole console;
  console.writeConsole(GetParam().bytes);
  EXPECT_EQ(console.video().charAt(1, 1), 'X');
  EXPECT_EQ(console.video().attrAt(1, 1), GetParam().attr);
  EXPECT_EQ(console.video().charAt(1, 2), 0) << "the escape codes took a cell";
  EXPECT_EQ(console.cursorCol(), 2);
}

INSTANTIATE_TEST_SUITE_P(Codes, WriteConsoleAnsi, ::testing::ValuesIn(kAnsi),
                         [](const auto& c) { return std::string(c.param.name); });

// The backspace moves back without erasing, so the "c" overwrites the "b". The literal is split
// after \x07 because a "c" directly behind it would be read as one more hex digit.
TEST(WriteConsole, ControlCharactersMoveTheCursorAndRing) {
  VirtualConsole console;
  console.setCursor(3, 10);
  console.writeConsole("ab\b\x07" "c\r\n");
  EXPECT_EQ(console.video().rowText(3).substr(9, 2), "ac");
  EXPECT_EQ(console.bells(), 1);
  EXPECT_EQ(console.cursorRow(), 4);
  EXPECT_EQ(console.cursorCol(), 1);
}

// From column 79 the "x" and "y" fill the row, and the "z" wraps. As row 25 is the last, the
// screen moves up one row, so "x" and "y" are found in row 24. The bold set before the scroll
// still applies to "z" but not to the rest of the new row.
TEST(WriteConsole, WrapsAtColumn80AndScrollsAtTheBottom) {
  VirtualConsole console;
  console.writeConsole("top");
  console.setCursor(25, 79);
  console.writeConsole("\033[1mxyz");
  EXPECT_EQ(console.video().rowText(1).substr(0, 3), std::string(3, '\0')) << "row 1 scrolled away";
  EXPECT_EQ(console.video().charAt(24, 79), 'x');
  EXPECT_EQ(console.video().charAt(24, 80), 'y');
  EXPECT_EQ(console.video().charAt(25, 1), 'z');
  EXPECT_EQ(console.video().attrAt(25, 1), 0x0F);
  EXPECT_EQ(console.video().attrAt(25, 2), 0x07) << "the new bottom row is blank";
  EXPECT_EQ(console.cursorRow(), 25);
  EXPECT_EQ(console.cursorCol(), 2);
}

// The sequence is given up before its end, so some of the 1's are shown as text.
TEST(WriteConsole, ARunawayEscapeIsDroppedAndOutputGoesOn) {
  VirtualConsole console;
  console.writeConsole("\033[" + std::string(20, '1') + "Z");
  EXPECT_EQ(console.video().charAt(1, 1), '1') << "text after the dropped sequence";
}

// The generation stays at 0, so a dropped write does not count as a change to the screen. The last
// cell begins two bytes before the end, its character first and its attribute after it.
TEST(VideoMemory, AccessOutsideTheScreenIsDropped) {
  VideoMemory video;
  video.setByte(-1, 0x41);
  video.setByte(kVideoBytes, 0x41);
  EXPECT_EQ(video.generation(), 0u);
  EXPECT_EQ(video.byte(kVideoBytes), 0);
  video.setChar(25, 80, 'Z');
  EXPECT_EQ(video.byte(kVideoBytes - 2), 'Z');
}

// The arguments are top, left, bottom, right and attribute. Rows to 40 and columns to 120 are cut
// to 25 and 80, and the cells just left of and above the corner stay untouched.
TEST(VideoMemory, ClearIsClippedToTheScreen) {
  VideoMemory video;
  video.clear(24, 79, 40, 120, 0x1E);
  EXPECT_EQ(video.charAt(25, 80), ' ');
  EXPECT_EQ(video.attrAt(24, 79), 0x1E);
  EXPECT_EQ(video.attrAt(24, 78), 0);
  EXPECT_EQ(video.attrAt(23, 80), 0);
}

// A 0 tells the reader that the next value is a scan code and not a character. With no keys left,
// readKey returns kKeyboardGone instead of waiting.
TEST(VirtualConsole, DeliversExtendedKeysAsZeroThenScanAndEndsWhenEmpty) {
  VirtualConsole console;
  console.type("a");
  console.typeExtended(72);
  EXPECT_EQ(console.readKey(), 'a');
  EXPECT_EQ(console.readKey(), 0);
  EXPECT_EQ(console.readKey(), 72);
  EXPECT_FALSE(console.keyWaiting());
  EXPECT_EQ(console.readKey(), kKeyboardGone);
}

struct HeadroomCase {
  long free_bytes;
  std::optional<long> limit;
  long used;
  long expected;
};

// The limit's room is the limit less what is used: 800 - 500 leaves 300, below the 1000 free. A
// negative result on either side is raised to 0.
TEST(MemoryHeadroom, IsTheLesserOfFreeMemoryAndTheLimitsRoom) {
  const HeadroomCase cases[] = {
      {1000, std::nullopt, 5000, 1000},  // no limit
      {1000, 800, 500, 300},             // the limit leaves less
      {100, 800, 500, 100},              // free memory is less
      {1000, 800, 900, 0},               // already past the limit
      {-5, std::nullopt, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MemoryHeadroom(c.free_bytes, c.limit, c.used), c.expected)
        << c.free_bytes << " free, used " << c.used;
}

// The three dots count toward the width, and an odd character goes to the tail: width 8 leaves 5,
// shared as 2 and 3. At width 2 the dots do not fit, and the text is simply cut off.
TEST(FitMessage, CutsALongMessageInTheMiddleAndKeepsItsFullText) {
  const struct {
    std::string text;
    size_t width;
    std::string shown;
  } cases[] = {
      {"No printer", 61, "No printer"},
      {std::string(61, 'x'), 61, std::string(61, 'x')},
      {"printer /home/shop/spool/LPT1.PRN: Permission denied", 30, "printer /home...mission denied"},
      {"abcdefghij", 9, "abc...hij"},
      {"abcdefghij", 8, "ab...hij"},
      {"abcdefghij", 2, "ab"},
  };
  VirtualConsole console;
  std::vector<std::string> cut;
  for (const auto& c : cases) {
    const std::string shown = console.fitMessage(c.text, c.width);
    EXPECT_EQ(shown, c.shown) << c.text << " in " << c.width;
    EXPECT_LE(shown.size(), c.width);
    if (c.text.size() > c.width) cut.push_back(c.text);
  }
  EXPECT_EQ(console.cutMessages(), cut) << "only the cut ones, in full, in order";
}

}  // namespace
}  // namespace shop::platform

namespace shop::platform {
namespace {

// The second present adds no frame, as nothing was drawn in between. The " two" gets its frame
// from readKey. frameShowing gives the index of a frame with the text, or the number of frames if
// none has it.
TEST(VirtualConsoleFrames, EveryChangedFrameIsKeptInOrder) {
  VirtualConsole console;
  console.keepFrames();
  console.writeConsole("one");
  console.present();
  console.present();  // nothing changed
  console.writeConsole(" two");
  console.type("x");
  static_cast<void>(console.readKey());  // draws before it takes the key
  ASSERT_EQ(console.frames().size(), 2u);
  EXPECT_EQ(console.frames()[0].substr(0, 3), "one");
  EXPECT_EQ(console.frames()[1].substr(0, 7), "one two");
  EXPECT_EQ(console.frameShowing("two"), 1u);
  EXPECT_EQ(console.frameShowing("three"), 2u);
}

// Asking for the time moves the clock on by the 100 ms of work. The "c" has a delay of 1000 ms and
// is still to come, so discarding leaves it in the queue.
TEST(VirtualConsoleKeys, DiscardingDropsOnlyTheKeysTypedSoFar) {
  VirtualConsole console;
  console.setWorkMs(100);
  console.type("ab", 50);
  console.type("c", 1000);
  static_cast<void>(console.nowMs());  // 100 ms of work: a and b have come
  console.discardTypedKeys();
  EXPECT_EQ(console.pendingKeys(), 1u);
  EXPECT_EQ(console.readKey(), 'c');
}

}  // namespace
}  // namespace shop::platform
