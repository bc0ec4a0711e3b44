#pragma once
// End-to-end harness: a program run in a detached tmux session of a given
// size on a tmux server of its own, keys sent as a person types them, the
// screen read back. Waits poll the captured screen until the expected text
// appears, up to a bound. The server's socket lies in a private directory
// that goes with the session, however its test ended.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace shop::e2e {

using namespace std::chrono_literals;

// True when the tmux command can be run.
bool TmuxAvailable();

// The folder of the built executables: SHOP_BIN_DIR from the environment,
// else the one the tests were built with.
std::string BinDir();

// Quotes a text for the shell.
std::string ShellQuote(const std::string& text);

// True when the process has ended (gone, or a zombie waiting to be reaped).
bool ProcessGone(pid_t pid);

class TmuxSession {
 public:
  struct Options {
    int cols = 80;
    int rows = 25;
    std::string term = "xterm-256color";        // TERM of the program
    std::map<std::string, std::string> env;     // further variables
    std::string working_dir;                    // empty: the current one
    bool keep_after_exit = false;               // the pane stays to show the exit
  };

  // Starts the shell command line in a new session; see started().
  explicit TmuxSession(const std::string& command);
  TmuxSession(const std::string& command, const Options& options);
  ~TmuxSession();  // ends the session and its server, removes the socket
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }
  const std::string& socketPath() const { return socket_; }

  // tmux key names, one key each: "Up", "F1", "Enter", "Escape", "BSpace",
  // "Home", "NPage" (PgDn), "q" ...
  void sendKeys(const std::vector<std::string>& keys);
  // Types the text literally.
  void sendText(const std::string& text);
  // Resizes the window.
  void resize(int cols, int rows);

  // The screen as text, one line per row (trailing blanks dropped).
  std::string capture();
  // The same with the colours and attributes as escape sequences.
  std::string captureWithAttributes();
  // Row n (1-based) of the last capture; empty beyond it.
  std::string row(int n) const;
  const std::string& lastCapture() const { return last_; }

  // Polls the screen until it holds the text; false after the timeout.
  bool waitFor(const std::string& text, std::chrono::milliseconds timeout = 10s);
  // Polls the screen until it no longer holds the text.
  bool waitForNot(const std::string& text, std::chrono::milliseconds timeout = 10s);

  // The process id of the pane's program (its shell when not exec'd).
  std::optional<pid_t> panePid();
  // Ends the session (its programs get SIGHUP).
  void kill();

 private:
  std::string tmux(const std::string& args);
  std::string socket_dir_;
  std::string socket_;
  std::string target_;
  std::string last_;
  bool started_ = false;
};

}  // namespace shop::e2e
