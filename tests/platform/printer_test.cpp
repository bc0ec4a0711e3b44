#include "platform/printer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/work_files.h"
#include "print/pdf_sink.h"
#include "tests/support/shell_run.h"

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
  const Case cases[] = {
      {"|exit 3", "printer command \"exit 3\" failed with exit code 3"},
      {"|echo out of paper >&2; exit 1", "failed with exit code 1: out of paper"},
      {"|no-such-printer-command-x -d counter", "exit code 127: sh: 1: no-such-printer-command-x: not found"},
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

// However much of the job the command took before it failed, the message
// is its failure; what it wrote to its error output is shown whole, its
// control characters made visible.
TEST_F(HostPrinterTest, AFailingCommandIsToldOneWayWithItsErrorOutputVisible) {
  const std::string megabyte(1 << 20, 'x');
  for (const std::string& job : {kReport, megabyte}) {
    env.set("SHOP_PRINTER", "|false");
    HostPrinter failing(env);
    EXPECT_EQ(printJob(failing, job).message(), "printer command \"false\" failed with exit code 1") << job.size();
    env.set("SHOP_PRINTER", "|printf '\\033[2J\\033[Hout of paper\\nat the counter\\n' >&2; exit 2");
    HostPrinter clearing(env);
    const std::string message = printJob(clearing, job).message();
    EXPECT_NE(message.find("failed with exit code 2: ^[[2J^[[Hout of paper at the counter"), std::string::npos)
        << message;
    EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
  }
}

// A command that never ends, or whose pipe stays full, is ended with the
// processes it started once its time is up, or at once when the job is
// abandoned.
TEST_F(HostPrinterTest, ACommandThatDoesNotTakeTheJobIsEnded) {
  const std::string pid_file = (dir / "sleeper.pid").string();
  const std::string megabyte(1 << 20, 'x');
  struct Case {
    const char* what;
    std::string job;
    bool abandon;
    int err;
    const char* message;
  };
  const Case cases[] = {
      {"never ends", kReport, false, ETIMEDOUT, "ended: it did not take the job within 1 s"},
      {"pipe stays full", megabyte, false, ETIMEDOUT, "ended: it did not take the job within 1 s"},
      {"abandoned", kReport, true, ECANCELED, "ended: the job was abandoned"},
  };
  for (const Case& c : cases) {
    fs::remove(pid_file);
    env.set("SHOP_PRINTER", "|sleep 30 & echo $! > " + pid_file + "; wait");
    HostPrinter printer(env);
    printer.setPatience(std::chrono::seconds(1));
    int asked = 0;
    std::error_code no_file;
    if (c.abandon) printer.setAbandonCheck([&] { return fs::file_size(pid_file, no_file) > 0 && ++asked > 3; });
    const Status s = printJob(printer, c.job);
    EXPECT_EQ(s.err(), c.err) << c.what << ": " << s.message();
    EXPECT_NE(s.message().find(c.message), std::string::npos) << c.what << ": " << s.message();
    const pid_t sleeper = std::stoi(testing::ReadBytes(pid_file));
    // Ended (once the kill is delivered): gone, or a zombie its new parent
    // has yet to reap.
    const auto ended = [&] {
      const std::string stat = testing::ReadBytes("/proc/" + std::to_string(sleeper) + "/stat");
      return stat.empty() || stat.find(") Z ") != std::string::npos;
    };
    for (int i = 0; i < 100 && !ended(); ++i) ::usleep(10000);
    EXPECT_TRUE(ended()) << c.what;
    EXPECT_FALSE(printer.isOpen()) << c.what;
  }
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

TEST_F(HostPrinterTest, AFileJobIsSpooledAndASignalLeavesTheFileAsItWas) {
  std::ofstream(out(), std::ios::binary) << "earlier job\r\n";
  env.set("SHOP_PRINTER", out());
  HostPrinter printer(env);
  ASSERT_TRUE(printer.open().ok());
  ASSERT_TRUE(printer.write(kReport).ok());
  EXPECT_EQ(content(), "earlier job\r\n");
  EXPECT_TRUE(fs::exists(WorkFile::WorkNameOf(out())));
  RemoveHeldWorkFiles();  // what an ending signal does
  EXPECT_FALSE(fs::exists(WorkFile::WorkNameOf(out())));
  EXPECT_EQ(content(), "earlier job\r\n");
}

// Where no work file can be made beside it, the printer file takes the
// bytes as they come, as before.
TEST_F(HostPrinterTest, WithoutAWorkFileTheJobGoesStraightToTheFile) {
  fs::create_directory(WorkFile::WorkNameOf(out()));  // the work name taken
  env.set("SHOP_PRINTER", out());
  HostPrinter printer(env);
  ASSERT_TRUE(printer.open().ok());
  ASSERT_TRUE(printer.write(kReport).ok());
  EXPECT_EQ(content(), kReport);
  EXPECT_TRUE(printer.close().ok());
  EXPECT_EQ(content(), kReport);
}

// The file-size limit of the process, SIGXFSZ ignored as the programs do,
// for the life of the value.
struct FileSizeLimit {
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit limit = old_limit;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::signal(SIGXFSZ, old_handler);
  }
  rlimit old_limit{};
  sighandler_t old_handler;
};

TEST_F(HostPrinterTest, AJobPastTheFileSizeLimitIsAWriteErrorAndAppendsNothing) {
  std::ofstream(out(), std::ios::binary) << "earlier job\r\n";
  env.set("SHOP_PRINTER", out());
  HostPrinter printer(env);
  FileSizeLimit limit(100);
  ASSERT_TRUE(printer.open().ok());
  const Status written = printer.write(std::string(1000, 'x'));
  EXPECT_EQ(written.err(), EFBIG) << written.message();
  EXPECT_NE(written.message().find(out()), std::string::npos) << written.message();
  EXPECT_EQ(printer.close().err(), EFBIG);
  EXPECT_EQ(content(), "earlier job\r\n");
  EXPECT_FALSE(fs::exists(WorkFile::WorkNameOf(out())));
}

TEST_F(HostPrinterTest, ALinkPlantedAsTheShopsPrinterFileIsNotFollowed) {
  std::ofstream(dir / "private.txt") << "mine\n";
  fs::create_symlink(dir / "private.txt", dir / "LPT1.PRN");
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);
  HostPrinter printer(env);  // the default, LPT1.PRN in the current directory
  const Status s = printJob(printer, kReport);
  fs::current_path(cwd);
  EXPECT_EQ(s.err(), ELOOP);
  EXPECT_EQ(s.message(), "printer LPT1.PRN is a symbolic link: not followed");
  EXPECT_EQ(testing::ReadBytes((dir / "private.txt").string()), "mine\n");
}

