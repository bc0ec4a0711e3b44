/*
 * Checks that print jobs reach their device byte for byte and that failures are reported, with
 * files and shell commands in place of a printer. The SHOP_PRINTER setting chooses between them: a
 * path is appended to, while a value starting with a bar is a command that reads the job from its
 * standard input. A job is an open, its writes and a close, and a command's exit status is known
 * only at the close.
 */
#include "platform/printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace shop::platform {
namespace {

namespace fs = std::filesystem;

struct HostPrinterTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("shop_printer_test_" + std::to_string(::getpid()));
  MapEnvironment env;
  HostPrinterTest() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~HostPrinterTest() override { fs::remove_all(dir); }
  std::string out() const { return (dir / "out.prn").string(); }
  std::string content() const {
    // Binary mode and raw character iterators keep blanks, line ends and zero bytes for the
    // comparison. A missing file reads as an empty string.
    std::ifstream in(out(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  Status printJob(HostPrinter& printer, std::string_view bytes) {
    Status s = printer.open();
    if (!s.ok()) return s;
    // A command that ends at once breaks the pipe; its exit status, given by
    // close, says more than the write's error.
    const Status written = printer.write(bytes);
    // Runs after a failed write too, so the printer is not left open.
    const Status closed = printer.close();
    return closed.ok() ? written : closed;
  }
};

// Holds escape, CR LF and form feed bytes, which must pass unchanged.
const std::string kReport = "\x1b&l66P\x1b&dDHEADING\x1b&d@\r\nline 1\r\n\x0c";

TEST_F(HostPrinterTest, AFileDeviceGetsEachJobAppendedByteForByte) {
  env.set("SHOP_PRINTER", out());
  HostPrinter printer(env);
  ASSERT_TRUE(printJob(printer, kReport).ok());
  // The length is given because the text starts with a zero byte and would otherwise be taken as
  // empty.
  ASSERT_TRUE(printJob(printer, std::string("\0end\r\n", 6)).ok());
  EXPECT_EQ(content(), kReport + std::string("\0end\r\n", 6));
}

TEST_F(HostPrinterTest, APipedJobPrintsWhenTheReportEnds) {
  env.set("SHOP_PRINTER", "|cat > '" + out() + "'");
  HostPrinter printer(env);
  ASSERT_TRUE(printer.open().ok());
  ASSERT_TRUE(printer.write(kReport).ok());
  // The close has to wait for cat to finish, or the file read next could still be incomplete.
  ASSERT_TRUE(printer.close().ok());
  EXPECT_EQ(content(), kReport);
  EXPECT_FALSE(printer.isOpen());
}

TEST_F(HostPrinterTest, AFailingDeviceOrCommandIsAnError) {
  struct Case {
    std::string setting, message;
  };
  // Messages are matched in part, since shells word their errors differently. What a command
  // writes to standard error follows its exit code; 127 is the shell's code for an unknown
  // command, and $$ makes the shell kill itself.
  const Case cases[] = {
      {"|exit 3", "printer command \"exit 3\" failed with exit code 3"},
      {"|echo out of paper >&2; exit 1", "failed with exit code 1: out of paper"},
      {"|no-such-printer-command-x", "exit code 127: "},
      {"|kill -9 $$", "was ended by signal 9"},
      {"|  ", "no command after \"|\""},
      {"/no/such/dir/LPT1.PRN", "cannot open printer /no/such/dir/LPT1.PRN: "},
  };
  for (const Case& c : cases) {
    env.set("SHOP_PRINTER", c.setting);
    HostPrinter printer(env);
    Status s = printJob(printer, kReport);
    EXPECT_FALSE(s.ok()) << c.setting;
    EXPECT_NE(s.message().find(c.message), std::string::npos) << c.setting << ": " << s.message();
    EXPECT_FALSE(printer.isOpen()) << c.setting;
  }
}

TEST_F(HostPrinterTest, ACommandThatStopsReadingIsABrokenPipeNotADeadProgram) {
  // head stops reading after 100 bytes: a megabyte breaks the pipe, a short
  // job does not (head is still waiting for more when the job ends).
  env.set("SHOP_PRINTER", "|head -c 100 >/dev/null");
  HostPrinter printer(env);
  ASSERT_TRUE(printer.open().ok());
  std::string megabyte(1 << 20, 'x');
  // By default SIGPIPE ends the process, so merely getting a status back shows that the signal was
  // held off.
  Status s = printer.write(megabyte);
  EXPECT_EQ(s.err(), EPIPE) << s.message();
  // The first error sticks: later writes repeat it.
  EXPECT_EQ(printer.write("more").message(), s.message());
  // head itself exits with 0, so the close must carry the write's error on.
  EXPECT_EQ(printer.close().err(), EPIPE);
  // The next job starts afresh.
  EXPECT_TRUE(printJob(printer, "ok").ok());
}

TEST_F(HostPrinterTest, JobsDoNotNest) {
  env.set("SHOP_PRINTER", out());
  HostPrinter printer(env);
  EXPECT_EQ(printer.write("x").err(), EBADF);
  EXPECT_EQ(printer.close().err(), EBADF);
  ASSERT_TRUE(printer.open().ok());
  EXPECT_EQ(printer.open().err(), EBUSY);
  // The refused second open left the first job intact, so it still closes normally.
  EXPECT_TRUE(printer.close().ok());
}

}  // namespace
}  // namespace shop::platform
