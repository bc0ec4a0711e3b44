#pragma once
// The display and keyboard of the machine the programs were written for:
// 80 x 25 text-mode video memory (character, attribute per cell), the cursor,
// the bell, the console output driver with its ANSI codes, and a keyboard read
// one character at a time (an extended key as 0 followed by its scan code).
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace shop::platform {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;
inline constexpr int kVideoBytes = kScreenRows * kScreenCols * 2;

// Video memory: cell (row, col), 1-based, at offset (row-1)*160 + (col-1)*2,
// character byte first. Every access outside the 4,000 bytes is dropped
// (writes) or reads as 0, so a text running past column 80 continues on the
// next row and nothing is ever written past the end.
class VideoMemory {
 public:
  uint8_t byte(int offset) const;
  void setByte(int offset, uint8_t value);
  static int offsetOf(int row, int col) { return (row - 1) * kScreenCols * 2 + (col - 1) * 2; }
  uint8_t charAt(int row, int col) const { return byte(offsetOf(row, col)); }
  uint8_t attrAt(int row, int col) const { return byte(offsetOf(row, col) + 1); }
  void setChar(int row, int col, uint8_t ch) { setByte(offsetOf(row, col), ch); }
  void setAttr(int row, int col, uint8_t attr) { setByte(offsetOf(row, col) + 1, attr); }
  // Blanks a rectangle (both corners included) with the attribute, as the BIOS
  // scroll/clear service does; the rectangle is clipped to the screen.
  void clear(int top, int left, int bottom, int right, uint8_t attr);
  // The characters of one row, columns 1 to 80.
  std::string rowText(int row) const;
  const std::array<uint8_t, kVideoBytes>& bytes() const { return bytes_; }
  // Counts writes, so a display can tell whether anything changed.
  uint64_t generation() const { return generation_; }

 private:
  std::array<uint8_t, kVideoBytes> bytes_{};
  uint64_t generation_ = 0;
};

// Returned by Console::readKey when the keyboard is gone (terminal hung up,
// end of input): the program must release its locks and end.
inline constexpr int kKeyboardGone = -1;

// Thrown by the screen library when readKey gives kKeyboardGone: the program
// ends (its locks go with the process) instead of waiting on a dead terminal.
struct KeyboardGone : std::runtime_error {
  KeyboardGone() : std::runtime_error("the keyboard is gone (terminal hung up or input ended)") {}
};

// What a process may still allocate: the free memory, or less when the
// address-space limit (nullopt: none) leaves less room above what the process
// already uses. Never below 0.
long MemoryHeadroom(long free_bytes, std::optional<long> address_limit, long address_used);

class Console {
 public:
  virtual ~Console() = default;

  VideoMemory& video() { return video_; }
  const VideoMemory& video() const { return video_; }

  // Cursor position, 1-based; kept in range by the caller.
  virtual void setCursor(int row, int col);
  int cursorRow() const { return cursor_row_; }
  int cursorCol() const { return cursor_col_; }
  // Cursor shape in scan lines; start > end or 14,14 hides it in practice.
  virtual void setCursorShape(int start, int end);
  int cursorStart() const { return cursor_start_; }
  int cursorEnd() const { return cursor_end_; }

  virtual void bell() = 0;

  // Console output at the cursor, as the DOS console driver: characters go to
  // video memory in the console attribute, CR, LF, BS and the bell act, and
  // ESC "[1m" (bold), ESC "[7m" (reverse) and ESC "[m" (normal) set the
  // attribute. The screen scrolls up at the bottom.
  void writeConsole(std::string_view bytes);

  // Blocks until a character arrives; 0 to 255, or kKeyboardGone. An
  // implementation sends what has changed on the screen before it waits.
  virtual int readKey() = 0;
  // True when readKey would return at once.
  virtual bool keyWaiting() = 0;
  // Draws video memory on the screen now, as readKey does before it waits:
  // what a program shows while it works between keys.
  virtual void present() {}
  // Milliseconds on the console's monotonic clock, for paced updates.
  virtual int64_t nowMs();
  // Reads and drops the keys typed so far (keys a report's run never read).
  void discardTypedKeys();
  // Waits up to wait_ms for a key without taking it: true when one is there.
  virtual bool keyWithin(int wait_ms) = 0;

  // How many keys readKey has given, and the arrival time of each of the
  // last kKeyTimesKept: milliseconds on a monotonic clock, back 0 the last
  // key. nullopt beyond them, or for a console that does not time its keys.
  uint64_t keysRead() const { return keys_read_; }
  std::optional<int64_t> keyTime(size_t back) const;
  static constexpr size_t kKeyTimesKept = 16;

  // The descriptor that turns readable when a key may be coming, for a wait
  // on another device too; -1 when keys come only as keyWaiting() says.
  virtual int keyDescriptor() const { return -1; }

  // Bytes of memory the process may still use, for the menu's "!" key.
  virtual long availableMemory();

  // Hands the terminal back in its shell state (before the process is
  // replaced by another program); the next screen update takes it again.
  virtual void restoreTerminal() {}

  // The message as it fits in width columns. A longer one keeps its start and
  // its end with "..." between, and its full text is kept for the shell.
  std::string fitMessage(const std::string& text, size_t width);
  // The full texts of the messages cut, oldest first. The terminal writes
  // them to its error output once it is restored, and forgets them.
  const std::vector<std::string>& cutMessages() const { return cut_messages_; }

 protected:
  VideoMemory video_;
  std::vector<std::string> cut_messages_;
  int cursor_row_ = 1, cursor_col_ = 1;
  int cursor_start_ = 12, cursor_end_ = 13;
  // readKey notes the arrival of each key it gives.
  void noteKeyArrival(int64_t ms);

 private:
  void putConsoleChar(uint8_t ch);
  void applyAnsi(std::string_view params, char command);
  void scrollUp();
  uint8_t console_attr_ = 0x07;
  std::string escape_;  // a pending escape sequence
  std::array<int64_t, kKeyTimesKept> key_times_{};  // a ring, indexed by keys_read_
  uint64_t keys_read_ = 0;
};

// A console for tests: keys come from a script, the screen is inspected.
// Each scripted key arrives at a time on the console's own clock, which a
// read or a wait moves forward; nothing really waits.
class VirtualConsole : public Console {
 public:
  // Milliseconds from key to key of a person typing briskly.
  static constexpr int kTypingGapMs = 150;
  // Queues keys: each byte as typed, gap_ms after the key before it.
  void type(std::string_view keys, int gap_ms = kTypingGapMs);
  // Queues an extended key (0, then the scan code).
  void typeExtended(uint8_t scan);
  // The next key typed comes ms later than it would.
  void pause(int ms) { pause_ms_ += ms; }
  // The program is held up ms (stopped, or in a slow sync) when it next
  // looks for a key after those queued so far: the keys typed meanwhile
  // wait for it and are read at once, as after any stall.
  void holdUp(int ms) { hold_up_ms_ += ms; }
  void bell() override { ++bells_; }
  // Each frame drawn goes to the watch and, once keepFrames() is called, is
  // kept (readKey draws one too; a frame the same as the last is not kept).
  void present() override;
  void keepFrames() { keep_frames_ = true; }
  // Each reading finds the clock moved on by the work time.
  int64_t nowMs() override { return now_ms_ += work_ms_; }
  // How long the work between two readings of the clock takes.
  void setWorkMs(int ms) { work_ms_ = ms; }
  // Called with each frame as it is drawn.
  void onPresent(std::function<void(const VideoMemory&)> watch) { watch_ = std::move(watch); }
  // The 25 rows of every frame drawn, joined with line ends, oldest first.
  const std::vector<std::string>& frames() const { return frames_; }
  // The first frame from `from` on that shows the text; frames().size() for none.
  size_t frameShowing(std::string_view text, size_t from = 0) const;
  int readKey() override;
  bool keyWaiting() override { return !keys_.empty(); }
  bool keyWithin(int wait_ms) override;
  int bells() const { return bells_; }
  size_t pendingKeys() const { return keys_.size(); }
  long availableMemory() override { return available_memory_; }
  void setAvailableMemory(long bytes) { available_memory_ = bytes; }

 private:
  struct ScriptedKey {
    int code;
    int64_t arrival_ms;
    int hold_up_ms;  // the program's hold-up before it looks for this key
  };
  void queue(int code, int gap_ms);
  // Lets the hold-up before the next key pass on the console's clock.
  void passHoldUp();
  void recordFrame();
  std::deque<ScriptedKey> keys_;
  std::vector<std::string> frames_;
  std::function<void(const VideoMemory&)> watch_;
  bool keep_frames_ = false;
  int work_ms_ = 0;
  int64_t now_ms_ = 0;
  int pause_ms_ = 0;
  int hold_up_ms_ = 0;
  int bells_ = 0;
  long available_memory_ = 123456;
};

}  // namespace shop::platform
