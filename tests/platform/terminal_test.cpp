/*
 * Tests the keyboard and screen sides of the terminal console, first as separate functions and
 * then as a whole. Tables feed characters to the key parser, bytes to the code page 437 lookups
 * and attributes to the colour mapping, and compare the results with the DOS values expected. The
 * last part opens a real console on one end of a pseudo-terminal while the test holds the other:
 * bytes typed there come back from readKey, and what the console draws is read there as escape
 * sequences. Those tests set the window size before open, and look for changes to video memory
 * after a flush or a key read has sent them.
 */
#include "platform/terminal.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/keymap.h"
#include "tests/case_name.h"
#include "tests/e2e/terminal_types.h"

// The curses library keeps one block for good when newterm fails on an
// unknown terminal type; fontconfig (the PDF printer's tests) keeps its font
// caches until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:new_prescr\nleak:libfontconfig.so\n"; }

namespace shop::platform {
namespace {

// ---- key parser -------------------------------------------------------------

TEST(KeyMap, CharactersBecomeDosCharacters) {
  // An empty dos means the character has no DOS key at all, as for U'中'. Character 0 does have
  // one: the extended key with code 3.
  const struct {
    char32_t ch;
    std::optional<DosKey> dos;
  } cases[] = {
      {U'\r', Plain(13)}, {U'\n', Plain(13)}, {0x7F, Plain(8)},   {0x08, Plain(8)},     {U'\t', Plain(9)},
      {0x1B, Plain(27)},  {0x01, Plain(1)},   {U'a', Plain(97)}, {U'~', Plain(126)},   {U'é', Plain(130)},
      {U'£', Plain(156)}, {0, Extended(3)},   {U'中', std::nullopt},
  };
  // The unary plus turns the char32_t into a plain integer, which the stream can print in hex;
  // C++20 has no char32_t output on a narrow stream.
  for (const auto& c : cases) EXPECT_EQ(DosKeyForChar(c.ch), c.dos) << "U+" << std::hex << +c.ch;
}

// Each read goes to the parser character by character; kDelay is the escape
// delay running out with nothing more.
const std::u32string kDelay = U"<delay>";

// Flattens the keys to one list of numbers: a plain key adds its code, an extended key adds 0 and
// then its code, so F1 gives 0, 59. A step that yields no key adds nothing, which is how a
// swallowed sequence shows up as an empty list.
std::vector<int> Parse(KeyParser& parser, const std::vector<std::u32string>& reads) {
  std::vector<int> keys;
  auto add = [&](std::optional<DosKey> key) {
    if (!key) return;
    if (key->extended) keys.push_back(0);
    keys.push_back(key->code);
  };
  for (const std::u32string& read : reads) {
    // The delay is recognised by the text of the read, so no script can use that same text as
    // typed input.
    if (read == kDelay) add(parser.timeOut());
    else
      for (char32_t ch : read) add(parser.take(ch));
  }
  return keys;
}

struct ParseCase {
  const char* name;
  std::vector<std::u32string> reads;
  std::vector<int> keys;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// An octal escape takes at most three digits, so "\0332" is Esc followed by the character 2.
// Scripts holding a NUL give their length, since the string would otherwise end at it. Many
// scripts end with a plain letter: it shows that the sequence before it was dropped whole and that
// the parser reads normally again, as in AltDigit, where Esc 2 gives nothing and the next read
// gives 'a'.
const ParseCase kParses[] = {
    {"AltDigit", {U"\0332", U"a"}, {'a'}},
    {"AltLetter", {U"\033x", U"b"}, {'b'}},
    {"AltAccentedLetter", {U"\033é", U"é"}, {130}},
    {"ShiftUp", {U"\033[1;2A", U"z"}, {'z'}},
    {"CtrlRight", {U"\033[1;5C"}, {}},
    {"F1AsSs3", {U"\033OP"}, {0, 59}},
    {"UnknownCsiWithParameters", {U"\033[38;5;200u\033[?1;2c", U"q"}, {'q'}},
    {"UnknownSs3", {U"\033Ow", U"q"}, {'q'}},
    {"LoneEsc", {U"\033", kDelay}, {27}},
    {"EscTwiceWithDelays", {U"\033", kDelay, U"\033", kDelay}, {27, 27}},
    {"AltEsc", {U"\033\033", kDelay, U"x"}, {'x'}},
    {"AltTab", {U"\033\t", U"x"}, {'x'}},
    {"AltUpAsEscEsc", {U"\033\033[A", U"x"}, {'x'}},
    {"Nul", {std::u32string(U"\0a", 2)}, {0, 3, 'a'}},
    {"NulBeforeAnExtendedKey", {std::u32string(U"\0\033[B", 4)}, {0, 3, 0, 80}},
    {"SplitAcrossReads", {U"\033[1", U";2", U"A", U"\033", U"O", U"P", U"\033[", U"1~"}, {0, 59, 0, 71}},
    {"UnfinishedSequenceTimesOut", {U"\033[1;", kDelay, U"A"}, {'A'}},
    {"ControlCharacterBreaksASequence", {U"\033[1\r"}, {13}},
    {"EscBreaksASequence", {U"\033[\033[B"}, {0, 80}},
    {"OverlongSequence", {U"\033[" + std::u32string(100, U'1') + U"A", U"b"}, {'b'}},
    {"TextAroundSequences", {U"a\033[Ab\033OHc"}, {'a', 0, 72, 'b', 0, 71, 'c'}},
    // What the terminals send for keys of the table.
    {"HomeXterm", {U"\033OH\033[H"}, {0, 71, 0, 71}},
    {"HomeTmuxScreenLinuxRxvt", {U"\033[1~\033[7~"}, {0, 71, 0, 71}},
    {"EndXterm", {U"\033OF\033[F"}, {0, 79, 0, 79}},
    {"EndTmuxScreenLinuxRxvt", {U"\033[4~\033[8~"}, {0, 79, 0, 79}},
    {"FunctionKeysRxvtPutty", {U"\033[11~\033[21~"}, {0, 59, 0, 68}},
    {"FunctionKeysLinuxConsole", {U"\033[[A\033[[E"}, {0, 59, 0, 63}},
    {"PgDnUpLeftShiftTab", {U"\033[6~\033OA\033[D\033[Z"}, {0, 81, 0, 72, 0, 75, 0, 15}},
    {"UnmappedTildeKey", {U"\033[99~"}, {}},
};

class ParsedKeys : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsedKeys, AreReadAsDosKeys) {
  KeyParser parser;
  EXPECT_EQ(Parse(parser, GetParam().reads), GetParam().keys);
  // Each script has to leave the parser at rest. A script that ends in a bare Esc therefore needs
  // kDelay after it, as LoneEsc has.
  EXPECT_FALSE(parser.midSequence());
}

// The name from the table becomes part of the test's name, so it must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Scripts, ParsedKeys, ::testing::ValuesIn(kParses),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(KeyParser, EveryExtraSequenceIsReadWholeAsItsKey) {
  for (const KeySequence& seq : ExtraKeySequences()) {
    KeyParser parser;
    std::optional<DosKey> key;
    for (char c : seq.bytes) {
      // Checked before each byte is taken, so a key that comes out before the last byte fails
      // here; the key of the last byte is compared after the loop. The message leaves out the
      // leading Esc, which would otherwise act on the terminal showing the test output.
      EXPECT_FALSE(key.has_value()) << "ended early: " << seq.bytes.substr(1);
      // The cast goes through unsigned char because a plain char may be signed, and a byte above
      // 0x7F would then widen to a huge character number.
      key = parser.take(static_cast<unsigned char>(c));
    }
    EXPECT_EQ(key, seq.key) << seq.bytes.substr(1);
  }
}

TEST(KeyParser, AddedSequencesJoinButDoNotReplaceTheTable) {
  // Three additions with three outcomes: "\033[M" was free and becomes F1 (0, 59), "\033[A" is
  // already Up and stays 0, 72, and "q" does not begin with Esc, so it is still typed as itself.
  KeyParser parser;
  parser.addSequence("\033[M", Extended(kScanF1));
  parser.addSequence("\033[A", Extended(kScanF1));
  parser.addSequence("q", Extended(kScanF1));  // not an escape sequence
  EXPECT_EQ(Parse(parser, {U"\033[M\033[Aq"}), (std::vector<int>{0, 59, 0, 72, 'q'}));
}

// ---- code page 437 ---------------------------------------------------------

struct GlyphCase {
  uint8_t ch;
  const char* utf8;
  char ascii;
  // The letter that stands for the glyph in the terminal's line-drawing set, or 0 when there is
  // none, as for é.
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
    // The plus prints the byte as a number; a uint8_t would go to the stream as a raw character.
    EXPECT_EQ(Cp437ToUtf8(c.ch), c.utf8) << +c.ch;
    EXPECT_EQ(Cp437ToAscii(c.ch), c.ascii) << +c.ch;
    EXPECT_EQ(Cp437ToAcsLetter(c.ch), c.acs) << +c.ch;
  }
}

