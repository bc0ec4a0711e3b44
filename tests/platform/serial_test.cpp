// The serial seam over a pseudo-terminal: the wand's line settings read
// back, receiving up to the stop byte with the line fed in pieces, a key
// ending the wait, a hang-up, and the messages of a port that cannot be
// opened.
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/child_watchdog.h"

namespace shop::platform {
namespace {

namespace fs = std::filesystem;

// A pseudo-terminal pair: the test writes as the wand on the master side.
struct Pty {
  // A constructor cannot use the fatal ASSERT macros, so a failed step just returns and leaves
  // slave at -1; tests must check slave >= 0 before they use the pair.
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave_name = ::ptsname(master);
    slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  }
  ~Pty() {
    closeMaster();
    if (slave >= 0) ::close(slave);
  }
  // Setting master back to -1 lets a test hang up early: the destructor calls this again and then
  // closes nothing, rather than a descriptor number that may have been reused.
  void closeMaster() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  // The bytes at the pace of 1200 baud 7E2 (11 bits a character), in pieces.
  void send(const std::string& bytes, size_t piece = 5) const {
    // A full piece of 5 bytes is followed by a sleep of 5 * 11 * 1000000 / 1200 = 45833
    // microseconds; substr cuts the last piece to what is left. A failed ASSERT here leaves send
    // alone, and the calling test goes on.
    for (size_t at = 0; at < bytes.size(); at += piece) {
      const std::string part = bytes.substr(at, piece);
      ASSERT_EQ(::write(master, part.data(), part.size()), static_cast<ssize_t>(part.size()));
      ::usleep(static_cast<useconds_t>(part.size() * 11 * 1000000 / 1200));
    }
  }
  int master = -1;
  int slave = -1;
  std::string slave_name;
};

class SerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(pty.slave, 0) << "no pseudo-terminal";
    ASSERT_TRUE(AdoptTerminalLine(pty.slave, pty.slave_name, &line).ok());
  }

  std::string receive(size_t size, LineEvent& event, Status& status) {
    std::vector<uint8_t> buffer(size, 0xff);
    size_t received = 0;
    status = ReceiveUntil(*line, keyboard, buffer, 0x03, &received, &event);
    return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(received));
  }

  Pty pty;
  VirtualConsole keyboard;
  std::unique_ptr<SerialLine> line;
};

TEST_F(SerialTest, TheLineIsRawAtTwelveHundredBaudTwoStopBitsWithoutFlowControl) {
  termios t{};
  ASSERT_EQ(::tcgetattr(pty.slave, &t), 0);
  EXPECT_EQ(::cfgetispeed(&t), static_cast<speed_t>(B1200));
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B1200));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & CLOCAL);
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  // The check passes only if all three flags are clear. ICRNL would turn the carriage returns in
  // the wand's data into newlines, and IXON would take the XON and XOFF characters out of it.
  EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL));
  EXPECT_TRUE(t.c_iflag & ISTRIP);  // 7-bit characters, as the wand's line
  // With ISIG set, the stop byte 0x03, the usual interrupt character, would raise SIGINT and not
  // arrive as data; ICANON would hold bytes back until a line ended.
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_EQ(t.c_cc[VMIN], 1);
}

