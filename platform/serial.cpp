/*
 * Prepares a serial line for the wand and waits on that line and the keyboard together.
 * HostSerialPorts::open() picks and opens the device, SetWandLine() sets it and checks what it
 * kept, and only then does a TerminalLine take the descriptor; AdoptTerminalLine() does the same
 * for a descriptor its caller keeps. ReceiveUntil() collects bytes over repeated reads of a
 * SerialLine until the stop byte, a full buffer, or an event or error that ends the wait. The
 * scripted classes serve prepared chunks through the same interface.
 */
#include "platform/serial.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>

namespace shop::platform {
namespace {

// Unix98 pseudo-terminal slaves, and the old BSD ones.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;
constexpr unsigned kBsdPtySlaveMajor = 3;

// Tells by the major number of the device; a descriptor that is no character device, or cannot be
// examined, counts as no pseudo-terminal.
bool IsPseudoTerminal(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned m = major(st.st_rdev);
  return (m >= kPtySlaveMajorFirst && m <= kPtySlaveMajorLast) || m == kBsdPtySlaveMajor;
}

// A pseudo-terminal is asked for 8 bits without parity, all it has: the C
// library refuses a setting of 7 bits or parity on one.
void SetRawWandMode(termios& t, bool pty) {
  ::cfmakeraw(&t);
  // The size bits are a field, not separate flags: cfmakeraw() leaves CS8 there, and on Linux CS7
  // or-ed onto CS8 is still CS8. They have to be cleared before the next line sets them.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CRTSCTS | HUPCL);
  t.c_cflag |= (pty ? CS8 : CS7 | PARENB) | CSTOPB | CREAD | CLOCAL;
  // Parity is not checked (line errors are not looked at); the eighth bit
  // is dropped as a 7-bit line would.
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  // Has to follow cfmakeraw(), which turns ISTRIP off. With it, 0xC3 is read as 0x43.
  t.c_iflag |= ISTRIP;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, B1200);
  ::cfsetospeed(&t, B1200);
}

// One property of the line that the read-back checks; the name goes into the message when the
// device did not keep it.
struct LineSetting {
  const char* name;
  bool framing;  // about characters on the wire, which a pseudo-terminal has not
  std::function<bool(const termios&)> kept;
};

const std::vector<LineSetting>& LineSettings() {
  // The order matters when several settings were refused: RefusedWandSetting() names the first one
  // in this list.
  static const std::vector<LineSetting> settings = {
      {"1200 baud", false, [](const termios& t) { return ::cfgetispeed(&t) == B1200 && ::cfgetospeed(&t) == B1200; }},
      {"7 data bits", true, [](const termios& t) { return (t.c_cflag & CSIZE) == CS7; }},
      {"even parity", true, [](const termios& t) { return (t.c_cflag & PARENB) && !(t.c_cflag & PARODD); }},
      {"2 stop bits", false, [](const termios& t) { return (t.c_cflag & CSTOPB) != 0; }},
      {"no flow control", false,
       [](const termios& t) { return !(t.c_cflag & CRTSCTS) && !(t.c_iflag & (IXON | IXOFF)); }},
      {"raw input", false,
       [](const termios& t) { return !(t.c_lflag & (ICANON | ECHO | ISIG)) && !(t.c_iflag & (ICRNL | INLCR | IGNCR)); }},
  };
  return settings;
}

// DTR and RTS off. A line without modem lines (a pseudo-terminal) has
// nothing to lower.
Status LowerModemLines(int fd, const std::string& device) {
  int bits = TIOCM_DTR | TIOCM_RTS;
  // TIOCMBIC clears just the bits given and leaves the other modem lines as they are.
  if (::ioctl(fd, TIOCMBIC, &bits) != 0) {
    if (errno == ENOTTY || errno == EINVAL) return Status::Ok();
    return Status::FromErrno("cannot turn DTR and RTS off on", device, errno);
  }
  int now = 0;
  // A device can accept the call and still keep the lines up, so they are read back. When they
  // cannot be read, the accepted call is enough.
  if (::ioctl(fd, TIOCMGET, &now) == 0 && (now & (TIOCM_DTR | TIOCM_RTS)) != 0)
    return Status::Error("serial device " + device + " refused to turn DTR and RTS off");
  return Status::Ok();
}

// The group that may open the device, for the permission message.
std::string DeviceGroup(const std::string& device) {
  struct stat st {};
  if (::stat(device.c_str(), &st) != 0) return "dialout";
  // A group without an entry in the group database is shown by its number.
  const struct group* g = ::getgrgid(st.st_gid);
  return g != nullptr ? g->gr_name : std::to_string(st.st_gid);
}

std::string PortName(int port) { return "COM" + std::to_string(port) + " (SHOP_COM" + std::to_string(port) + ")"; }

Status OpenError(int port, const std::string& device, int err) {
  if (err == EACCES || err == EPERM) {
    const std::string group = DeviceGroup(device);
    return Status::Error(PortName(port) + " " + device + ": permission denied, the user needs the group " + group +
                             (group == "dialout" ? "" : " (usually dialout)"),
                         err);
  }
  return Status::FromErrno("cannot open " + PortName(port), device, err);
}

}  // namespace

