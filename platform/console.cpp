/*
 * Keeps a text screen in a byte array and drives it like a DOS console, with a scripted version
 * for tests. Output bytes pass through an escape-sequence state machine, which either changes the
 * current attribute or places characters at the cursor, wrapping and scrolling as needed. Key
 * reads record arrival times in a ring that callers can look back through. VirtualConsole runs on
 * a simulated clock: queuing stamps keys with arrival times, and reads and waits move the clock
 * forward. The rest works out how much memory remains and shortens long messages.
 */
#include "platform/console.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>

namespace shop::platform {

uint8_t VideoMemory::byte(int offset) const {
  if (offset < 0 || offset >= kVideoBytes) return 0;
  return bytes_[static_cast<size_t>(offset)];
}

void VideoMemory::setByte(int offset, uint8_t value) {
  // A dropped write leaves the generation count alone, so it does not look like a screen change.
  if (offset < 0 || offset >= kVideoBytes) return;
  bytes_[static_cast<size_t>(offset)] = value;
  ++generation_;
}

void VideoMemory::clear(int top, int left, int bottom, int right, uint8_t attr) {
  // Clipping cannot be left to setByte, which checks only the whole memory: column 81 of row 1 has
  // offset 160, the first cell of row 2.
  top = std::max(top, 1);
  left = std::max(left, 1);
  bottom = std::min(bottom, kScreenRows);
  right = std::min(right, kScreenCols);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      setChar(r, c, ' ');
      setAttr(r, c, attr);
    }
}

std::string VideoMemory::rowText(int row) const {
  std::string text;
  for (int c = 1; c <= kScreenCols; ++c) text += static_cast<char>(charAt(row, c));
  return text;
}

void Console::setCursor(int row, int col) {
  cursor_row_ = row;
  cursor_col_ = col;
}

void Console::setCursorShape(int start, int end) {
  cursor_start_ = start;
  cursor_end_ = end;
}

long MemoryHeadroom(long free_bytes, std::optional<long> address_limit, long address_used) {
  long room = std::max(free_bytes, 0L);
  // A process already above its limit gets 0: a limit of 100 with 130 used gives -30, raised to 0.
  if (address_limit) room = std::min(room, std::max(*address_limit - address_used, 0L));
  return room;
}

namespace {

// MemAvailable of /proc/meminfo (free memory plus what the caches give
// back), else the free pages.
long FreeMemoryBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  long kib = 0;
  std::string unit;
  while (meminfo >> name >> kib >> unit)
    if (name == "MemAvailable:") return kib * 1024;
  long pages = ::sysconf(_SC_AVPHYS_PAGES);
  long page = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && page > 0 ? pages * page : 0;
}

// The size of the process's address space (the first field of statm, pages).
long AddressSpaceUsed() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  if (!(statm >> pages)) return 0;
  return pages * ::sysconf(_SC_PAGESIZE);
}

