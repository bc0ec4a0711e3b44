// What the terminal console costs: the bytes and time of a full redraw of a
// main-menu screen, of a redraw with nothing changed, and the CPU time used
// while a program waits five seconds for a key. Runs on a pseudo-terminal of
// 80 x 25 under TERM=xterm-256color (or the TERM given as the argument).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/program.h"
#include "platform/terminal.h"
#include "ui/screen.h"
#include "ui/video.h"

namespace {

using namespace std::chrono_literals;
using shop::platform::TerminalConsole;

// Written to the terminal after each measured update: the reader counts the
// bytes in front of it.
constexpr char kMarker[] = "\x1d<end of update>\x1d";

// The other side of the pseudo-terminal: counts what the console sends.
class PtyReader {
 public:
  // The thread starts while the object is being built. Members are set up in the order of their
  // declaration, so thread_ has to stay the last one: run() uses all the others.
  explicit PtyReader(int master) : master_(master), thread_([this] { run(); }) {}
  ~PtyReader() { thread_.join(); }  // ends when the terminal side closes
  // Bytes up to the next marker.
  size_t bytesToMarker() {
    std::unique_lock lock(mutex_);
    // The end of the terminal also wakes the waiter, so a missing marker gives 0 instead of an
    // endless wait.
    ready_.wait(lock, [this] { return !counts_.empty() || done_; });
    if (counts_.empty()) return 0;
    size_t n = counts_.front();
    // Counts are handed out oldest first, one for each mark() in main.
    counts_.erase(counts_.begin());
    return n;
  }

 private:
  void run() {
    std::string pending;
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(master_, buffer, sizeof buffer)) > 0) {
      // What follows the last marker stays in pending, so a marker split over two reads is still
      // recognized.
      pending.append(buffer, static_cast<size_t>(n));
      size_t at;
      while ((at = pending.find(kMarker)) != std::string::npos) {
        std::lock_guard lock(mutex_);
        // pending starts right after the previous marker, so the marker's position is the number
        // of bytes sent since then. Three bytes and a marker give 3.
        counts_.push_back(at);
        pending.erase(0, at + sizeof kMarker - 1);
        ready_.notify_all();
      }
    }
    std::lock_guard lock(mutex_);
    done_ = true;
    ready_.notify_all();
  }
  int master_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<size_t> counts_;
  bool done_ = false;
  std::thread thread_;
};

// Draws the sample screen through p's console. main calls it before it starts the clock, so the
// time measured is that of flush alone.
void DrawMainMenu(shop::Program& p) {
  using namespace shop::ui;
  ClearToEnd(p, 1, 1);
  PrintAtColour(p, 1, 1, std::string(80, ' '), kColourBar);
  PrintAtColour(p, 1, 2, "PHYSCNT", kColourBar);
  PrintAtColour(p, 1, 30, " Main Street Cleaners ", kColourBar);
  PrintAtColour(p, 1, 72, "01/15/24", kColourBar);
  DrawBox(p, 4, 24, 6, 56, 0);
  PrintAtColour(p, 5, 30, "Physical Inventory Menu", kColourText);
  // Starts on row 6, where the title box ends, so the two boxes share that line.
  DrawBox(p, 6, 24, 18, 56, 1);
  const char* items[] = {"1. Enter Tickets", "2. Upload Scanner", "3. Discrepancy Report",
                         "4. Missing Tickets Report", "5. Clear Physical File"};
  int16_t row = 8;
  for (const char* item : items) {
    // The five items stand on rows 8, 10, 12, 14 and 16; the first is drawn in the bar colour as
    // the selected one.
    PrintAtColour(p, row, 30, item, row == 8 ? kColourBar : kColourText);
    row += 2;
  }
  PrintAtColour(p, 22, 1, std::string(80, ' '), kColourBar);
  PrintAtColour(p, 22, 20, "Use the arrows and <Enter>, <Esc> to leave", kColourBar);
  PrintAtColour(p, 25, 1, "Select an option", kColourText);
  PrintAtColour(p, 25, 64, "Stn: 1  10:42am", kColourFrame);
  SetCursorShape(p, 14, 14);
}

double Seconds(const struct timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; }