std::string SerialDevice(const Environment& env, int port) {
  // COM numbers start at 1 and ttyS numbers at 0, so port 1 falls back to /dev/ttyS0. A variable
  // set to an empty text counts as not set.
  const std::string fallback = "/dev/ttyS" + std::to_string(port - 1);
  const std::string device = env.getOr("SHOP_COM" + std::to_string(port), "");
  return device.empty() ? fallback : device;
}

std::string RefusedWandSetting(const termios& back, bool pty) {
  for (const LineSetting& setting : LineSettings()) {
    // SetRawWandMode() asked a pseudo-terminal for 8 bits without parity, so the 7-bit and parity
    // checks would fail on it.
    if (pty && setting.framing) continue;
    if (!setting.kept(back)) return setting.name;
  }
  return {};
}

Status SetWandLine(int fd, const std::string& device) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return Status::FromErrno("not a serial line:", device, errno);
  const bool pty = IsPseudoTerminal(fd);
  SetRawWandMode(t, pty);
  // EINVAL: the device did not keep everything; the read-back says what.
  const int set_error = ::tcsetattr(fd, TCSANOW, &t) == 0 ? 0 : errno;
  if (set_error != 0 && set_error != EINVAL) return Status::FromErrno("cannot set the line of", device, set_error);
  termios back{};
  // tcsetattr() reports success when it could make any of the changes, so only the read-back shows
  // whether all were kept.
  if (::tcgetattr(fd, &back) != 0) return Status::FromErrno("cannot read back the line of", device, errno);
  if (const std::string refused = RefusedWandSetting(back, pty); !refused.empty())
    return Status::Error(device + " refused " + refused + " (the wand needs 1200 baud 7E2)");
  // Reached with EINVAL when every checked setting was kept after all; the call still counts as
  // failed.
  if (set_error != 0) return Status::FromErrno("cannot set the line of", device, set_error);
  // The flush after this drops input that arrived before the line was fully set up.
  if (Status s = LowerModemLines(fd, device); !s.ok()) return s;
  ::tcflush(fd, TCIFLUSH);
  return Status::Ok();
}

TerminalLine::TerminalLine(int fd, std::string device, bool owned)
    : fd_(fd), device_(std::move(device)), owned_(owned) {}

TerminalLine::~TerminalLine() {
  if (owned_) ::close(fd_);
}

// Ok with *got at 0 means that nothing was there to read; read() then looks at the keyboard and
// may wait again.
Status TerminalLine::readBytes(std::span<uint8_t> into, size_t* got) {
  *got = 0;
  const ssize_t n = ::read(fd_, into.data(), into.size());
  if (n > 0) {
    *got = static_cast<size_t>(n);
    return Status::Ok();
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return Status::Ok();
  // With VMIN at 1, a read of 0 bytes is a hang-up and not an idle line. An empty span would give
  // 0 as well, which is why read() refuses one first.
  if (n == 0 || errno == EIO) return Status::Error("the line of serial device " + device_ + " hung up", EIO);
  return Status::FromErrno("cannot read from serial device", device_, errno);
}

Status TerminalLine::read(Console& keyboard, std::span<uint8_t> into, size_t* got, LineEvent* event) {
  *got = 0;
  if (into.empty()) return Status::Error("no room to read serial device " + device_ + " into");
  const int key_fd = keyboard.keyDescriptor();
  for (;;) {
    // A waiting key makes the poll below return at once instead of blocking, but the line is still
    // looked at first, so bytes go before keys.
    const bool key = keyboard.keyWaiting();  // also brings the screen up to date
    pollfd fds[2] = {{fd_, POLLIN, 0}, {key_fd, POLLIN, 0}};
    const nfds_t count = key_fd >= 0 ? 2 : 1;
    if (::poll(fds, count, key ? 0 : -1) < 0) {
      if (errno == EINTR) continue;
      return Status::FromErrno("cannot wait for serial device", device_, errno);
    }
    // Hang-up and error flags lead to a read too, so that readBytes() turns them into the Status.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      if (Status s = readBytes(into, got); !s.ok() || *got > 0) {
        *event = LineEvent::kBytes;
        return s;
      }
    }
    // Asked again because the poll may have been woken by a key that came during the wait.
    if (key || keyboard.keyWaiting()) {
      *event = LineEvent::kKey;
      return Status::Ok();
    }
    // Comes after the key check, so keys still waiting are handed out before the keyboard is
    // reported gone.
    if (count == 2 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      *event = LineEvent::kGone;
      return Status::Ok();
    }
  }
}