TEST(Cp437, TypedCharactersFindTheirByteAgain) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  // Bytes below 32 are left out: they have glyphs, but as the last check shows with ☺, such a
  // glyph does not lead back to a byte.
  for (int ch = 32; ch < 256; ++ch) {
    if (ch == 127) continue;
    auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(ch)));
    // Must be an ASSERT, since the next line reads the optional and may not do so when it is
    // empty.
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

// The PC counts blue as 1 and red as 4, curses the other way round, so 0x01 must give COLOR_BLUE
// and the 4 in 0x47 COLOR_RED. The bright bit of 0x0F becomes bold with 8 colours but colour 7 + 8
// = 15 with 16. Bit 7 likewise turns into a bright background with 16 colours (0x82) and into
// blinking with 8 (0x8A). Without colours, 0x70 is shown by reverse video.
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

INSTANTIATE_TEST_SUITE_P(Attributes, AttributeStyle, ::testing::ValuesIn(kStyles),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(PairOf, EveryCombinationHasItsOwnPairInRange) {
  for (int colours : {8, 16}) {
    // Pair numbers run from 0 to colours * colours inclusive, hence the extra slot: 65 slots for
    // the 64 combinations of 8 colours.
    std::vector<bool> used(colours * colours + 1);
    for (int bg = 0; bg < colours; ++bg)
      for (int fg = 0; fg < colours; ++fg) {
        int pair = PairOf(fg, bg, colours);
        // These two checks stop the test before the pair is used as an index into the vector.
        ASSERT_GE(pair, 0);
        ASSERT_LE(pair, colours * colours);
        EXPECT_FALSE(used[pair]) << colours << " colours: fg " << fg << " bg " << bg;
        used[pair] = true;
      }
  }
  // Curses reserves pair 0 for the terminal's default colours, so white on black has to land there
  // and no other combination may.
  EXPECT_EQ(PairOf(COLOR_WHITE, COLOR_BLACK, 8), 0) << "the default pair";
}

// ---- shadow copy, size, cursor -------------------------------------------

struct Cell {
  int row, col;
  uint8_t ch, attr;
  bool operator==(const Cell&) const = default;
};

// Collects the cells in the order in which send reports them, so the comparisons below also fix
// that order.
std::vector<Cell> Send(ShadowScreen& shadow, const VideoMemory& video) {
  std::vector<Cell> cells;
  shadow.send(video, [&](int row, int col, uint8_t ch, uint8_t attr) { cells.push_back({row, col, ch, attr}); });
  return cells;
}

TEST(ShadowScreen, SendsOnlyTheCellsThatChanged) {
  VideoMemory video;
  ShadowScreen shadow;
  // 25 rows of 80 columns make 2000 cells; a new shadow knows nothing of the terminal and has to
  // send them all, even from untouched video memory.
  EXPECT_EQ(Send(shadow, video).size(), 2000u) << "the first send is the whole screen";
  EXPECT_TRUE(Send(shadow, video).empty());
  video.setChar(25, 80, 'x');
  video.setAttr(1, 1, 0x70);
  video.setChar(12, 40, 'y');
  video.setChar(12, 40, 0);  // written back as it was
  // Cell (25, 80) was written first but comes last, since cells are reported from the top row
  // down. Cell (12, 40) is absent because the comparison is made with what was last sent, not by
  // noting each write.
  EXPECT_EQ(Send(shadow, video), (std::vector<Cell>{{1, 1, 0, 0x70}, {25, 80, 'x', 0}}));
  EXPECT_TRUE(Send(shadow, video).empty());
  shadow.invalidate();
  EXPECT_EQ(Send(shadow, video).size(), 2000u);
}

TEST(SizeMessage, NamesBothSizesWhatToDoAndHowToLeave) {
  EXPECT_EQ(SizeMessage(80, 24), (std::vector<std::string>{
                                     "This terminal is 80 x 24; the screen needs 80 x 25.",
                                     "Make the window at least 80 x 25 (under tmux: the pane).",
                                     "Esc leaves.",
                                 }));
  EXPECT_EQ(SizeMessage(79, 40).front(), "This terminal is 79 x 40; the screen needs 80 x 25.");
  // An empty list is the sign that the terminal is large enough; exactly 80 x 25 already counts.
  EXPECT_TRUE(SizeMessage(80, 25).empty());
  EXPECT_TRUE(SizeMessage(200, 60).empty());
}

TEST(SizeMessage, FitsANarrowTerminal) {
  const std::vector<std::string> lines = SizeMessage(20, 12);
  std::string words;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 20u) << line;
    // Joining the lines again with blanks shows that wrapping lost or split no word. Every line
    // adds a blank after it, so the expected text ends in one too.
    words += line + " ";
  }
  EXPECT_EQ(words,
            "This terminal is 20 x 12; the screen needs 80 x 25. Make the window at least 80 x 25 (under tmux: the "
            "pane). Esc leaves. ");
}

