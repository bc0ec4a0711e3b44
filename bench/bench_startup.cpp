// A program started and left at once, timed in one run: each of the suite's
// programs and tools asked for --version, and each screen program started
// on a terminal of its own (a pty) in a new shop and left with Esc at its
// first screen, with its peak memory by time(1) (which must be installed).
//
// Every figure is the best time and the highest peak of BENCH_REPEAT runs
// (default 3), after one run untimed.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/pty_run.h"
#include "tests/support/program_alone.h"

namespace {

namespace fs = std::filesystem;
using shop::bench::ProcessFigure;

constexpr const char* kToday = "2026-06-15 10:30";
constexpr double kGoalMb = 5.5;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench_startup: %s\n", what.c_str());
  std::exit(1);
}

// The program asked for --version, its output dropped, through time(1).
ProcessFigure RunVersion(const fs::path& dir, const std::string& program) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) Fail("fork failed");
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(126);
    execl("/usr/bin/time", "time", "-f", "%M", "-o", (dir / "PEAK.KB").c_str(), program.c_str(), "--version",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail(program + " --version failed");
  long peak_kb = 0;
  std::ifstream(dir / "PEAK.KB") >> peak_kb;
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), peak_kb};
}

ProcessFigure BestVersion(const fs::path& dir, const std::string& program) {
  ProcessFigure best{1e9, 0};
  RunVersion(dir, program);
  for (int i = 0; i < shop::bench::PtyRepeats(); ++i) {
    const ProcessFigure f = RunVersion(dir, program);
    best.seconds = std::min(best.seconds, f.seconds);
    best.peak_kb = std::max(best.peak_kb, f.peak_kb);
  }
  return best;
}

void PrintFigure(const char* program, const char* how, const ProcessFigure& f) {
  const double mb = static_cast<double>(f.peak_kb) / 1024.0;
  std::printf("%-9s %-22s %6.3f s  peak %5.1f MB%s\n", program, how, f.seconds, mb, mb > kGoalMb ? "  over" : "");
}

struct ScreenProgram {
  const char* name;
  const char* first_screen;  // a text of the screen Esc leaves
};

}  // namespace

int main(int, char** argv) {
  const std::string bin = fs::absolute(argv[0]).parent_path().string();
  char pattern[] = "/tmp/bench_startup_XXXXXX";
  if (!mkdtemp(pattern)) Fail("cannot make a temporary directory");
  const fs::path dir = pattern, shop = dir / "shop";
  const std::string make_shop = "'" + bin + "/shopdata' new '" + shop.string() + "' > /dev/null";
  if (std::system(make_shop.c_str()) != 0) Fail("failed: " + make_shop);

  for (const char* program : {"physcnt", "agingrpt", "locrpt", "inactrpt", "E$KOR", "shopdata", "indexkit"})
    PrintFigure(program, "--version", BestVersion(dir, bin + "/" + program));
  // Programs with no menu program beside them: leaving ends them.
  const ScreenProgram screens[] = {
      {"physcnt", "Select Option"}, {"agingrpt", "Select Option"}, {"locrpt", "Continue"}, {"inactrpt", "Select Option"}};
  for (const ScreenProgram& s : screens) {
    const std::string alone = shop::testing::ProgramAlone(bin + "/" + s.name);
    PrintFigure(s.name, "started, Esc", shop::bench::BestOnPty(shop, alone, {{s.first_screen, "\x1b"}}, kToday));
  }
  std::printf("goal: every peak <= %.1f MB\n", kGoalMb);
  fs::remove_all(dir);
  return 0;
}