// A report that stops before its end (the program leaves mid-job) leaves the
// printer file as it was and no report file.
TEST_F(HostPrinterTest, AJobCutShortLeavesNothing) {
  std::ofstream(out(), std::ios::binary) << "earlier job\r\n";
  env.set("SHOP_PRINTER", out());
  const fs::path reports = dir / "reports";
  fs::create_directories(reports);
  std::vector<std::unique_ptr<Printer>> devices;
  devices.push_back(std::make_unique<HostPrinter>(env));
  devices.push_back(std::make_unique<JobFileDevice>(reports.string(), ".csv"));
  devices.push_back(std::make_unique<PdfPrinter>(reports.string(), print::PdfPageSinks(env)));
  for (auto& device : devices) {
    ASSERT_TRUE(device->open().ok());
    ASSERT_TRUE(device->write(kReport).ok());
    device.reset();
  }
  EXPECT_EQ(content(), "earlier job\r\n");
  EXPECT_TRUE(fs::is_empty(reports));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // out.prn, reports
}

struct JobFileTest : HostPrinterTest {
  JobFileDevice device{dir.string(), ".csv"};
  JobFileTest() { device.nameJob({"inactrpt", "over60", 0, "20260615-140500"}); }
  std::string named(const std::string& suffix) const { return (dir / ("inactrpt-over60-20260615-140500" + suffix)).string(); }
};

TEST_F(JobFileTest, AJobIsNamedOnlyWhenItClosesWhole) {
  ASSERT_TRUE(device.open().ok());
  ASSERT_TRUE(device.write("a,b\r\n").ok());
  EXPECT_EQ(device.path(), named(".csv"));
  EXPECT_FALSE(fs::exists(named(".csv")));
  EXPECT_TRUE(fs::exists(WorkFile::WorkNameOf(named(".csv"))));
  std::ofstream(named(".csv")) << "another station's\n";  // the name taken meanwhile
  ASSERT_TRUE(device.close().ok());
  EXPECT_EQ(device.path(), named("-2.csv"));
  EXPECT_EQ(testing::ReadBytes(named("-2.csv")), "a,b\r\n");
  EXPECT_EQ(testing::ReadBytes(named(".csv")), "another station's\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(JobFileTest, AJobThatFailedOrWasAbandonedLeavesNoFile) {
  {
    FileSizeLimit limit(10);
    ASSERT_TRUE(device.open().ok());
    EXPECT_EQ(device.write(std::string(100, 'x')).err(), EFBIG);
    EXPECT_EQ(device.close().err(), EFBIG);
  }
  ASSERT_TRUE(device.open().ok());
  ASSERT_TRUE(device.write("a,b\r\n").ok());
  device.abandon();
  EXPECT_FALSE(device.isOpen());
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
}  // namespace shop::platform