// User and system time together, for the calling thread or the whole process, depending on who.
double CpuSeconds(int who) {
  struct rusage usage {};
  ::getrusage(who, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string term = argc > 1 ? argv[1] : "xterm-256color";
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  // The other side can be opened only after grantpt and unlockpt.
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    std::perror("bench_terminal: pseudo-terminal");
    return 1;
  }
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  // Set before the console is opened on this terminal, so it starts with 25 rows and 80 columns.
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  ::ioctl(slave, TIOCSWINSZ, &size);

  std::unique_ptr<TerminalConsole> console;
  TerminalConsole::Options options;
  options.term = term;
  options.in_fd = slave;
  options.out_fd = slave;
  if (auto status = TerminalConsole::open(options, console); !status.ok()) {
    std::fprintf(stderr, "bench_terminal: %s\n", status.message().c_str());
    return 1;
  }
  // From here on the output is drained. With nobody reading, a write would block once the
  // terminal's buffer is full.
  auto reader = std::make_unique<PtyReader>(master);
  // Writes straight to the descriptor, so it must follow a flush; otherwise the console's bytes
  // would land behind the marker and count for the next update.
  auto mark = [&] { (void)!::write(slave, kMarker, sizeof kMarker - 1); };

  shop::Program p;
  p.os.console = console.get();
  console->flush();
  mark();
  // Discards the count of what the console sent while opening.
  reader->bytesToMarker();

  constexpr int kRounds = 200;
  size_t full_bytes = 0, unchanged_bytes = 0;
  std::chrono::nanoseconds full_time{0}, unchanged_time{0};
  for (int i = 0; i < kRounds; ++i) {
    // Blanks the screen and sends that first, so each round's full redraw starts from the same
    // empty screen. These bytes are not counted.
    console->video().clear(1, 1, 25, 80, 0x00);
    console->flush();
    mark();
    reader->bytesToMarker();

    DrawMainMenu(p);
    auto start = std::chrono::steady_clock::now();
    console->flush();
    full_time += std::chrono::steady_clock::now() - start;
    mark();
    // Waits until the reader has received the whole update, outside the timed part, so the next
    // flush does not compete with output still under way.
    full_bytes += reader->bytesToMarker();

    start = std::chrono::steady_clock::now();
    // Nothing was drawn since the last flush, so this measures the cost of finding no change.
    console->flush();
    unchanged_time += std::chrono::steady_clock::now() - start;
    mark();
    unchanged_bytes += reader->bytesToMarker();
  }
  std::printf("terminal %s, %d rounds\n", term.c_str(), kRounds);
  std::printf("full redraw of the main menu:   %7.0f bytes  %8.1f us\n", double(full_bytes) / kRounds,
              std::chrono::duration<double, std::micro>(full_time).count() / kRounds);
  std::printf("redraw with nothing changed:    %7.0f bytes  %8.1f us\n", double(unchanged_bytes) / kRounds,
              std::chrono::duration<double, std::micro>(unchanged_time).count() / kRounds);

  // A key arrives after five seconds; the console waits for it in readKey.
  std::thread typist([master] {
    std::this_thread::sleep_for(5s);
    (void)!::write(master, "x", 1);
  });
  // Both counters are read before the wait, so only the difference is reported. The process figure
  // also includes the typist and the reader threads.
  double thread_before = CpuSeconds(RUSAGE_THREAD), process_before = CpuSeconds(RUSAGE_SELF);
  auto start = std::chrono::steady_clock::now();
  int key = console->readKey();
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double thread_cpu = CpuSeconds(RUSAGE_THREAD) - thread_before;
  double process_cpu = CpuSeconds(RUSAGE_SELF) - process_before;
  // The typist uses master, so it must be finished before that is closed.
  typist.join();
  std::printf("wait for a key: %.2f s waited, key %d, CPU %.2f ms (waiting thread), %.2f ms (whole process)\n",
              waited, key, thread_cpu * 1e3, process_cpu * 1e3);

  // The order matters: the console goes while its descriptor is still open and the reader still
  // drains it. Then the slave is closed, which ends the reader's loop.
  console.reset();
  ::close(slave);  // the reader sees the end and stops
  // The destructor joins the thread, which would not return while the slave side was still open.
  // master is closed last because the thread reads from it.
  reader.reset();
  ::close(master);
  return 0;
}