TEST(WrapText, BreaksAtBlanksAtNewlinesAndInsideOverlongWords) {
  // A word wider than the line is cut, and its rest stays a line of its own if the next word does
  // not fit: at width 3, "gh" and "ij" would need 5. An empty text still gives one empty line, and
  // width 0 works as width 1 instead of looping without progress.
  const struct {
    const char* text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"ab cd ef", 5, {"ab cd", "ef"}},
      {"ab cd ef", 8, {"ab cd ef"}},
      {"abcdefgh ij", 3, {"abc", "def", "gh", "ij"}},
      {"ab\ncd ef", 20, {"ab", "cd ef"}},
      {"", 10, {""}},
      {"abc", 0, {"a", "b", "c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapText(c.text, c.width), c.lines) << c.text << " in " << c.width;
}

// Each direction is raised to its minimum on its own and never lowered: 70 x 40 asks for 40 rows
// and 80 columns. The sequence names rows before columns, the reverse of the arguments.
TEST(GrowRequest, AsksForTheMissingRowsOrColumnsAndKeepsTheRest) {
  EXPECT_EQ(GrowRequest(80, 24), "\033[8;25;80t");
  EXPECT_EQ(GrowRequest(70, 40), "\033[8;40;80t");
  EXPECT_EQ(GrowRequest(132, 10), "\033[8;25;132t");
}

// The cell's scan lines are 0 to 13, so a start of 14 lies below it even when the end is 14 as
// well, and 6 to 5 covers no line.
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
  // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal. The
  // other side can be opened only after grantpt and unlockpt. The master is made non-blocking at
  // the end so that sent() stops when the output runs out instead of waiting for more.
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    setSize(80, 25);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  // The size the console finds when it opens (the test's process has no
  // resize signal of the pty).
  void setSize(int cols, int rows) {
    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(slave_, TIOCSWINSZ, &size);
  }
  void TearDown() override {
    // The console goes first because it still uses slave_ to put the terminal back. The checks for
    // -1 matter when SetUp stopped halfway, as TearDown runs then too, and when a test has closed
    // the master itself.
    console_.reset();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  Status open(const std::string& term, int err_fd = 2) {
    TerminalConsole::Options options;
    options.term = term;
    options.in_fd = slave_;
    options.out_fd = slave_;
    options.err_fd = err_fd;
    return TerminalConsole::open(options, console_);
  }
  // A failed ASSERT here returns from type() only; the calling test goes on.
  void type(const std::string& bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // What the console has sent so far (it is in the pty once a flush returns).
  std::string sent() {
    // Reading takes the output away, so each call returns just what arrived since the last one.
    // Tests call it and ignore the result to start from a clean point.
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(master_, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    return out;
  }
  // The count is of numbers, not of key presses: an extended key such as Up takes two reads, 0 and
  // 72.
  std::vector<int> readKeys(size_t count) {
    std::vector<int> keys;
    while (keys.size() < count) keys.push_back(console_->readKey());
    return keys;
  }

  int master_ = -1, slave_ = -1;
  std::unique_ptr<TerminalConsole> console_;
};

struct TypedCase {
  const char* name;
  const char* term;
  // A std::string rather than a char pointer, so that a case can hold a NUL byte.
  std::string bytes;
  std::vector<int> keys;
};
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

// What a terminal (or tmux in front of the program) sends, read under TERM.
const TypedCase kTyped[] = {
    {"XtermCursorHomeF1", "xterm-256color", "\033OA\033OH\033OP", {0, 72, 0, 71, 0, 59}},
    {"XtermFromTmux", "xterm-256color", "\033[1~\033[4~\033[6~", {0, 71, 0, 79, 0, 81}},
    {"XtermControls", "xterm-256color", "\177\r\t", {8, 13, 9}},
    {"Screen", "screen-256color", "\033[1~\033[4~\033OP\033[21~", {0, 71, 0, 79, 0, 59, 0, 68}},
    {"Tmux", "tmux-256color", "\033OH\033[2~\033[3~\b", {0, 71, 0, 82, 0, 83, 8}},
    {"Linux", "linux", "\033[[A\033[1~\033OP\033[4~", {0, 59, 0, 71, 0, 59, 0, 79}},
    {"LinuxUtf8", "linux", "\303\251x", {130, 'x'}},  // é in UTF-8
    {"XtermAltAndModifiedArrows", "xterm-256color", "\0332\033x\033[1;2A\033[1;5Cq", {'q'}},
    {"LinuxAltAndModifiedArrows", "linux", "\0332\033x\033[1;2A\033[1;5Cq", {'q'}},
    {"TmuxNul", "tmux-256color", std::string("\0z", 2), {0, 3, 'z'}},
    {"ScreenLoneEsc", "screen", "\033", {27}},
};

// PtyConsole is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class TypedKeys : public PtyConsole, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedKeys, ArriveAsDosCodes) {
  ASSERT_TRUE(open(GetParam().term).ok());
  type(GetParam().bytes);
  EXPECT_EQ(readKeys(GetParam().keys.size()), GetParam().keys);
  // Nothing may be left once the expected numbers are read, which catches a sequence that gave its
  // key and then leaked its tail as typed characters.
  EXPECT_FALSE(console_->keyWaiting());
}

INSTANTIATE_TEST_SUITE_P(Terminals, TypedKeys, ::testing::ValuesIn(kTyped),
                         [](const auto& c) { return std::string(c.param.name); });

class DescribedKeys : public PtyConsole, public ::testing::WithParamInterface<const char*> {};

// Each key string of the terminal description is read whole, as its key
// (Ctrl+A after it ends the keys read).
TEST_P(DescribedKeys, ArriveAsTheirDosKeys) {
  ASSERT_TRUE(open(GetParam()).ok());
  int checked = 0;
  for (const KeyCapability& cap : KeyCapabilities()) {
    const char* value = ::tigetstr(cap.name);
    // tigetstr gives null for a string the description lacks and -1 for a name that is not a
    // string capability, so both are ruled out before the first byte is looked at. It reads the
    // description loaded by open, which therefore has to come first.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1) || value[0] != '\033') continue;
    type(std::string(value) + "\x01");
    // The reading loop below also stops at kKeyboardGone; otherwise a lost keyboard would keep it
    // running for ever.
    std::vector<int> expected, keys;
    if (cap.key.extended) expected.push_back(0);
    expected.push_back(cap.key.code);
    expected.push_back(1);
    while (keys.empty() || (keys.back() != 1 && keys.back() != kKeyboardGone)) keys.push_back(console_->readKey());
    EXPECT_EQ(keys, expected) << cap.name << " " << (value + 1);
    ++checked;
  }
  // Without this lower limit the test would pass with nothing checked if the description held no
  // usable strings.
  EXPECT_GE(checked, 10) << "the description has its arrows and function keys";
}

INSTANTIATE_TEST_SUITE_P(Terminals, DescribedKeys, e2e::kTerminalTypes, e2e::TerminalTestName);

TEST_F(PtyConsole, AnUnknownTerminalTypeIsNamed) {
  Status status = open("no-such-terminal");
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("\"no-such-terminal\" (TERM)"), std::string::npos) << status.message();
  EXPECT_TRUE(open("xterm-256color").ok()) << "a failed open leaves nothing behind";
}

// While the console is open a write past the file-size limit fails with
// EFBIG, as a full disk fails, instead of ending the program by SIGXFSZ.
TEST_F(PtyConsole, AWritePastTheFileSizeLimitIsAWriteError) {
  ASSERT_TRUE(open("xterm-256color").ok());
  const std::string path = std::filesystem::temp_directory_path() / ("shop_fsize_" + std::to_string(::getpid()));
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again afterwards.
  rlimit limit = old_limit;
  limit.rlim_cur = 10;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const std::string bytes(100, 'x');
  // The first write is cut to the 10 bytes that still fit and succeeds; the second starts at the
  // limit and fails. errno is saved after each, before later calls can change it, and the old
  // limit is back before any check writes output.
  const ssize_t written = ::write(fd, bytes.data(), bytes.size());
  const int err = errno;
  const ssize_t past = ::write(fd, bytes.data(), bytes.size());
  const int past_err = errno;
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::close(fd);
  std::filesystem::remove(path);
  EXPECT_EQ(written, 10) << std::strerror(err);
  EXPECT_EQ(past, -1);
  EXPECT_EQ(past_err, EFBIG);
  console_.reset();
  struct sigaction after {};
  ::sigaction(SIGXFSZ, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL) << "the signal's action is given back";
}

TEST_F(PtyConsole, AHangUpEndsTheKeyboard) {
  ASSERT_TRUE(open("xterm-256color").ok());
  type("a");
  EXPECT_EQ(console_->readKey(), 'a');
  ::close(master_);
  // Keeps TearDown from closing the same number again, which by then could belong to another file.
  master_ = -1;
  EXPECT_EQ(console_->readKey(), kKeyboardGone);
  // Read twice because the end of the keyboard has to last: a caller that asks again must not wait
  // for a key that cannot come.
  EXPECT_EQ(console_->readKey(), kKeyboardGone);
}

TEST_F(PtyConsole, SendsOnlyWhatChangedBeforeEachWait) {
  ASSERT_TRUE(open("xterm-256color").ok());
  // Sends the first full screen and throws it away, so that the size check below measures the
  // update alone.
  console_->flush();
  sent();
  console_->video().setChar(3, 5, 201);
  console_->video().setAttr(3, 5, 0x0A);
  type("k");
  // No flush comes between the change and this read, so finding ╔ in the output shows that readKey
  // itself sends pending changes.
  EXPECT_EQ(console_->readKey(), 'k');
  std::string update = sent();
  EXPECT_NE(update.find("╔"), std::string::npos);
  EXPECT_LT(update.size(), 64u) << "one cell in its colours, the cursor, the colour reset: " << testing::PrintToString(update);
  console_->flush();
  EXPECT_EQ(sent(), "") << "nothing changed, nothing sent";
}

TEST_F(PtyConsole, WithoutUnicodeLinesUseTheTerminalsLineDrawingSet) {
  const char* before = std::getenv("LC_ALL");
  // Copied because setenv may invalidate the pointer from getenv. The variable is put back, or
  // removed if it was not set, right after open and before any ASSERT, so a failure cannot leave
  // the C locale to later tests.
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
  // 0xE2 is the first byte of ╔ in UTF-8 (E2 95 94), so it would appear if the corner had been
  // sent as Unicode.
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
  // Row 10, column 20, both counted from 1, which is also how the terminal's own cursor sequence
  // counts; hence "\033[10;20H" without any shift.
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
  // After restoreTerminal the console can still be used: the flush after this change enters the
  // alternate screen again before it draws.
  console_->video().setChar(1, 1, 'A');
  console_->flush();
  std::string again = sent();
  EXPECT_NE(again.find("\033[?1049h"), std::string::npos);
  EXPECT_NE(again.find('A'), std::string::npos);
}

// A pipe standing for the error output of the program.
class ErrorOutput {
 public:
  ErrorOutput() {
    // The reading end does not block, so read() returns an empty string when nothing was written,
    // which the tests check for.
    if (::pipe(fds_) == 0) ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  ~ErrorOutput() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int fd() const { return fds_[1]; }
  std::string read() {
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fds_[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    return out;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST_F(PtyConsole, ATerminalThatCannotPlaceTheCursorIsRefusedUntouched) {
  termios before{};
  // The settings are taken before open and compared after its refusal; c_lflag holds the echo and
  // line-mode bits, whose loss would leave a shell unusable.
  ASSERT_EQ(::tcgetattr(slave_, &before), 0);
  Status status = open("dumb");
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("\"dumb\" (TERM) cannot place the cursor"), std::string::npos) << status.message();
  termios after{};
  ASSERT_EQ(::tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "echo and line mode as they were";
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(sent().find('\n'), std::string::npos) << "no blank lines sent";
  EXPECT_TRUE(open("xterm-256color").ok()) << "a refused open leaves nothing behind";
}

TEST_F(PtyConsole, ASmallTerminalIsAskedOnceToGrowAndShowsWhatToDo) {
  setSize(80, 24);
  ASSERT_TRUE(open("xterm-256color").ok());
  console_->video().setChar(1, 1, 'Q');
  console_->flush();
  std::string shown = sent();
  EXPECT_NE(shown.find("\033[8;25;80t"), std::string::npos) << testing::PrintToString(shown);
  EXPECT_NE(shown.find("This terminal is 80 x 24"), std::string::npos) << testing::PrintToString(shown);
  EXPECT_NE(shown.find("Esc leaves."), std::string::npos) << testing::PrintToString(shown);
  // The size message contains no capital Q, so the letter could only come from the cell set in
  // video memory.
  EXPECT_EQ(shown.find('Q'), std::string::npos) << "not the screen";
  console_->flush();
  EXPECT_EQ(sent().find("\033[8;"), std::string::npos) << "asked once";
}

TEST_F(PtyConsole, AtTheSizeMessageOnlyEscIsTakenAndItEndsTheKeyboard) {
  setSize(80, 24);
  ErrorOutput err;
  ASSERT_TRUE(open("xterm-256color", err.fd()).ok());
  type("a\033[A\r");  // a, Up, Enter: dropped while nothing can be seen
  EXPECT_FALSE(console_->keyWaiting());
  EXPECT_FALSE(console_->keyWaiting());
  EXPECT_FALSE(console_->keyWaiting());
  type("\033");
  // Esc does not arrive as key 27 here: it turns into kKeyboardGone, and the second read shows
  // that this state stays.
  EXPECT_EQ(readKeys(2), (std::vector<int>{kKeyboardGone, kKeyboardGone}));
  EXPECT_EQ(err.read(), "") << "nothing while the screen is up";
  console_->restoreTerminal();
  EXPECT_EQ(err.read(), "left with Esc: the terminal is 80 x 24, the screen needs at least 80 x 25\n");
}

TEST_F(PtyConsole, CutMessagesGoToTheErrorOutputOnceTheTerminalIsRestored) {
  ErrorOutput err;
  auto error_output = [&] { return err.read(); };
  ASSERT_TRUE(open("xterm-256color", err.fd()).ok());
  const std::string path = "cannot open printer /srv/shops/main-street/spool/printers/LPT1.PRN";
  // Eight characters of the start, three dots and nine of the end make exactly 20, so both the
  // kind of failure and the file's name can still be read. A message that fits comes back
  // unchanged and is not repeated on the error output later.
  EXPECT_EQ(console_->fitMessage(path, 20), "cannot o.../LPT1.PRN");
  EXPECT_EQ(console_->fitMessage("No printer", 20), "No printer");
  EXPECT_EQ(error_output(), "") << "nothing while the screen is up";
  console_->restoreTerminal();
  EXPECT_EQ(error_output(), path + "\n");
  console_->fitMessage(path + " again", 20);
  // Destroying the console writes out the waiting messages just as restoreTerminal does. The first
  // path is missing from the expected text because it was written at the earlier restore.
  console_.reset();
  EXPECT_EQ(error_output(), path + " again\n") << "each written once";
}

}  // namespace
}  // namespace shop::platform