TEST_F(SerialTest, ASettingTheDeviceDidNotKeepIsNamed) {
  termios t{};
  ASSERT_EQ(::tcgetattr(pty.slave, &t), 0);
  // With true, the 8 data bits and missing parity of a pseudo-terminal are accepted; false asks
  // for the wand's full 7E2. When both are wrong the data bits are named first, so parity shows up
  // only once CS7 is set.
  EXPECT_EQ(RefusedWandSetting(t, true), "");
  EXPECT_EQ(RefusedWandSetting(t, false), "7 data bits");  // a pseudo-terminal keeps 8
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7;
  EXPECT_EQ(RefusedWandSetting(t, false), "even parity");
  t.c_cflag |= PARENB;
  EXPECT_EQ(RefusedWandSetting(t, false), "");
  const std::vector<std::pair<const char*, std::function<void(termios&)>>> cases = {
      {"1200 baud", [](termios& c) { ::cfsetspeed(&c, B9600); }},
      {"even parity", [](termios& c) { c.c_cflag |= PARODD; }},
      {"2 stop bits", [](termios& c) { c.c_cflag &= ~static_cast<tcflag_t>(CSTOPB); }},
      {"no flow control", [](termios& c) { c.c_cflag |= CRTSCTS; }},
      {"no flow control", [](termios& c) { c.c_iflag |= IXON; }},
      {"raw input", [](termios& c) { c.c_lflag |= ICANON; }},
  };
  // Each case changes a fresh copy of the accepted settings, so a single setting is wrong and its
  // name is the one expected. PARODD beside PARENB means odd parity, hence the name "even parity".
  for (const auto& [name, change] : cases) {
    termios changed = t;
    change(changed);
    EXPECT_EQ(RefusedWandSetting(changed, false), name);
  }
}

TEST_F(SerialTest, ReceivingStopsAfterTheStopByteWithTheLineFedInPieces) {
  const std::string transmission = "\x02I123\r12\r0012345A\r\x03";
  // 24 bytes go out in pieces of 5, so the fourth piece is "5A", a carriage return, 0x03 and the
  // "a" of "after": the stop byte lies inside a piece, and what follows it must not be in the
  // result.
  std::thread wand([&] { pty.send(transmission + "after"); });
  LineEvent event = LineEvent::kKey;
  Status status;
  const std::string got = receive(4096, event, status);
  // Joined before the first ASSERT: a return with the thread still joinable would end the whole
  // program through std::terminate.
  wand.join();
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(event, LineEvent::kBytes);
  EXPECT_EQ(got, transmission);
}

TEST_F(SerialTest, AFullBufferEndsTheReceivingAndTheEighthBitIsDropped) {
  // 25 bytes without a stop byte meet a buffer of 16: the ten 0xc1 lose their top bit and become
  // 0x41, "A", and six letters, B to G, fill the rest.
  pty.send(std::string(10, '\xc1') + "BCDEFGHIJKLMNOP");
  LineEvent event = LineEvent::kKey;
  Status status;
  EXPECT_EQ(receive(16, event, status), std::string(10, 'A') + "BCDEFG");
  EXPECT_EQ(event, LineEvent::kBytes);
}

TEST_F(SerialTest, AKeyEndsTheWaitButBytesComeFirst) {
  keyboard.type("\x1b");
  LineEvent event = LineEvent::kBytes;
  Status status;
  EXPECT_EQ(receive(64, event, status), "");
  EXPECT_EQ(event, LineEvent::kKey);

  pty.send("\x02I1\r\x03");
  // Writing to the master does not mean the slave can read yet. The Escape key is still waiting
  // from above, so receiving too early could end with kKey and no bytes.
  pollfd readable{pty.slave, POLLIN, 0};
  ASSERT_EQ(::poll(&readable, 1, 5000), 1);  // the bytes are through the pseudo-terminal
  EXPECT_EQ(receive(64, event, status), "\x02I1\r\x03");
  EXPECT_EQ(event, LineEvent::kBytes);
  // Neither call took the key; it is left for the caller to read.
  EXPECT_EQ(keyboard.pendingKeys(), 1u);
}

TEST_F(SerialTest, AHangUpIsAnErrorNamingTheDevice) {
  pty.send("\x02I1\r");
  pty.closeMaster();
  LineEvent event = LineEvent::kKey;
  Status status;
  receive(64, event, status);
  if (status.ok()) receive(64, event, status);  // the bytes before the hang-up may come first
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find(pty.slave_name), std::string::npos) << status.message();
  EXPECT_NE(status.message().find("hung up"), std::string::npos) << status.message();
}

