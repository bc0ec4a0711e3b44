/*
 * Draws a PC text screen of characters and attributes on a curses terminal and turns the
 * terminal's input into DOS key codes. open() saves the shell's modes, installs the signal
 * handlers and starts curses; readKey() and keyWithin() then flush the changed cells before they
 * wait, and queue what arrives for nextPending(). The handlers share g_restore and g_screen_active
 * with the console, so a stop or an ending signal can give the terminal back without calling
 * curses. On a terminal that is too small, a message replaces the screen until it grows or Esc
 * sets gone_.
 */
#include "platform/terminal.h"

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <errno.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/cp437.h"
#include "platform/work_files.h"

namespace shop::platform {

// ---- colours ----------------------------------------------------------

namespace {
// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// curses colour numbers.
constexpr std::array<int, 8> kPcToCurses = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                            COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
}  // namespace

// Takes an attribute apart and fits it to the terminal. 0x1F, bright white on blue, becomes fg 7,
// bg 4 and bold with 8 colours, and fg 15, bg 4 with 16, since curses numbers blue 4 and the
// bright colours follow 8 higher.
CellStyle StyleOf(uint8_t attr, ColourCaps caps) {
  const int fg = attr & 0x07, bg = (attr >> 4) & 0x07;
  const bool bright_fg = attr & 0x08, bright_bg = attr & 0x80;
  CellStyle style;
  if (caps.colours == 0) {
    style.reverse = bg != 0;
    style.bold = bright_fg;
    style.blink = bright_bg;
    return style;
  }
  style.fg = kPcToCurses[fg];
  style.bg = kPcToCurses[bg];
  if (caps.colours >= 16) {
    if (bright_fg) style.fg += 8;
    // 0x9F gives background 12 here; where bit 7 means blink it stays 4 and the cell blinks
    // instead.
    if (bright_bg && !caps.blink_background) style.bg += 8;
    else style.blink = bright_bg;
  } else {
    style.bold = bright_fg;
    style.blink = bright_bg;
  }
  return style;
}

// With 16 colours the pairs run from 1 to 256, leaving pair 0 unused; with 8 they run from 0 to
// 63, where white on blue is 4 * 8 + 7 - 7 = 32.
int PairOf(int fg, int bg, int colours) {
  if (colours >= 16) return 1 + bg * 16 + fg;
  return bg * 8 + 7 - fg;
}

std::vector<std::string> WrapText(const std::string& text, int width) {
  // At least one character a line: with a width of 0 the loop below would cut nothing off and
  // never end.
  const size_t most = static_cast<size_t>(std::max(width, 1));
  std::vector<std::string> wrapped;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    std::string_view rest(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
    while (rest.size() > most) {
      // Searching from index most, one past the line, lets a word fill the width exactly: "ab cd"
      // at width 2 finds the blank at 2 and gives "ab" and "cd".
      const size_t blank = rest.rfind(' ', most);
      // With no blank, or only a leading one, the text is cut at the full width; a cut at 0 would
      // add an empty line.
      const size_t cut = blank == std::string_view::npos || blank == 0 ? most : blank;
      wrapped.emplace_back(rest.substr(0, cut));
      rest.remove_prefix(cut == blank ? cut + 1 : cut);
    }
    wrapped.emplace_back(rest);
    if (end == std::string::npos) return wrapped;
    start = end + 1;
  }
}

namespace {
std::string SizeText(int cols, int rows) { return std::to_string(cols) + " x " + std::to_string(rows); }
}  // namespace

std::vector<std::string> SizeMessage(int cols, int rows) {
  if (cols >= kScreenCols && rows >= kScreenRows) return {};
  const std::string need = SizeText(kScreenCols, kScreenRows);
  return WrapText("This terminal is " + SizeText(cols, rows) + "; the screen needs " + need +
                      ".\nMake the window at least " + need + " (under tmux: the pane).\nEsc leaves.",
                  cols);
}

std::string GrowRequest(int cols, int rows) {
  return "\033[8;" + std::to_string(std::max(rows, kScreenRows)) + ";" + std::to_string(std::max(cols, kScreenCols)) +
         "t";
}

std::string SizeExitNote(int cols, int rows) {
  return "left with Esc: the terminal is " + SizeText(cols, rows) + ", the screen needs at least " +
         SizeText(kScreenCols, kScreenRows);
}

bool CursorShapeVisible(int start, int end) { return start <= end && start < 14; }

// ---- restoring the terminal from a signal -------------------------------

namespace {

// What a signal handler needs to give the terminal back: the shell's terminal
// modes and the bytes that leave screen mode. Written before the handlers
// can run, read only by them.
struct Bytes {
  char data[256] = {};
  size_t length = 0;
};
struct RestoreData {
  int in_fd = -1;
  int out_fd = -1;
  int err_fd = 2;
  termios shell_modes{};
  termios screen_modes{};
  bool have_modes = false;
  Bytes leave;  // sgr0 cnorm rmcup
  Bytes enter;  // smcup
};
RestoreData g_restore;
// Becomes 1 in open() once g_restore is complete; the handlers touch the terminal only while it is
// set.
volatile sig_atomic_t g_screen_active = 0;
volatile sig_atomic_t g_redraw = 0;  // continued after a stop: draw everything anew

// Ended by the default action after the terminal is restored, named in
// the line the program leaves.
struct EndingSignal {
  int number;
  const char* name;
};
constexpr std::array<EndingSignal, 20> kEndingSignals = {{
    {SIGINT, "SIGINT"},   {SIGTERM, "SIGTERM"},   {SIGHUP, "SIGHUP"},   {SIGQUIT, "SIGQUIT"}, {SIGSEGV, "SIGSEGV"},
    {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},     {SIGFPE, "SIGFPE"},   {SIGILL, "SIGILL"},   {SIGXCPU, "SIGXCPU"},
    {SIGALRM, "SIGALRM"}, {SIGUSR1, "SIGUSR1"},   {SIGUSR2, "SIGUSR2"}, {SIGPIPE, "SIGPIPE"}, {SIGVTALRM, "SIGVTALRM"},
    {SIGPROF, "SIGPROF"}, {SIGSYS, "SIGSYS"},     {SIGTRAP, "SIGTRAP"}, {SIGIO, "SIGIO"},     {SIGPWR, "SIGPWR"},
}};
std::array<struct sigaction, kEndingSignals.size()> g_previous{};
std::array<bool, kEndingSignals.size()> g_installed{};

void WriteBytes(const Bytes& bytes) {
  if (bytes.length == 0) return;
  ssize_t ignored = ::write(g_restore.out_fd, bytes.data, bytes.length);
  (void)ignored;
}

void RestoreModes() {
  WriteBytes(g_restore.leave);
  if (g_restore.have_modes) ::tcsetattr(g_restore.in_fd, TCSANOW, &g_restore.shell_modes);
}

void InstallStopHandler();

// Ctrl+Z: the shell gets the terminal back, the process stops; once
// continued, screen mode returns and a resize event makes the next key wait
// draw everything anew.
void OnStop(int) {
  const int saved_errno = errno;
  const bool active = g_screen_active;
  if (active) RestoreModes();
  ::signal(SIGTSTP, SIG_DFL);
  // SIGTSTP is blocked while its handler runs. Without unblocking it, raise() would leave it
  // pending until the handler returned, by then with OnStop installed again, and the process would
  // not stop here.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);  // stops here until SIGCONT
  InstallStopHandler();
  if (active) {
    if (g_restore.have_modes) ::tcsetattr(g_restore.in_fd, TCSANOW, &g_restore.screen_modes);
    WriteBytes(g_restore.enter);
    // Only a flag, as curses must not be called from a handler; the next flush() clears it and
    // repaints.
    g_redraw = 1;
    ::raise(SIGWINCH);  // wakes the key wait of the screen library
  }
  errno = saved_errno;
}

void InstallStopHandler() {
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTSTP, &action, nullptr);
}

// "<program>: ended by <signal>", written as a signal handler may.
void WriteEndingLine(const char* signal_name) {
  char line[256];
  size_t n = 0;
  for (const char* part : {static_cast<const char*>(program_invocation_short_name), ": ended by ", signal_name, "\n"})
    for (; *part != '\0' && n < sizeof line; ++part) line[n++] = *part;
  ssize_t ignored = ::write(g_restore.err_fd, line, n);
  (void)ignored;
}

// The terminal comes back first, so that the ending line lands on the shell's screen; held work
// files go next. Putting the previous action back gives the signal its former effect, by default
// ending the process, so the parent still sees which signal it was.
void OnEndingSignal(int sig) {
  if (g_screen_active) RestoreModes();
  g_screen_active = 0;
  RemoveHeldWorkFiles();
  for (size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (kEndingSignals[i].number != sig) continue;
    WriteEndingLine(kEndingSignals[i].name);
    ::sigaction(sig, &g_previous[i], nullptr);
  }
  ::raise(sig);  // delivered with the previous action once the handler returns
}

bool g_stop_handled = false;
// A write past the file-size limit fails with EFBIG, as on a full disk,
// instead of ending the program.
struct sigaction g_previous_file_size {};
bool g_file_size_ignored = false;

void InstallSignalHandlers() {
  struct sigaction stop {};
  ::sigaction(SIGTSTP, nullptr, &stop);
  g_stop_handled = stop.sa_handler == SIG_DFL;  // not where job control is off
  if (g_stop_handled) InstallStopHandler();
  for (size_t i = 0; i < kEndingSignals.size(); ++i) {
    struct sigaction current {};
    ::sigaction(kEndingSignals[i].number, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;  // e.g. SIGHUP under nohup
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    // Marks only what was replaced, so RemoveSignalHandlers() leaves ignored signals as they were.
    g_installed[i] = ::sigaction(kEndingSignals[i].number, &action, &g_previous[i]) == 0;
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  g_file_size_ignored = ::sigaction(SIGXFSZ, &ignore, &g_previous_file_size) == 0;
}

void RemoveSignalHandlers() {
  for (size_t i = 0; i < kEndingSignals.size(); ++i)
    if (g_installed[i]) ::sigaction(kEndingSignals[i].number, &g_previous[i], nullptr);
  g_installed = {};
  if (g_file_size_ignored) ::sigaction(SIGXFSZ, &g_previous_file_size, nullptr);
  g_file_size_ignored = false;
  if (g_stop_handled) ::signal(SIGTSTP, SIG_DFL);
  g_stop_handled = false;
}

// Strings the sequences together in the order given. tigetstr() knows the terminal only after
// newterm(), so this cannot run earlier in open().
void CollectCapabilities(Bytes& bytes, std::initializer_list<const char*> caps) {
  bytes.length = 0;
  for (const char* cap : caps) {
    const char* value = ::tigetstr(cap);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) continue;
    size_t n = std::strlen(value);
    // A sequence goes in whole or not at all: half of one would print as stray characters.
    if (bytes.length + n > sizeof bytes.data) break;
    std::memcpy(bytes.data + bytes.length, value, n);
    bytes.length += n;
  }
}

// What the signal handlers write to leave and re-enter screen mode.
void CollectModeBytes() {
  CollectCapabilities(g_restore.leave, {"sgr0", "cnorm", "rmcup"});
  CollectCapabilities(g_restore.enter, {"smcup"});
}

TerminalConsole* g_open_console = nullptr;

// Covers exit() called while a console is still open, when its destructor may not run.
void RestoreAtExit() {
  if (g_open_console != nullptr) g_open_console->restoreTerminal();
}

}  // namespace

// ---- the console ---------------------------------------------------------

struct TerminalConsole::Screen {
  SCREEN* screen = nullptr;
  FILE* in = nullptr;
  FILE* out = nullptr;
  ColourCaps caps;
  bool utf8 = false;
  bool in_curses = true;
  int out_fd = 1;
  int err_fd = 2;

