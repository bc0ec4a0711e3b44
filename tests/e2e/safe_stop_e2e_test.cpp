// A report stopped by SIGINT, SIGTERM or SIGHUP at a random point, printing
// to a file, to PDF and to CSV: no work file and no sort file is left, every
// PDF opens, every CSV parses, the printer file holds whole jobs only, and
// the program says in one line what ended it.
#include <signal.h>

#include <random>
#include <thread>

#include "tests/e2e/demo_shop_session.h"
#include "tests/support/csv_rows.h"
#include "tests/support/program_alone.h"
#include "tests/support/shell_run.h"

namespace shop::e2e {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutput;
using testing::ReadBytes;

class SafeStopE2e : public DemoShopE2e {
 protected:
  void SetUp() override {
    DemoShopE2e::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Enough tickets for the report to run a while.
    fs::remove_all(dir_);
    const std::string make = ShellQuote(BinDir() + "/shopdata") + " demo " + ShellQuote(dir_.string()) +
                             " --tickets 20000 > /dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    fs::create_directories(dir_ / "pdf");
    fs::create_directories(dir_ / "csv");
  }

  // agingrpt printing "All" to printer, stopped by sig after delay (none when
  // sig is 0); returns once the program has ended. *took: how long the
  // report ran when not stopped.
  void runReport(const std::string& printer, int sig, std::chrono::microseconds delay,
                 std::chrono::microseconds* took = nullptr) {
    TmuxSession::Options options;
    options.working_dir = dir_.string();
    options.env["SHOP_CLOCK"] = "2026-06-15 10:30";
    options.env["SHOP_PRINTER"] = printer;
    options.env["SHOP_CSV"] = (dir_ / "csv").string();
    options.env["PATH"] = "/usr/bin:/bin";
    const std::string program = "exec " + ShellQuote(testing::ProgramAlone(BinDir() + "/agingrpt")) + " 2> ERRORS.TXT";
    TmuxSession s("sh -c " + ShellQuote(program), options);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.waitFor("Select Option")) << s.lastCapture();
    const std::optional<pid_t> pid = s.panePid();
    ASSERT_TRUE(pid.has_value());
    s.sendText("4");
    ASSERT_TRUE(s.waitFor("Ready Printer With Paper...Press <->")) << s.lastCapture();
    const auto start = std::chrono::steady_clock::now();
    s.sendText("-");
    if (sig == 0) {
      ASSERT_TRUE(s.waitForNot("Ready Printer With Paper", 60s)) << s.lastCapture();
      ASSERT_TRUE(s.waitFor("Pages To LPT1.PRN", 60s)) << s.lastCapture();  // the menu back, the report done
      if (took) *took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
      s.sendKeys({"Escape"});
    } else {
      std::this_thread::sleep_for(delay);
      ::kill(*pid, sig);
    }
    for (int i = 0; i < 500 && !ProcessGone(*pid); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(ProcessGone(*pid));
  }

  // Names under the shop directory that only a report cut short would leave.
  std::vector<std::string> leftOvers() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".part") != std::string::npos || name.rfind("Tm", 0) == 0 || name.find("$$$") != std::string::npos)
        found.push_back(entry.path().string());
    }
    return found;
  }

  void expectWholeFiles(const std::string& full_job, const std::string& what) {
    EXPECT_EQ(leftOvers(), std::vector<std::string>{}) << what;
    for (const auto& entry : fs::directory_iterator(dir_ / "pdf"))
      EXPECT_EQ(testing::RunShell("pdfinfo " + ShellQuote(entry.path().string()) + " > /dev/null 2>&1").exit_code, 0)
          << what << ": " << entry.path();
    for (const auto& entry : fs::directory_iterator(dir_ / "csv")) {
      const std::string text = ReadBytes(entry.path().string());
      const testing::CsvTable rows = testing::CsvRows(text);
      ASSERT_FALSE(rows.empty()) << what << ": " << entry.path();
      EXPECT_EQ(text.back(), '\n') << what << ": " << entry.path();
      for (const auto& row : rows) EXPECT_EQ(row.size(), rows.front().size()) << what << ": " << entry.path();
    }
    const std::string printed = ReadBytes((dir_ / "LPT1.PRN").string());
    ASSERT_EQ(printed.size() % full_job.size(), 0u) << what;
    for (size_t at = 0; at < printed.size(); at += full_job.size())
      EXPECT_EQ(printed.compare(at, full_job.size(), full_job), 0) << what << ": job at byte " << at;
  }
};

TEST_F(SafeStopE2e, ASignalAtARandomPointLeavesOnlyWholeFiles) {
  if (CommandOutput("command -v pdfinfo").empty()) GTEST_SKIP() << "the PDF tools are not installed";
  std::chrono::microseconds took{};
  runReport("LPT1.PRN", 0, {}, &took);
  const std::string full_job = ReadBytes((dir_ / "LPT1.PRN").string());
  ASSERT_FALSE(full_job.empty());
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, static_cast<int>(took.count()));
  const struct {
    int number;
    const char* name;
  } signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
  for (const auto& sig : signals) {
    for (const std::string& printer : {std::string("LPT1.PRN"), "pdf:" + (dir_ / "pdf").string()}) {
      const int delay = delay_us(random);
      const std::string what = std::string(sig.name) + " after " + std::to_string(delay) + " us to " + printer;
      runReport(printer, sig.number, std::chrono::microseconds(delay));
      expectWholeFiles(full_job, what);
      EXPECT_EQ(ReadBytes((dir_ / "ERRORS.TXT").string()), std::string("agingrpt: ended by ") + sig.name + "\n")
          << what;
    }
  }
}

}  // namespace
}  // namespace shop::e2e