TEST(SerialDevice, PortsOneToFourAreShopComOrTtyS) {
  MapEnvironment env;
  env.set("SHOP_COM2", "/dev/ttyUSB0");
  // Without a setting, port n is /dev/ttyS followed by n - 1.
  EXPECT_EQ(SerialDevice(env, 1), "/dev/ttyS0");
  EXPECT_EQ(SerialDevice(env, 2), "/dev/ttyUSB0");
  EXPECT_EQ(SerialDevice(env, 4), "/dev/ttyS3");
}

struct HostPortsTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("shop_serial_test_" + std::to_string(::getpid()));
  MapEnvironment env;
  HostPortsTest() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~HostPortsTest() override { fs::remove_all(dir); }
  Status open(int port) {
    HostSerialPorts ports(env);
    std::unique_ptr<SerialLine> line;
    return ports.open(port, &line);
  }
};

TEST_F(HostPortsTest, APortThatCannotBeOpenedIsNamedWithItsDevice) {
  env.set("SHOP_COM1", (dir / "missing").string());
  std::ofstream((dir / "plain").string()) << "x";
  env.set("SHOP_COM3", (dir / "plain").string());
  const std::vector<std::tuple<int, std::string>> cases = {
      {1, "cannot open COM1 (SHOP_COM1) " + (dir / "missing").string() + ": No such file or directory"},
      {3, "COM3 (SHOP_COM3) " + (dir / "plain").string() + " is not a serial device"},
      {5, "there is no serial port 5"},
  };
  for (const auto& [port, message] : cases) {
    const Status s = open(port);
    EXPECT_EQ(s.message(), message) << port;
  }
}

TEST_F(HostPortsTest, APseudoTerminalOpensAsAPort) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  env.set("SHOP_COM2", pty.slave_name);
  HostSerialPorts ports(env);
  std::unique_ptr<SerialLine> line;
  ASSERT_TRUE(ports.open(2, &line).ok());
  pty.send("\x02[\x03");
  VirtualConsole keyboard;
  std::array<uint8_t, 8> buffer{};
  size_t received = 0;
  LineEvent event = LineEvent::kKey;
  ASSERT_TRUE(ReceiveUntil(*line, keyboard, buffer, 0x03, &received, &event).ok());
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(received)), "\x02[\x03");
}

// A device of another group: the message names the group the user needs.
TEST_F(HostPortsTest, APermissionErrorNamesTheGroupTheUserNeeds) {
  const fs::path device = dir / "ttyS9";
  std::ofstream(device.string()) << "";
  fs::permissions(device, fs::perms::owner_read | fs::perms::owner_write);
  env.set("SHOP_COM4", device.string());
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || nobody == nullptr) {
    if (::geteuid() == 0) GTEST_SKIP() << "no user to open the device as";
    EXPECT_NE(open(4).message().find("permission denied, the user needs the group "), std::string::npos);
    return;
  }
  // As root the file opens; the check runs as another user in a child.
  fs::permissions(dir, fs::perms::all);
  // A failed expectation in the child would not reach this process, so the child sends its message
  // through a pipe and the comparison is made here.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    shop::testing::ArmChildWatchdog();
    ::close(pipe_fds[0]);
    // The group goes first, since after setuid the process may no longer change it. The child
    // leaves by _exit, which runs no destructors, so the fixture's directory is not removed under
    // the parent.
    if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(2);
    const std::string message = open(4).message();
    ssize_t written = ::write(pipe_fds[1], message.data(), message.size());
    ::_exit(written < 0 ? 3 : 0);
  }
  ::close(pipe_fds[1]);
  std::string message;
  std::array<char, 512> chunk{};
  // read gives 0 once no write end is open, which is why the parent closes its own before this
  // loop; otherwise it would wait for ever.
  for (ssize_t n; (n = ::read(pipe_fds[0], chunk.data(), chunk.size())) > 0;) message.append(chunk.data(), static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(message, "COM4 (SHOP_COM4) " + device.string() + ": permission denied, the user needs the group root (usually dialout)");
}

}  // namespace
}  // namespace shop::platform