  ~Screen() {
    if (screen != nullptr) {
      if (in_curses) ::endwin();  // a second one would leave screen mode again, over what came after
      ::delscreen(screen);
    }
    if (in != nullptr) std::fclose(in);
    if (out != nullptr) std::fclose(out);
  }
};

namespace {

// The stream owns a duplicate of fd, so fclose() leaves the caller's descriptor open. Returns null
// on failure, with the duplicate closed.
FILE* OpenStream(int fd, const char* mode) {
  int copy = ::dup(fd);
  if (copy < 0) return nullptr;
  FILE* stream = ::fdopen(copy, mode);
  if (stream == nullptr) ::close(copy);
  return stream;
}

void SetUpColours(ColourCaps& caps) {
  if (!::has_colors() || ::start_color() == ERR) {
    caps.colours = 0;
    return;
  }
  ::assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  // Sixteen colours need pairs up to 256, so COLOR_PAIRS must be at least 257; a terminal with
  // fewer is used as one of 8.
  caps.colours = COLORS >= 16 && COLOR_PAIRS > 256 ? 16 : 8;
  for (int bg = 0; bg < caps.colours; ++bg)
    for (int fg = 0; fg < caps.colours; ++fg) {
      int pair = PairOf(fg, bg, caps.colours);
      // Pair 0 cannot be set this way; assume_default_colors() has made it white on black, which
      // is what PairOf(7, 0, 8) expects.
      if (pair > 0) ::init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
    }
}

// Whether the terminal description can move the cursor to a row and column,
// as every screen needs ("dumb" cannot).
bool CanPlaceCursor() {
  const char* cup = ::tigetstr("cup");
  return cup != nullptr && cup != reinterpret_cast<const char*>(-1);
}

// The key strings of the terminal description join the extra sequences.
void AddDescribedKeys(KeyParser& parser) {
  for (const KeyCapability& cap : KeyCapabilities()) {
    const char* value = ::tigetstr(cap.name);
    if (value != nullptr && value != reinterpret_cast<const char*>(-1)) parser.addSequence(value, cap.key);
  }
}

}  // namespace

Status TerminalConsole::open(const Options& options, std::unique_ptr<TerminalConsole>& console) {
  if (g_open_console != nullptr) return Status::Error("the terminal is already open");
  // Must precede nl_langinfo() and newterm(): before it the C locale applies, and a UTF-8 terminal
  // would go unnoticed.
  std::setlocale(LC_CTYPE, "");
  auto screen = std::make_unique<Screen>();
  screen->utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
  screen->in = OpenStream(options.in_fd, "r");
  screen->out = OpenStream(options.out_fd, "w");
  if (screen->in == nullptr || screen->out == nullptr) return Status::FromErrno("cannot open", "the terminal", errno);

  g_restore.in_fd = options.in_fd;
  g_restore.out_fd = options.out_fd;
  g_restore.err_fd = options.err_fd;
  // Read before newterm(), cbreak() and the rest change the modes; have_modes false keeps the
  // handlers from setting an empty termios.
  g_restore.have_modes = ::tcgetattr(options.in_fd, &g_restore.shell_modes) == 0;
  g_restore.leave.length = g_restore.enter.length = 0;
  InstallSignalHandlers();  // before the screen library, which then keeps its hands off them
  screen->screen = ::newterm(options.term.c_str(), screen->out, screen->in);
  if (screen->screen == nullptr) {
    RemoveSignalHandlers();
    return Status::Error("unknown terminal type \"" + options.term +
                         "\" (TERM): this machine has no description of it");
  }
  if (!CanPlaceCursor()) {  // the screen's destructor gives the terminal back
    RemoveSignalHandlers();
    return Status::Error("the terminal type \"" + options.term +
                         "\" (TERM) cannot place the cursor, which the screens need: "
                         "start the program in a full-screen terminal (such as xterm-256color, tmux-256color or linux)");
  }
  CollectModeBytes();

  if (options.set_esc_delay) ::set_escdelay(25);
  ::cbreak();
  ::noecho();
  ::nonl();
  ::intrflush(stdscr, FALSE);
  // keypad() stays off: escape sequences are read by the KeyParser.
  SetUpColours(screen->caps);
  const char* term = ::termname();
  screen->caps.blink_background = term != nullptr && std::strcmp(term, "linux") == 0;
  // Taken after all mode changes, so that OnStop() can put back exactly these when the process
  // continues.
  if (g_restore.have_modes) ::tcgetattr(options.in_fd, &g_restore.screen_modes);
  g_screen_active = 1;

  screen->out_fd = options.out_fd;
  screen->err_fd = options.err_fd;
  console.reset(new TerminalConsole(std::move(screen)));
  g_open_console = console.get();
  // A static initialiser runs once, so opening a console again does not register the hook twice.
  static bool exit_hook = (std::atexit(RestoreAtExit), true);
  (void)exit_hook;
  return Status::Ok();
}

TerminalConsole::TerminalConsole(std::unique_ptr<Screen> screen) : screen_(std::move(screen)) {
  ::werase(stdscr);
  AddDescribedKeys(parser_);
}

// The order matters: restoreTerminal() ends curses and writes the exit texts, and Screen then
// skips its own endwin(). The handlers go only after the terminal is back, and clearing
// g_open_console last allows another open().
TerminalConsole::~TerminalConsole() {
  restoreTerminal();
  g_screen_active = 0;
  screen_.reset();
  RemoveSignalHandlers();
  g_open_console = nullptr;
}

// May be called again: endwin() is then skipped and the texts are already cleared. A later flush()
// re-enters screen mode. The texts come after endwin(), or they would land on the program's
// screen.
void TerminalConsole::restoreTerminal() {
  if (screen_->in_curses) {
    ::endwin();
    screen_->in_curses = false;
    g_screen_active = 0;
  }
  writeExitTexts();
}

namespace {
void WriteLine(int fd, const std::string& text) {
  const std::string line = text + "\n";
  ssize_t ignored = ::write(fd, line.data(), line.size());
  (void)ignored;
}
}  // namespace

void TerminalConsole::writeExitTexts() {
  for (const std::string& message : cut_messages_) WriteLine(screen_->err_fd, message);
  cut_messages_.clear();
  if (!exit_note_.empty()) WriteLine(screen_->err_fd, exit_note_);
  exit_note_.clear();
}

void TerminalConsole::bell() { ::beep(); }

// Picks the character by what the terminal can show: Unicode in a UTF-8 locale, else the
// line-drawing set, else plain ASCII. Row and col count from 1, curses from 0.
void TerminalConsole::drawCell(int row, int col, uint8_t ch, uint8_t attr) {
  const CellStyle style = StyleOf(attr, screen_->caps);
  attr_t attrs = A_NORMAL;
  if (style.bold) attrs |= A_BOLD;
  if (style.blink) attrs |= A_BLINK;
  if (style.reverse) attrs |= A_REVERSE;
  wchar_t text[2] = {L' ', L'\0'};
  if (screen_->utf8) {
    text[0] = static_cast<wchar_t>(Cp437ToUnicode(ch));
  } else if (char letter = Cp437ToAcsLetter(ch)) {
    // Only the character bits are kept; the line-drawing set is chosen by A_ALTCHARSET, which
    // setcchar() takes separately.
    text[0] = static_cast<wchar_t>(NCURSES_ACS(letter) & A_CHARTEXT);
    attrs |= A_ALTCHARSET;
  } else {
    text[0] = static_cast<wchar_t>(Cp437ToAscii(ch));
  }
  short pair = screen_->caps.colours == 0 ? 0 : static_cast<short>(PairOf(style.fg, style.bg, screen_->caps.colours));
  cchar_t cell;
  ::setcchar(&cell, text, attrs, pair, nullptr);
  ::mvwadd_wch(stdscr, row - 1, col - 1, &cell);
}

void TerminalConsole::placeCursor() {
  const int visible = CursorShapeVisible(cursor_start_, cursor_end_) ? 1 : 0;
  // Sent only on a change. If the terminal refuses, shown_cursor_ keeps its value and the next
  // call tries again.
  if (visible != shown_cursor_ && ::curs_set(visible) != ERR) shown_cursor_ = visible;
  ::wmove(stdscr, std::clamp(cursor_row_, 1, kScreenRows) - 1, std::clamp(cursor_col_, 1, kScreenCols) - 1);
}

bool TerminalConsole::showSizeMessage() {
  std::vector<std::string> message = SizeMessage(COLS, LINES);
  if (message.empty()) {
    if (!size_message_.empty()) {  // big enough again: everything anew
      size_message_.clear();
      ::werase(stdscr);
      // The message overwrote the cells, so what the shadow remembers as sent is no longer there.
      shadow_.invalidate();
    }
    return false;
  }
  if (message != size_message_) {
    size_message_ = message;
    ::werase(stdscr);
    for (int row = 0; row < LINES && row < static_cast<int>(message.size()); ++row)
      ::mvwaddnstr(stdscr, row, 0, message[static_cast<size_t>(row)].c_str(), COLS);
    ::wnoutrefresh(stdscr);
    ::doupdate();
  }
  askToGrow();
  return true;
}

// Once: a terminal that honours the request sends a resize, and the screen
// replaces the message.
void TerminalConsole::askToGrow() {
  if (asked_to_grow_) return;
  asked_to_grow_ = true;
  const std::string request = GrowRequest(COLS, LINES);
  ssize_t ignored = ::write(screen_->out_fd, request.data(), request.size());
  (void)ignored;
}

void TerminalConsole::leaveAtSizeMessage() {
  gone_ = true;
  exit_note_ = SizeExitNote(COLS, LINES);
}

void TerminalConsole::flush() {
  if (!screen_->in_curses) {  // taken back after restoreTerminal
    // The next doupdate() returns to screen mode by itself. The whole screen is repainted, as the
    // shell or another program may have written over it.
    screen_->in_curses = true;
    g_screen_active = 1;
    ::clearok(curscr, TRUE);
  }
  if (g_redraw) {  // continued after a stop
    g_redraw = 0;
    ::curs_set(1);  // the terminal shows it after the stop
    shown_cursor_ = 1;
    ::clearok(curscr, TRUE);
  }
  if (showSizeMessage()) return;
  shadow_.send(video_, [this](int row, int col, uint8_t ch, uint8_t attr) { drawCell(row, col, ch, attr); });
  placeCursor();
  ::wnoutrefresh(stdscr);
  ::doupdate();
}

// Queues an extended key as two codes, 0 and then its own, the way DOS delivers it, so one key can
// take two readKey() calls. pending_ and pending_arrivals_ must grow together, because
// nextPending() pops both.
void TerminalConsole::takeKey(std::optional<DosKey> key) {
  if (!key) return;
  if (!size_message_.empty()) {  // nothing to see: only Esc, which leaves
    if (*key == Plain(kCharEsc)) leaveAtSizeMessage();
    return;
  }
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const int64_t arrival = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  if (key->extended) {
    pending_.push_back(0);
    pending_arrivals_.push_back(arrival);
  }
  pending_.push_back(key->code);
  pending_arrivals_.push_back(arrival);
}

// Returns true for anything that arrived, also a signal or a resize that brings no key, so callers
// must check pending_ themselves.
bool TerminalConsole::takeInput(int wait_ms) {
  ::wtimeout(stdscr, wait_ms);
  wint_t ch = 0;
  // A stale EINTR would make an ordinary time-out look like a signal.
  errno = 0;
  const int rc = ::wget_wch(stdscr, &ch);
  if (rc == ERR) {
    if (errno == EINTR) return true;  // a signal: no time out
    if (wait_ms < 0) gone_ = true;    // end of input or an I/O error: the terminal hung up
    return false;
  }
  if (rc != KEY_CODE_YES) {
    takeKey(parser_.take(static_cast<char32_t>(ch)));
  } else if (ch == KEY_RESIZE) {  // the only function key without keypad()
    ::werase(stdscr);
    ::clearok(curscr, TRUE);
    shadow_.invalidate();
    // Lets showSizeMessage() draw the message afresh for the new size or, if it now fits, the
    // screen.
    size_message_.clear();
  }
  return true;
}

// Finishes a begun escape sequence before returning. A lone Esc starts like an arrow key; only
// when the escape delay passes with nothing more does timeOut() settle what was typed.
void TerminalConsole::readInput(int wait_ms) {
  if (!takeInput(wait_ms)) return;
  while (parser_.midSequence() && !gone_)
    if (!takeInput(::get_escdelay())) takeKey(parser_.timeOut());
}

int TerminalConsole::nextPending() {
  int key = pending_.front();
  pending_.pop_front();
  noteKeyArrival(pending_arrivals_.front());
  pending_arrivals_.pop_front();
  return key;
}

int TerminalConsole::readKey() {
  // Loops because input may bring no key, such as a resize; each round flushes first, so the new
  // size is drawn before the wait. Queued codes are used up before gone_ is looked at, so keys
  // typed before a hang-up still count.
  while (pending_.empty()) {
    if (gone_) return kKeyboardGone;
    flush();
    readInput(-1);
  }
  return nextPending();
}

bool TerminalConsole::keyWaiting() { return keyWithin(0); }

void TerminalConsole::present() {
  if (!gone_) flush();
}

// Waits for one round of input only, so a resize or signal can end it with false before wait_ms is
// over. With 0 it just looks, which is how keyWaiting() uses it.
bool TerminalConsole::keyWithin(int wait_ms) {
  if (!pending_.empty()) return true;
  if (gone_) return false;
  flush();
  readInput(wait_ms);
  return !pending_.empty();
}

// The duplicate that open() made of in_fd, valid as long as the console.
int TerminalConsole::keyDescriptor() const { return ::fileno(screen_->in); }

Status OpenConsole(const Environment& env, std::unique_ptr<Console>& console) {
  std::string term = env.getOr("TERM", "");
  if (term.empty()) return Status::Error("TERM is not set: the terminal type is unknown");
  if (!::isatty(0) || !::isatty(1)) return Status::Error("no terminal: standard input and output must be a terminal");
  TerminalConsole::Options options;
  options.term = term;
  options.set_esc_delay = !env.get("ESCDELAY").has_value();
  std::unique_ptr<TerminalConsole> terminal;
  Status status = TerminalConsole::open(options, terminal);
  // On failure console keeps what it held.
  if (status.ok()) console = std::move(terminal);
  return status;
}

}  // namespace shop::platform
