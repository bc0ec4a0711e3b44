/*
 * Drives a program in a detached tmux session by building shell command lines and running them
 * through RunShell. The constructor makes a private socket directory and starts a server there;
 * later calls go through tmux(), which names the same socket and so reaches that server only. Each
 * capture replaces last_, which row() and lastCapture() read, so a capture or a wait has to come
 * before them. The destructor stops the server and then removes the directory.
 */
#include "tests/e2e/tmux_session.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/shell_run.h"

namespace shop::e2e {
namespace {

constexpr auto kPollInterval = 20ms;

// Runs a shell command; its standard output, or nullopt when it failed.
std::optional<std::string> Run(const std::string& command) {
  testing::ShellResult ran = testing::RunShell(command);
  if (ran.exit_code != 0) return std::nullopt;
  return std::move(ran.out);
}

// A new directory of this user's for one server's socket; empty when none
// can be made.
std::string MakeSocketDirectory() {
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array. The
  // directory is made with access for its owner only.
  char pattern[] = "/tmp/shop-e2e-XXXXXX";
  return ::mkdtemp(pattern) != nullptr ? pattern : "";
}

}  // namespace

bool TmuxAvailable() { return Run("tmux -V >/dev/null 2>&1").has_value(); }

std::string BinDir() {
  // A variable that is set but empty counts as not set.
  if (const char* dir = std::getenv("SHOP_BIN_DIR"); dir != nullptr && *dir != '\0') return dir;
#ifdef SHOP_BIN_DIR
  return SHOP_BIN_DIR;
#else
  return "bin";
#endif
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
    // and a new one opened: it's becomes 'it'\''s'. Quoted text can itself be quoted again for a
    // nested shell.
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

bool ProcessGone(pid_t pid) {
  // Signal 0 sends nothing and only tests for the process. An error other than ESRCH, such as a
  // missing permission, means that it still exists.
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // The program name stands in parentheses and may hold spaces or a ")" itself, so the last one is
  // sought; the state letter follows one blank later, as in "7 (a) b) Z 1".
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TmuxSession::TmuxSession(const std::string& command) : TmuxSession(command, Options{}) {}

TmuxSession::TmuxSession(const std::string& command, const Options& options)
    : socket_dir_(MakeSocketDirectory()), socket_(socket_dir_ + "/tmux"), target_("e2e") {
  // started_ stays false, which tells the caller that there is no session.
  if (socket_dir_.empty()) return;
  // With exec the program takes the place of the pane's shell, so panePid() gives its own pid. It
  // covers one simple command only; a list of commands has to come wrapped in sh -c.
  std::string program = "exec env TERM=" + ShellQuote(options.term);
  for (const auto& [name, value] : options.env) program += " " + ShellQuote(name + "=" + value);
  program += " " + command;
  // remain-on-exit is set before the session starts, so a program that ends
  // at once still leaves its pane to read.
  std::string args = options.keep_after_exit ? "start-server \\; set-option -g remain-on-exit on \\; " : "";
  args += "new-session -d -s " + target_ + " -x " + std::to_string(options.cols) + " -y " +
                     std::to_string(options.rows);
  if (!options.working_dir.empty()) args += " -c " + ShellQuote(options.working_dir);
  args += " " + ShellQuote(program);
  // Dropping TMUX lets the tests run from inside a tmux session, and the empty configuration keeps
  // a user's settings out. The program is quoted once more here because two shells read it: this
  // one and the pane's.
  started_ = Run("env -u TMUX tmux -f /dev/null -S " + ShellQuote(socket_) + " " + args + " 2>/dev/null").has_value();
}

// The server leaves its socket behind when it ends.
TmuxSession::~TmuxSession() {
  // Must come before the directory is removed, since the server is reached through the socket in
  // it.
  if (started_) tmux("kill-server");
  if (socket_dir_.empty()) return;
  std::error_code ignored;
  // The overload with an error code reports failure without throwing a filesystem error out of the
  // destructor.
  std::filesystem::remove_all(socket_dir_, ignored);
}

std::string TmuxSession::tmux(const std::string& args) {
  // A failed command gives an empty text, so a session that has ended reads as an empty screen.
  return Run("tmux -S " + ShellQuote(socket_) + " " + args + " 2>/dev/null").value_or("");
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
  for (const std::string& key : keys) tmux("send-keys -t " + target_ + " " + ShellQuote(key));
}

// With -l tmux does not look for key names: "Enter" is typed as five letters.
void TmuxSession::sendText(const std::string& text) { tmux("send-keys -t " + target_ + " -l " + ShellQuote(text)); }

void TmuxSession::resize(int cols, int rows) {
  tmux("resize-window -t " + target_ + " -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

std::string TmuxSession::capture() {
  last_ = tmux("capture-pane -p -t " + target_);
  return last_;
}

std::string TmuxSession::captureWithAttributes() {
  last_ = tmux("capture-pane -p -e -t " + target_);
  return last_;
}

std::string TmuxSession::row(int n) const {
  std::istringstream lines(last_);
  std::string line;
  for (int i = 1; std::getline(lines, line); ++i)
    if (i == n) return line;
  return {};
}

bool TmuxSession::waitFor(const std::string& text, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The screen is read before the clock, so even a zero timeout looks once.
  while (capture().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

bool TmuxSession::waitForNot(const std::string& text, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // A capture that fails is empty and so also counts as the text being gone.
  while (capture().find(text) != std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

std::optional<pid_t> TmuxSession::panePid() {
  std::string out = tmux("display-message -p -t " + target_ + " '#{pane_pid}'");
  try {
    // stol throws on the empty text of a failed command, which becomes nullopt.
    return static_cast<pid_t>(std::stol(out));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void TmuxSession::kill() { tmux("kill-session -t " + target_); }

}  // namespace shop::e2e
