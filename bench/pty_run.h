#pragma once
// A built program run as a process on a terminal of its own (a pty of
// 80 x 25), its keys typed when its screen asks for them, timed, with its
// peak memory by time(1) (which must be installed). For the benchmarks.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace shop::bench {

namespace fs = std::filesystem;

struct ProcessFigure {
  double seconds = 0;
  long peak_kb = 0;
};

// Each prompt's text, when it appears in the program's output, gets its keys.
using PtyScript = std::vector<std::pair<std::string, std::string>>;

[[noreturn]] inline void PtyFail(const std::string& what) {
  std::fprintf(stderr, "pty run: %s\n", what.c_str());
  std::exit(1);
}

inline int PtyRepeats() {
  const char* env = std::getenv("BENCH_REPEAT");
  return env ? std::max(1, std::atoi(env)) : 3;
}

// The program in dir with the script's keys (today is the clock's
// "YYYY-MM-DD HH:MM"); waits for its end.
inline ProcessFigure RunOnPty(const fs::path& dir, const std::string& program, const PtyScript& script,
                              const char* today) {
  using Clock = std::chrono::steady_clock;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const auto start = Clock::now();
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) PtyFail("forkpty failed");
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("SHOP_CLOCK", today, 1);
    setenv("SHOP_PRINTER", (dir / "PRINTER.OUT").c_str(), 1);
    setenv("PATH", "/usr/bin:/bin", 1);  // no E$KOR: leaving ends the program
    // Through time(1): a fresh process of its own, so its peak memory is the
    // program's alone (this child began as a copy of the bench).
    execl("/usr/bin/time", "time", "-f", "%M", "-o", (dir / "PEAK.KB").c_str(), program.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string output;
  size_t step = 0, searched = 0;
  char buffer[65536];
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 10000) <= 0) PtyFail(program + " stopped answering");
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, static_cast<size_t>(got));
    if (step < script.size()) {
      const size_t at = output.find(script[step].first, searched);
      if (at != std::string::npos) {
        searched = at + script[step].first.size();
        if (write(master, script[step].second.data(), script[step].second.size()) < 0) PtyFail("cannot type");
        ++step;
      }
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  if (step != script.size() || !WIFEXITED(status)) {
    std::ofstream(dir / "PTY.OUT", std::ios::binary) << output;
    PtyFail(program + " did not run its script (its output in " + (dir / "PTY.OUT").string() + ")");
  }
  long peak_kb = 0;
  std::ifstream(dir / "PEAK.KB") >> peak_kb;
  return {std::chrono::duration<double>(Clock::now() - start).count(), peak_kb};
}

// The best time and the highest peak of BENCH_REPEAT runs, after one untimed.
inline ProcessFigure BestOnPty(const fs::path& dir, const std::string& program, const PtyScript& script,
                               const char* today) {
  ProcessFigure best{1e9, 0};
  RunOnPty(dir, program, script, today);
  for (int i = 0; i < PtyRepeats(); ++i) {
    const ProcessFigure f = RunOnPty(dir, program, script, today);
    best.seconds = std::min(best.seconds, f.seconds);
    best.peak_kb = std::max(best.peak_kb, f.peak_kb);
  }
  return best;
}

}  // namespace shop::bench