std::optional<long> AddressSpaceLimit() {
  struct rlimit lim;
  if (::getrlimit(RLIMIT_AS, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return std::nullopt;
  // rlim_t is unsigned and can hold more than a long, so the value is capped before the cast.
  return static_cast<long>(std::min<rlim_t>(lim.rlim_cur, static_cast<rlim_t>(std::numeric_limits<long>::max())));
}

}  // namespace

long Console::availableMemory() {
  std::optional<long> limit = AddressSpaceLimit();
  return MemoryHeadroom(FreeMemoryBytes(), limit, limit ? AddressSpaceUsed() : 0);
}

std::string Console::fitMessage(const std::string& text, size_t width) {
  if (text.size() <= width) return text;
  cut_messages_.push_back(text);
  const std::string_view gap = "...";
  if (width <= gap.size()) return text.substr(0, width);
  // For width 20, kept is 17 and head is 8, so 8 characters, the dots and the last 9 make up 20.
  const size_t kept = width - gap.size(), head = kept / 2;  // the end (file name, reason) gets the odd one
  return text.substr(0, head) + std::string(gap) + text.substr(text.size() - (kept - head));
}

void Console::writeConsole(std::string_view bytes) {
  for (char c : bytes) {
    auto ch = static_cast<uint8_t>(c);
    // The pending sequence is a member, so one split over two writeConsole calls is still
    // recognised.
    if (!escape_.empty()) {
      escape_ += static_cast<char>(ch);
      if (escape_.size() == 2 && ch != '[') {  // not a CSI: show it as it came
        std::string pending = escape_;
        escape_.clear();
        for (char p : pending) putConsoleChar(static_cast<uint8_t>(p));
      } else if (escape_.size() > 2 && ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) {
        // Strips ESC, the bracket and the final letter: ESC "[1;7m" has 6 characters, and the 3
        // from position 2 are "1;7".
        applyAnsi(std::string_view(escape_).substr(2, escape_.size() - 3), static_cast<char>(ch));
        escape_.clear();
      } else if (escape_.size() > 16) {
        escape_.clear();  // runaway sequence: drop it
      }
      continue;
    }
    if (ch == 27) {
      escape_.assign(1, static_cast<char>(27));
      continue;
    }
    putConsoleChar(ch);
  }
}

void Console::applyAnsi(std::string_view params, char command) {
  if (command != 'm') return;  // only the attribute codes are understood
  if (params.empty()) {
    console_attr_ = 0x07;
    return;
  }
  size_t start = 0;
  // The <= lets a trailing semicolon yield one last empty parameter, which resets the attribute as
  // 0 does.
  while (start <= params.size()) {
    size_t end = params.find(';', start);
    std::string_view p = params.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Codes apply left to right, each to the result of the one before. Code 7 swaps the two
    // three-bit colours and keeps the bits in 0x88, so 0x0F becomes 0x78.
    if (p.empty() || p == "0") console_attr_ = 0x07;
    else if (p == "1") console_attr_ = static_cast<uint8_t>(console_attr_ | 0x08);
    else if (p == "7") console_attr_ = static_cast<uint8_t>(((console_attr_ & 0x07) << 4) | ((console_attr_ >> 4) & 0x07) | (console_attr_ & 0x88));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

void Console::scrollUp() {
  // Going from top to bottom copies each row up before it is overwritten itself.
  for (int r = 2; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) {
      video_.setChar(r - 1, c, video_.charAt(r, c));
      video_.setAttr(r - 1, c, video_.attrAt(r, c));
    }
  video_.clear(kScreenRows, 1, kScreenRows, kScreenCols, 0x07);
}

void Console::putConsoleChar(uint8_t ch) {
  switch (ch) {
    case 7: bell(); return;
    case 13: cursor_col_ = 1; return;
    case 10:
      if (cursor_row_ >= kScreenRows) scrollUp();
      else ++cursor_row_;
      return;
    case 8:
      if (cursor_col_ > 1) --cursor_col_;
      return;
    default: break;
  }
  // setCursor stores positions unchecked, so they are clamped before use.
  int row = std::clamp(cursor_row_, 1, kScreenRows);
  int col = std::clamp(cursor_col_, 1, kScreenCols);
  video_.setChar(row, col, ch);
  video_.setAttr(row, col, console_attr_);
  // The wrap happens as soon as column 80 is filled: a character at row 25, column 80 scrolls the
  // screen and leaves the cursor at row 25, column 1.
  if (++col > kScreenCols) {
    col = 1;
    if (row >= kScreenRows) scrollUp();
    else ++row;
  }
  cursor_row_ = row;
  cursor_col_ = col;
}

std::optional<int64_t> Console::keyTime(size_t back) const {
  if (back >= std::min<uint64_t>(keys_read_, kKeyTimesKept)) return std::nullopt;
  // After 20 keys, back 0 reads slot 19 % 16 = 3, the slot noteKeyArrival filled last.
  return key_times_[(keys_read_ - 1 - back) % kKeyTimesKept];
}

void Console::noteKeyArrival(int64_t ms) { key_times_[keys_read_++ % kKeyTimesKept] = ms; }

void VirtualConsole::queue(int code, int gap_ms) {
  const int64_t last = keys_.empty() ? now_ms_ : keys_.back().arrival_ms;
  // Gaps count from the previous key, or from now if the clock has passed it: "ab" typed at time 0
  // with a gap of 150 arrives at 150 and 300. Pause and hold-up go to this key alone, hence the
  // resets.
  keys_.push_back({code, std::max(last, now_ms_) + gap_ms + pause_ms_, hold_up_ms_});
  pause_ms_ = 0;
  hold_up_ms_ = 0;
}

void VirtualConsole::passHoldUp() {
  if (keys_.empty() || keys_.front().hold_up_ms == 0) return;
  now_ms_ += keys_.front().hold_up_ms;
  // Cleared so that a keyWithin followed by readKey does not pass the same hold-up twice.
  keys_.front().hold_up_ms = 0;
}

void VirtualConsole::type(std::string_view keys, int gap_ms) {
  for (char c : keys) queue(static_cast<uint8_t>(c), gap_ms);
}

void VirtualConsole::typeExtended(uint8_t scan) {
  queue(0, kTypingGapMs);
  // With no gap, the scan code is already there once the 0 has been read.
  queue(scan, 0);
}

int64_t Console::nowMs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

void Console::discardTypedKeys() {
  while (keyWithin(0)) static_cast<void>(readKey());
}

void VirtualConsole::recordFrame() {
  if (watch_) watch_(video_);
  if (!keep_frames_) return;
  std::string frame;
  for (int row = 1; row <= kScreenRows; ++row) frame += video_.rowText(row) + "\n";
  // Compared with the last kept frame only, so a screen that returns after a different one is kept
  // again.
  if (frames_.empty() || frames_.back() != frame) frames_.push_back(std::move(frame));
}

void VirtualConsole::present() { recordFrame(); }

size_t VirtualConsole::frameShowing(std::string_view text, size_t from) const {
  for (size_t i = from; i < frames_.size(); ++i) {
    if (frames_[i].find(text) != std::string::npos) return i;
  }
  return frames_.size();
}

int VirtualConsole::readKey() {
  recordFrame();
  passHoldUp();
  if (keys_.empty()) return kKeyboardGone;
  const ScriptedKey key = keys_.front();
  keys_.pop_front();
  // A key that arrived during a hold-up is read at the current time; the clock never runs back.
  now_ms_ = std::max(now_ms_, key.arrival_ms);
  noteKeyArrival(now_ms_);
  return key.code;
}

bool VirtualConsole::keyWithin(int wait_ms) {
  passHoldUp();
  // A key in reach leaves the clock alone, while a miss spends the whole wait. With a key due at
  // 150, keyWithin(100) at time 0 fails and moves to 100; the next call succeeds, as 150 <= 200.
  if (!keys_.empty() && keys_.front().arrival_ms <= now_ms_ + wait_ms) return true;
  now_ms_ += wait_ms;
  return false;
}

}  // namespace shop::platform
