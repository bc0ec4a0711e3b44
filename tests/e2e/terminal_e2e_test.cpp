// The real terminal console under tmux, driven through tools/keyview.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/case_name.h"
#include "tests/e2e/tmux_session.h"

namespace shop::e2e {
namespace {

// The quotes matter because TmuxSession puts this text after "exec env ..." in a shell command
// line. keyview then is the pane's own process, with no shell left to tell its exit status; tests
// that need the status use KeyviewThenShell.
std::string Keyview() { return ShellQuote(BinDir() + "/keyview"); }

// keyview, then a line telling that it has ended, and a shell kept open to
// show the terminal after it (the shell outlives a Ctrl+C).
std::string KeyviewThenShell() {
  // The trap runs the empty command ":" instead of ignoring INT. A caught signal goes back to its
  // default in a started program, whereas an ignored one would stay ignored in keyview too. The
  // outer quoting leaves $? for the inner sh to expand, after keyview has ended.
  return "sh -c " + ShellQuote("trap : INT; " + BinDir() + "/keyview; echo \"keyview ended $?\"; sleep 60");
}

// Base of all the fixtures here. Its helpers take the session as an argument, so each test picks
// its own command and options and the session ends with the test body.
class TerminalE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no session is tried without tmux.
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
  // Starts keyview and waits for its screen.
  void startKeyview(TmuxSession& session) {
    ASSERT_TRUE(session.started());
    // The default timeout of waitFor bounds this wait. A failed assertion returns from this helper
    // only, not from the test that called it.
    ASSERT_TRUE(session.waitFor("TERM ")) << session.lastCapture();
  }
  // The pid keyview shows on its bottom row.
  static pid_t shownPid(TmuxSession& session) {
    // Takes a fresh capture and reads the number after the first "pid "; stol stops at the first
    // character that is not a digit. The result is 0 when the text is not there, and callers must
    // refuse that before they signal it.
    std::string text = session.capture();
    size_t at = text.find("pid ");
    return at == std::string::npos ? 0 : static_cast<pid_t>(std::stol(text.substr(at + 4)));
  }
  static bool waitGone(pid_t pid) {
    // 500 tries with 20 ms between them give the process about 10 seconds to end.
    for (int i = 0; i < 500; ++i) {
      if (ProcessGone(pid)) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
};

struct KeyCase {
  const char* tmux_key;
  // The text as keyview prints it: "0 72" is the pair for an extended key, "13" the single code of
  // a plain one.
  const char* codes;
};

// tmux key names and the DOS codes keyview must show for them.
const KeyCase kKeys[] = {
    {"Up", "0 72"},     {"Down", "0 80"},   {"Left", "0 75"}, {"Right", "0 77"},
    {"Home", "0 71"},   {"End", "0 79"},    {"PPage", "0 73"}, {"NPage", "0 81"},
    {"IC", "0 82"},     {"DC", "0 83"},     {"F1", "0 59"},   {"F5", "0 63"},
    {"F10", "0 68"},    {"Enter", "13"},    {"BSpace", "8"},  {"Tab", "9"},
    {"Escape", "27"},   {"a", "97"},        {"C-h", "8"},     {"F4", "0 62"},
};

class KeysByTerminal : public TerminalE2e, public ::testing::WithParamInterface<const char*> {};

// One keyview receives the whole table, so its running count must agree as well as the codes: a
// key lost or seen twice shifts the numbers of all that follow.
TEST_P(KeysByTerminal, ArriveAsDosCodes) {
  TmuxSession::Options options;
  options.term = GetParam();
  TmuxSession session(Keyview(), options);
  startKeyview(session);
  int count = 0;
  for (const KeyCase& key : kKeys) {
    // Each key is waited for before the next is sent. Escape comes just before "a", and an escape
    // byte with a letter close behind it can be read as Alt and that letter.
    session.sendKeys({key.tmux_key});
    // For Up, the first key, this is "#1 0 72" and a line end. The line end makes the match exact:
    // without it "#15 8", wanted for BSpace, would also be found in "#15 82".
    std::string expected = "#" + std::to_string(++count) + " " + key.codes + "\n";
    EXPECT_TRUE(session.waitFor(expected)) << key.tmux_key << " under " << GetParam() << ", wanted "
                                           << expected << session.lastCapture();
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeysByTerminal,
                         ::testing::Values("xterm-256color", "screen-256color", "tmux-256color", "linux"),
                         test_names::Printed());

TEST_F(TerminalE2e, CodePageCharactersComeOutAsUnicode) {
  TmuxSession session(Keyview());
  startKeyview(session);
  std::string screen = session.capture();
  EXPECT_NE(screen.find("╔══════╗"), std::string::npos) << screen;
  EXPECT_NE(screen.find("║ codes║"), std::string::npos) << screen;
  EXPECT_NE(screen.find("┌─┐ │ └─┘ ░▒▓█ • é"), std::string::npos) << screen;
}

TEST_F(TerminalE2e, AttributesBecomeColours) {
  TmuxSession session(Keyview());
  startKeyview(session);
  // The title bar is 70h: black on light grey.
  std::string screen = session.captureWithAttributes();
  // In the attribute 70h the low digit 0 is the foreground, sent as 30, and the high digit 7 the
  // background, sent as 47. The title must follow the two sequences directly, so a changed order
  // or a sequence between them fails the test.
  EXPECT_NE(screen.find("\033[30m\033[47m keyview:"), std::string::npos) << screen;
}

TEST_F(TerminalE2e, SmallTerminalShowsItsSizeUntilBigEnough) {
  TmuxSession::Options options;
  // Smaller than 80 x 25 both ways, so keyview shows the size message in place of its usual
  // screen; startKeyview, which waits for that screen, is therefore not used.
  options.cols = 70;
  options.rows = 20;
  TmuxSession session(Keyview(), options);
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.waitFor("This terminal is 70 x 20")) << session.lastCapture();
  session.resize(80, 25);
  EXPECT_TRUE(session.waitFor("keyview: the DOS key codes")) << session.lastCapture();
  // Reads the capture that ended the wait above, so the title and the missing message are judged
  // on one and the same screen.
  EXPECT_EQ(session.lastCapture().find("This terminal is"), std::string::npos);
}

TEST_F(TerminalE2e, UnknownTerminalTypeIsNamedAndFails) {
  TmuxSession::Options options;
  options.term = "no-such-terminal";
  TmuxSession session(KeyviewThenShell(), options);
  ASSERT_TRUE(session.started());
  EXPECT_TRUE(session.waitFor("keyview ended 1")) << session.lastCapture();
  EXPECT_NE(session.lastCapture().find("unknown terminal type \"no-such-terminal\" (TERM)"), std::string::npos)
      << session.lastCapture();
}

// Under AddressSanitizer a fatal signal ends in its report (status 1), which
// is then the line keyview leaves.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kSegvStatus = "keyview ended 1";
constexpr const char* kSegvLine = nullptr;
#else
constexpr const char* kSegvStatus = "keyview ended 139";
constexpr const char* kSegvLine = "keyview: ended by SIGSEGV";
#endif

struct EndCase {
  const char* name;
  const char* key;  // a key to send, or nullptr
  int signal;       // else a signal to send
  const char* status;
  const char* line;  // the one line keyview leaves, or nullptr
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of EndCase;
// without it the value would be printed as raw bytes.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

// However keyview ends, the shell gets its terminal back: the screen of
// keyview is gone (the alternate screen is left) and the echo shows; a
// signal that ends it is named in one line.
const EndCase kEnds[] = {
    {"QuitKey", "q", 0, "keyview ended 0", nullptr},
    {"CtrlC", "C-c", 0, "keyview ended 130", "keyview: ended by SIGINT"},
    {"Sigterm", nullptr, SIGTERM, "keyview ended 143", "keyview: ended by SIGTERM"},
    {"Sigsegv", nullptr, SIGSEGV, kSegvStatus, kSegvLine},
    {"Sigusr1", nullptr, SIGUSR1, "keyview ended 138", "keyview: ended by SIGUSR1"},
    {"Sigxcpu", nullptr, SIGXCPU, "keyview ended 152", "keyview: ended by SIGXCPU"},
};

class TerminalRestored : public TerminalE2e, public ::testing::WithParamInterface<EndCase> {};

TEST_P(TerminalRestored, AfterTheProgramEnds) {
  const EndCase& end = GetParam();
  TmuxSession session(KeyviewThenShell());
  startKeyview(session);
  pid_t pid = shownPid(session);
  ASSERT_GT(pid, 0);
  if (end.key != nullptr) session.sendKeys({end.key});
  else ::kill(pid, end.signal);
  EXPECT_TRUE(session.waitFor(end.status)) << session.lastCapture();
  const std::string shown = session.lastCapture();
  EXPECT_EQ(shown.find("keyview: the DOS key codes"), std::string::npos) << shown;
  const size_t line = shown.find("keyview:");
  if (end.line == nullptr) {
    EXPECT_EQ(line, std::string::npos) << shown;
    return;
  }
  ASSERT_NE(line, std::string::npos) << shown;
  EXPECT_EQ(shown.substr(line, shown.find('\n', line) - line), end.line) << shown;
  EXPECT_EQ(shown.find("keyview:", line + 1), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(Ends, TerminalRestored, ::testing::ValuesIn(kEnds), test_names::Printed());

TEST_F(TerminalE2e, EscapeTwiceEnds) {
  TmuxSession session(KeyviewThenShell());
  startKeyview(session);
  session.sendKeys({"Escape"});
  // The first Escape must be shown as an ordinary key before the second is sent, so that the two
  // arrive as separate key presses.
  ASSERT_TRUE(session.waitFor("#1 27\n"));
  session.sendKeys({"Escape"});
  EXPECT_TRUE(session.waitFor("keyview ended 0")) << session.lastCapture();
}

// Ctrl+Z and fg in a shell with job control.
TEST_F(TerminalE2e, SuspendGivesTheTerminalBackAndContinueRedraws) {
  TmuxSession::Options options;
  // A fixed prompt to wait for; --norc and --noprofile keep startup files from replacing it. The
  // -i turns on job control, which Ctrl+Z and fg need.
  options.env = {{"PS1", "$ "}};
  TmuxSession session("bash --norc --noprofile -i", options);
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.waitFor("$"));
  session.sendText(BinDir() + "/keyview");
  session.sendKeys({"Enter"});
  startKeyview(session);
  session.sendKeys({"C-z"});
  // The word comes from bash's job notice, so the shell has the terminal again when the next check
  // looks for leftovers of keyview's screen.
  EXPECT_TRUE(session.waitFor("Stopped")) << session.lastCapture();
  EXPECT_EQ(session.lastCapture().find("keyview:"), std::string::npos) << session.lastCapture();
  session.sendText("fg");
  session.sendKeys({"Enter"});
  EXPECT_TRUE(session.waitFor("keyview: the DOS key codes")) << session.lastCapture();
  session.sendKeys({"Up"});
  // Number 1 shows that neither Ctrl+Z nor the typed fg was counted as a key, and that keys are
  // decoded again after the stop.
  EXPECT_TRUE(session.waitFor("#1 0 72\n")) << session.lastCapture();
}

struct HangupCase {
  const char* name;
  bool kill_session;  // else kill -HUP of the program
};
void PrintTo(const HangupCase& c, std::ostream* os) { *os << c.name; }

class HangUp : public TerminalE2e, public ::testing::WithParamInterface<HangupCase> {};

TEST_P(HangUp, LeavesNoProcessBehind) {
  TmuxSession session(Keyview());
  startKeyview(session);
  // Read while keyview is still on the screen; once the session is killed there is no pane to read
  // it from.
  pid_t pid = shownPid(session);
  ASSERT_GT(pid, 0);
  if (GetParam().kill_session) session.kill();
  else ::kill(pid, SIGHUP);
  // A zombie counts as ended, so the result does not hang on how soon the parent reaps it.
  EXPECT_TRUE(waitGone(pid)) << "keyview " << pid << " still runs";
}

INSTANTIATE_TEST_SUITE_P(Ways, HangUp,
                         ::testing::Values(HangupCase{"KillSession", true}, HangupCase{"KillHup", false}),
                         test_names::Printed());

}  // namespace
}  // namespace shop::e2e