// *received is carried on, not reset: the caller sets it before the first call, and a call after a
// key goes on filling the buffer where the last one stopped.
Status ReceiveUntil(SerialLine& line, Console& keyboard, std::span<uint8_t> buffer, uint8_t stop, size_t* received,
                    LineEvent* event) {
  std::array<uint8_t, 512> chunk{};
  while (*received < buffer.size()) {
    const size_t room = std::min(chunk.size(), buffer.size() - *received);
    size_t got = 0;
    if (Status s = line.read(keyboard, std::span(chunk).first(room), &got, event); !s.ok()) return s;
    // A key or a lost keyboard ends the wait with Ok; the bytes taken so far stay in the buffer
    // and are counted.
    if (*event != LineEvent::kBytes) return Status::Ok();
    const auto end = std::find(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got), stop);
    const bool stopped = end != chunk.begin() + static_cast<std::ptrdiff_t>(got);
    // The stop byte is kept and what follows it in the chunk is dropped: with stop 0x0D, the chunk
    // "AB", 0x0D, "C" gives end at index 2 and taken 3.
    const auto taken = static_cast<size_t>(end - chunk.begin()) + (stopped ? 1 : 0);
    std::copy_n(chunk.begin(), taken, buffer.begin() + static_cast<std::ptrdiff_t>(*received));
    *received += taken;
    // A full buffer ends the loop with kBytes as well, so the event alone does not tell whether
    // the stop byte came.
    if (stopped) break;
  }
  *event = LineEvent::kBytes;
  return Status::Ok();
}

Status AdoptTerminalLine(int fd, const std::string& device, std::unique_ptr<SerialLine>* line) {
  // The descriptor stays the caller's to close, whether this succeeds or fails.
  if (Status s = SetWandLine(fd, device); !s.ok()) return s;
  *line = std::make_unique<TerminalLine>(fd, device, false);
  return Status::Ok();
}

Status HostSerialPorts::open(int port, std::unique_ptr<SerialLine>* line) {
  if (port < 1 || port > kSerialPorts) return Status::Error("there is no serial port " + std::to_string(port));
  const std::string device = SerialDevice(env_, port);
  // O_NONBLOCK keeps the open from waiting for a carrier, O_NOCTTY keeps the line from becoming
  // the controlling terminal, and O_CLOEXEC keeps it out of commands the program starts.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenError(port, device, errno);
  // Until a TerminalLine owns the descriptor, each failure from here on has to close it.
  if (!::isatty(fd)) {
    ::close(fd);
    return Status::Error(PortName(port) + " " + device + " is not a serial device");
  }
  if (Status s = SetWandLine(fd, device); !s.ok()) {
    ::close(fd);
    return s;
  }
  *line = std::make_unique<TerminalLine>(fd, device, true);
  return Status::Ok();
}

// ---- the scripted stand-in ------------------------------------------------

namespace {

class ScriptedLine : public SerialLine {
 public:
  explicit ScriptedLine(ScriptedSerialPorts::Script script) : script_(std::move(script)) {}

  Status read(Console& keyboard, std::span<uint8_t> into, size_t* got, LineEvent* event) override {
    *got = 0;
    if (next_ < script_.chunks.size()) {
      // A chunk larger than the room is served in parts: 5 bytes into a span of 3 give 3, then 2.
      // next_ moves on once the chunk is empty.
      std::string& chunk = script_.chunks[next_];
      *got = std::min(into.size(), chunk.size());
      std::copy_n(chunk.begin(), *got, into.begin());
      chunk.erase(0, *got);
      if (chunk.empty()) ++next_;
      *event = LineEvent::kBytes;
      return Status::Ok();
    }
    *event = keyboard.keyWaiting() ? LineEvent::kKey : LineEvent::kGone;
    return Status::Ok();
  }

 private:
  ScriptedSerialPorts::Script script_;
  size_t next_ = 0;
};

}  // namespace

Status ScriptedSerialPorts::open(int port, std::unique_ptr<SerialLine>* line) {
  // Noted before anything can fail, so refused opens are listed too.
  opened.push_back(port);
  auto& queue = scripts_[port];
  if (queue.empty()) return Status::Error("serial port " + std::to_string(port) + " has no script");
  Script script = std::move(queue.front());
  queue.pop_front();
  // The script is already off the queue, so a scripted failure is used up and the next open of
  // this port gets the next script.
  if (!script.open_error.ok()) return script.open_error;
  *line = std::make_unique<ScriptedLine>(std::move(script));
  return Status::Ok();
}

}  // namespace shop::platform
