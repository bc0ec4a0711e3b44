#include "platform/terminal.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/keymap.h"
#include "tests/case_name.h"

// The curses library keeps one block for good when newterm fails on an
// unknown terminal type.
extern "C" const char* __lsan_default_suppressions() { return "leak:new_prescr\n"; }

namespace shop::platform {
namespace {

// ---- key tables -----------------------------------------------------------

struct CursesKeyCase {
  int key;
  std::optional<DosKey> dos;
};

TEST(KeyMap, CursesKeysBecomeDosKeys) {
  const CursesKeyCase cases[] = {
      {KEY_UP, Extended(72)},    {KEY_DOWN, Extended(80)},  {KEY_LEFT, Extended(75)},
      {KEY_RIGHT, Extended(77)}, {KEY_PPAGE, Extended(73)}, {KEY_NPAGE, Extended(81)},
      {KEY_HOME, Extended(71)},  {KEY_FIND, Extended(71)},  {KEY_A1, Extended(71)},
      {KEY_END, Extended(79)},   {KEY_SELECT, Extended(79)}, {KEY_C1, Extended(79)},
      {KEY_IC, Extended(82)},    {KEY_DC, Extended(83)},    {KEY_F(1), Extended(59)},
      {KEY_F(10), Extended(68)}, {KEY_F(12), Extended(134)}, {KEY_BTAB, Extended(15)},
      {KEY_ENTER, Plain(13)},    {KEY_BACKSPACE, Plain(8)}, {KEY_MOUSE, std::nullopt},
      {KEY_F(20), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DosKeyForCursesKey(c.key), c.dos) << "curses key " << c.key;
}

struct CharCase {
  char32_t ch;
  std::optional<DosKey> dos;
};

TEST(KeyMap, CharactersBecomeDosCharacters) {
  const CharCase cases[] = {
      {U'\r', Plain(13)}, {U'\n', Plain(13)}, {0x7F, Plain(8)},    {0x08, Plain(8)},
      {U'\t', Plain(9)},  {0x1B, Plain(27)},  {0x01, Plain(1)},    {U'a', Plain(97)},
      {U'~', Plain(126)}, {U'é', Plain(130)}, {U'£', Plain(156)},  {U'中', std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DosKeyForChar(c.ch), c.dos) << "U+" << std::hex << +c.ch;
}

struct SequenceCase {
  const char* bytes;
  std::optional<DosKey> dos;
};

TEST(KeyMap, WhatEachTerminalSendsForHomeEndAndFunctionKeys) {
  const SequenceCase cases[] = {
      {"\033OH", Extended(71)},   {"\033[H", Extended(71)},   // xterm
      {"\033[1~", Extended(71)},  {"\033[7~", Extended(71)},  // tmux, screen, Linux; rxvt
      {"\033OF", Extended(79)},   {"\033[F", Extended(79)},   // xterm
      {"\033[4~", Extended(79)},  {"\033[8~", Extended(79)},  // tmux, screen, Linux; rxvt
      {"\033OP", Extended(59)},   {"\033[11~", Extended(59)}, // xterm, tmux; rxvt, PuTTY
      {"\033[[A", Extended(59)},  {"\033[[E", Extended(63)},  // the Linux console
      {"\033[21~", Extended(68)}, {"\033[6~", Extended(81)},
      {"\033OA", Extended(72)},   {"\033[D", Extended(75)},
      {"\033[Z", Extended(15)},   {"\033[99~", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DosKeyForSequence(c.bytes), c.dos) << c.bytes + 1;
}

TEST(KeyMap, EveryExtraSequenceIsAnEscapeSequenceOfAMappedKey) {
  for (const KeySequence& seq : ExtraKeySequences()) {
    EXPECT_EQ(seq.bytes.substr(0, 1), "\033");
    EXPECT_TRUE(DosKeyForCursesKey(seq.curses_key).has_value()) << seq.bytes.substr(1);
  }
}

// ---- code page 437 ---------------------------------------------------------

struct GlyphCase {
  uint8_t ch;
  const char* utf8;
  char ascii;
  char acs;
};

TEST(Cp437, GlyphsAsUnicodeAsciiAndLineDrawing) {
  const GlyphCase cases[] = {
      {201, "╔", '+', 'l'}, {205, "═", '=', 'q'}, {196, "─", '-', 'q'}, {179, "│", '|', 'x'},
      {188, "╝", '+', 'j'}, {197, "┼", '+', 'n'}, {176, "░", '#', 'a'}, {219, "█", '#', '0'},
      {0x07, "•", 'o', '~'}, {0x01, "☺", '@', 0},  {130, "é", 'e', 0},   {224, "α", 'a', 0},
      {127, "⌂", '^', 0},   {0, " ", ' ', 0},     {'A', "A", 'A', 0},   {255, "\u00A0", ' ', 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(c.ch), c.utf8) << +c.ch;
    EXPECT_EQ(Cp437ToAscii(c.ch), c.ascii) << +c.ch;
    EXPECT_EQ(Cp437ToAcsLetter(c.ch), c.acs) << +c.ch;
  }
}

TEST(Cp437, TypedCharactersFindTheirByteAgain) {
  for (int ch = 32; ch < 256; ++ch) {
    if (ch == 127) continue;
    auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(ch)));
    ASSERT_TRUE(back.has_value()) << ch;
    EXPECT_EQ(*back, ch);
  }
  EXPECT_FALSE(UnicodeToCp437(U'☺').has_value()) << "control symbols are not typed";
}

// ---- colours ---------------------------------------------------------------

struct StyleCase {
  const char* name;
  uint8_t attr;
  ColourCaps caps;
  CellStyle style;
};
void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

const StyleCase kStyles[] = {
    {"GreenOnBlack", 0x02, {8, false}, {COLOR_GREEN, COLOR_BLACK, false, false, false}},
    {"BlueIsPcColourOne", 0x01, {16, false}, {COLOR_BLUE, COLOR_BLACK, false, false, false}},
    {"RedBackground", 0x47, {8, false}, {COLOR_WHITE, COLOR_RED, false, false, false}},
    {"BrightWhiteBold8", 0x0F, {8, false}, {COLOR_WHITE, COLOR_BLACK, true, false, false}},
    {"BrightWhite16", 0x0F, {16, false}, {COLOR_WHITE + 8, COLOR_BLACK, false, false, false}},
    {"ReverseVideo", 0x70, {16, false}, {COLOR_BLACK, COLOR_WHITE, false, false, false}},
    {"Bit7BrightBackground", 0x82, {16, false}, {COLOR_GREEN, COLOR_BLACK + 8, false, false, false}},
    {"Bit7BlinkOnLinux", 0xF0, {8, true}, {COLOR_BLACK, COLOR_WHITE, false, true, false}},
    {"Bit7Blink8Colours", 0x8A, {8, false}, {COLOR_GREEN, COLOR_BLACK, true, true, false}},
    {"MonoReverse", 0x70, {0, false}, {7, 0, false, false, true}},
    {"MonoBright", 0x0F, {0, false}, {7, 0, true, false, false}},
};

class AttributeStyle : public ::testing::TestWithParam<StyleCase> {};

TEST_P(AttributeStyle, MapsToTerminalColours) {
  EXPECT_EQ(StyleOf(GetParam().attr, GetParam().caps), GetParam().style);
}

INSTANTIATE_TEST_SUITE_P(Attributes, AttributeStyle, ::testing::ValuesIn(kStyles), test_names::Printed());

TEST(PairOf, EveryCombinationHasItsOwnPairInRange) {
  for (int colours : {8, 16}) {
    std::vector<bool> used(colours * colours + 1);
    for (int bg = 0; bg < colours; ++bg)
      for (int fg = 0; fg < colours; ++fg) {
        int pair = PairOf(fg, bg, colours);
        ASSERT_GE(pair, 0);
        ASSERT_LE(pair, colours * colours);
        EXPECT_FALSE(used[pair]) << colours << " colours: fg " << fg << " bg " << bg;
        used[pair] = true;
      }
  }
  EXPECT_EQ(PairOf(COLOR_WHITE, COLOR_BLACK, 8), 0) << "the default pair";
}

// ---- shadow copy, size, cursor -------------------------------------------

struct Cell {
  int row, col;
  uint8_t ch, attr;
  bool operator==(const Cell&) const = default;
};

std::vector<Cell> Send(ShadowScreen& shadow, const VideoMemory& video) {
  std::vector<Cell> cells;
  shadow.send(video, [&](int row, int col, uint8_t ch, uint8_t attr) { cells.push_back({row, col, ch, attr}); });
  return cells;
}

TEST(ShadowScreen, SendsOnlyTheCellsThatChanged) {
  VideoMemory video;
  ShadowScreen shadow;
  EXPECT_EQ(Send(shadow, video).size(), 2000u) << "the first send is the whole screen";
  EXPECT_TRUE(Send(shadow, video).empty());
  video.setChar(25, 80, 'x');
  video.setAttr(1, 1, 0x70);
  video.setChar(12, 40, 'y');
  video.setChar(12, 40, 0);  // written back as it was
  EXPECT_EQ(Send(shadow, video), (std::vector<Cell>{{1, 1, 0, 0x70}, {25, 80, 'x', 0}}));
  EXPECT_TRUE(Send(shadow, video).empty());
  shadow.invalidate();
  EXPECT_EQ(Send(shadow, video).size(), 2000u);
}

TEST(SizeMessage, NamesTheSizeOnlyWhenTooSmall) {
  EXPECT_EQ(SizeMessage(70, 20), "need 80x25, have 70x20");
  EXPECT_EQ(SizeMessage(80, 24), "need 80x25, have 80x24");
  EXPECT_EQ(SizeMessage(79, 40), "need 80x25, have 79x40");
  EXPECT_EQ(SizeMessage(80, 25), "");
  EXPECT_EQ(SizeMessage(200, 60), "");
}

TEST(CursorShape, HiddenBelowTheCellOrWhenStartPassesEnd) {
  EXPECT_TRUE(CursorShapeVisible(12, 13));
  EXPECT_TRUE(CursorShapeVisible(0, 13));
  EXPECT_FALSE(CursorShapeVisible(14, 14));
  EXPECT_FALSE(CursorShapeVisible(6, 5));
  EXPECT_FALSE(CursorShapeVisible(32, 0));
}

// ---- the real console on a pseudo-terminal ---------------------------------

// A pseudo-terminal of 80 x 25: the console on its terminal side, the test
// on the other, writing keys and reading what is sent.
class PtyConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    ::ioctl(slave_, TIOCSWINSZ, &size);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    console_.reset();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  Status open(const std::string& term) {
    TerminalConsole::Options options;
    options.term = term;
    options.in_fd = slave_;
    options.out_fd = slave_;
    return TerminalConsole::open(options, console_);
  }
  void type(const std::string& bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // What the console has sent so far (it is in the pty once a flush returns).
  std::string sent() {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(master_, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    return out;
  }
  std::vector<int> readKeys(size_t count) {
    std::vector<int> keys;
    while (keys.size() < count) keys.push_back(console_->readKey());
    return keys;
  }

  int master_ = -1, slave_ = -1;
  std::unique_ptr<TerminalConsole> console_;
};

struct TypedCase {
  const char* term;
  std::string bytes;
  std::vector<int> keys;
};
void PrintTo(const TypedCase& c, std::ostream* os) {
  *os << c.term << " gives";
  for (int key : c.keys) *os << " " << key;
}

// What a terminal (or tmux in front of the program) sends, read under TERM.
const TypedCase kTyped[] = {
    {"xterm-256color", "\033OA\033OH\033OP", {0, 72, 0, 71, 0, 59}},
    {"xterm-256color", "\033[1~\033[4~\033[6~", {0, 71, 0, 79, 0, 81}},  // from tmux
    {"xterm-256color", "\177\r\t", {8, 13, 9}},
    {"screen-256color", "\033[1~\033[4~\033OP\033[21~", {0, 71, 0, 79, 0, 59, 0, 68}},
    {"tmux-256color", "\033OH\033[2~\033[3~\b", {0, 71, 0, 82, 0, 83, 8}},
    {"linux", "\033[[A\033[1~\033OP\033[4~", {0, 59, 0, 71, 0, 59, 0, 79}},
    {"linux", "\303\251x", {130, 'x'}},  // é in UTF-8
};

class TypedKeys : public PtyConsole, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedKeys, ArriveAsDosCodes) {
  ASSERT_TRUE(open(GetParam().term).ok());
  type(GetParam().bytes);
  EXPECT_EQ(readKeys(GetParam().keys.size()), GetParam().keys);
  EXPECT_FALSE(console_->keyWaiting());
}

INSTANTIATE_TEST_SUITE_P(Terminals, TypedKeys, ::testing::ValuesIn(kTyped), test_names::Printed());

TEST_F(PtyConsole, AnUnknownTerminalTypeIsNamed) {
  Status status = open("no-such-terminal");
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("\"no-such-terminal\" (TERM)"), std::string::npos) << status.message();
  EXPECT_TRUE(open("xterm-256color").ok()) << "a failed open leaves nothing behind";
}

TEST_F(PtyConsole, AHangUpEndsTheKeyboard) {
  ASSERT_TRUE(open("xterm-256color").ok());
  type("a");
  EXPECT_EQ(console_->readKey(), 'a');
  ::close(master_);
  master_ = -1;
  EXPECT_EQ(console_->readKey(), kKeyboardGone);
  EXPECT_EQ(console_->readKey(), kKeyboardGone);
}

TEST_F(PtyConsole, SendsOnlyWhatChangedBeforeEachWait) {
  ASSERT_TRUE(open("xterm-256color").ok());
  console_->flush();
  sent();
  console_->video().setChar(3, 5, 201);
  console_->video().setAttr(3, 5, 0x0A);
  type("k");
  EXPECT_EQ(console_->readKey(), 'k');
  std::string update = sent();
  EXPECT_NE(update.find("╔"), std::string::npos);
  EXPECT_LT(update.size(), 64u) << "one cell in its colours, the cursor, the colour reset: " << testing::PrintToString(update);
  console_->flush();
  EXPECT_EQ(sent(), "") << "nothing changed, nothing sent";
}

TEST_F(PtyConsole, WithoutUnicodeLinesUseTheTerminalsLineDrawingSet) {
  const char* before = std::getenv("LC_ALL");
  std::string saved = before != nullptr ? before : "";
  ::setenv("LC_ALL", "C", 1);
  Status status = open("xterm-256color");
  if (before != nullptr) ::setenv("LC_ALL", saved.c_str(), 1);
  else ::unsetenv("LC_ALL");
  ASSERT_TRUE(status.ok());
  console_->flush();
  sent();
  console_->video().setChar(2, 2, 201);
  console_->video().setChar(2, 3, 130);
  console_->flush();
  std::string update = sent();
  size_t line_set = update.find("\033(0");  // into the line-drawing set, 'l' is the corner
  ASSERT_NE(line_set, std::string::npos) << testing::PrintToString(update);
  EXPECT_NE(update.find("l\033(B", line_set), std::string::npos) << testing::PrintToString(update);
  EXPECT_NE(update.find('e'), std::string::npos) << "é as plain e";
  EXPECT_EQ(update.find("\xE2"), std::string::npos) << "no UTF-8";
}

TEST_F(PtyConsole, CursorShapeHidesAndShowsTheCursor) {
  ASSERT_TRUE(open("xterm-256color").ok());
  console_->flush();
  sent();
  console_->setCursorShape(14, 14);
  console_->flush();
  EXPECT_NE(sent().find("\033[?25l"), std::string::npos);
  console_->setCursorShape(12, 13);
  console_->setCursor(10, 20);
  console_->flush();
  std::string shown = sent();
  EXPECT_NE(shown.find("\033[?25h"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\033[10;20H"), std::string::npos) << shown;
}

TEST_F(PtyConsole, RestoreLeavesScreenModeAndTheNextUpdateReturns) {
  ASSERT_TRUE(open("xterm-256color").ok());
  console_->flush();
  EXPECT_NE(sent().find("\033[?1049h"), std::string::npos) << "the alternate screen";
  console_->restoreTerminal();
  EXPECT_NE(sent().find("\033[?1049l"), std::string::npos);
  console_->video().setChar(1, 1, 'A');
  console_->flush();
  std::string again = sent();
  EXPECT_NE(again.find("\033[?1049h"), std::string::npos);
  EXPECT_NE(again.find('A'), std::string::npos);
}

}  // namespace
}  // namespace shop::platform
