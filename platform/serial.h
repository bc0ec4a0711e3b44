#pragma once
// The serial ports COM1 to COM4, where the bar-code wand is plugged in. A
// port's line is set raw to 1200 baud, 7 data bits, even parity, 2 stop
// bits, no flow control, DTR and RTS off; reading it watches the keyboard
// too, so a key can end a wait for the wand.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/env.h"
#include "platform/status.h"

struct termios;

namespace shop::platform {

inline constexpr int kSerialPorts = 4;

// What ended a wait on the line.
enum class LineEvent {
  kBytes,         // bytes were read
  kKey,           // a key waits on the keyboard; nothing was read
  kGone,  // the keyboard is gone (the terminal hung up)
};

class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // Waits, sleeping, until the line has bytes or the keyboard a key. Bytes
  // come before keys. kBytes: *got (1 to into.size()) bytes were read into
  // into. An error (the line hung up, a read failed) names the device.
  virtual Status read(Console& keyboard, std::span<uint8_t> into, size_t* got, LineEvent* event) = 0;
};

class SerialPorts {
 public:
  virtual ~SerialPorts() = default;
  // Opens port 1 to 4 with the wand's line settings, input received before
  // the open thrown away. An error names the device and what went wrong.
  virtual Status open(int port, std::unique_ptr<SerialLine>* line) = 0;
};

// Reads the line into buffer from *received on until the buffer holds the
// stop byte (nothing after it is taken) or is full: kBytes. kKey when a key
// waits first, kGone when the keyboard is gone; *received counts what came.
Status ReceiveUntil(SerialLine& line, Console& keyboard, std::span<uint8_t> buffer, uint8_t stop, size_t* received,
                    LineEvent* event);

// The host device of port n: SHOP_COMn, default /dev/ttyS0 to /dev/ttyS3.
std::string SerialDevice(const Environment& env, int port);

// Sets the wand's line on an open terminal descriptor and reads the settings
// back; a device that does not keep one is refused with an error naming the
// setting. A pseudo-terminal has no line framing characters: its character
// size and parity are the kernel's, so they are not asked of it.
Status SetWandLine(int fd, const std::string& device);

// The first of the wand's settings that the settings read back lack, by
// name ("7 data bits"); empty when all are kept.
std::string RefusedWandSetting(const termios& back, bool pty);

// A line on an open terminal descriptor, set by SetWandLine; closed with the
// object when owned.
class TerminalLine : public SerialLine {
 public:
  TerminalLine(int fd, std::string device, bool owned);
  ~TerminalLine() override;
  TerminalLine(const TerminalLine&) = delete;
  TerminalLine& operator=(const TerminalLine&) = delete;
  Status read(Console& keyboard, std::span<uint8_t> into, size_t* got, LineEvent* event) override;

 private:
  Status readBytes(std::span<uint8_t> into, size_t* got);
  int fd_;
  std::string device_;
  bool owned_;
};

// The line on a descriptor the caller keeps open (a pseudo-terminal in a
// test), set with SetWandLine.
Status AdoptTerminalLine(int fd, const std::string& device, std::unique_ptr<SerialLine>* line);

// The host's serial devices, named by SHOP_COM1 to SHOP_COM4.
class HostSerialPorts : public SerialPorts {
 public:
  explicit HostSerialPorts(const Environment& env) : env_(env) {}
  Status open(int port, std::unique_ptr<SerialLine>* line) override;

 private:
  const Environment& env_;
};

// Serial ports for tests: every open of a port takes that port's next
// script. A script gives its chunks of bytes one read each, then a key that
// waits; with neither left the keyboard counts as gone (the keys ran out).
class ScriptedSerialPorts : public SerialPorts {
 public:
  struct Script {
    Status open_error;                // not ok: the open fails with it
    std::vector<std::string> chunks;  // what the line gives, read by read
  };
  void add(int port, Script script) { scripts_[port].push_back(std::move(script)); }
  Status open(int port, std::unique_ptr<SerialLine>* line) override;
  std::vector<int> opened;  // the ports asked for, in order

 private:
  std::map<int, std::deque<Script>> scripts_;
};

}  // namespace shop::platform
