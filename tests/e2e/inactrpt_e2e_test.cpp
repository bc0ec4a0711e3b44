// The inactivity report in a real terminal (tmux, 80 x 25) on a demo shop:
// every threshold printed to a file, Esc at the printer prompt, Esc in the
// menu to the menu program or the shell.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/tmux_session.h"
#include "tests/support/program_alone.h"

namespace shop::e2e {
namespace {

namespace fs = std::filesystem;

// Used both to make the demo shop and to run the report, so the days of inactivity do not depend
// on the day of the test.
constexpr const char* kClock = "1996-07-15 10:00";
constexpr const char* kPrompt = "Ready Printer With Paper...Press <->";

class InactrptE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    // The name has no test name in it, so tests in one process share the path; removing it first
    // gives each a fresh shop.
    dir_ = fs::temp_directory_path() / ("inactrpt_e2e_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    const std::string demo = "SHOP_CLOCK=" + ShellQuote(kClock) + " " + ShellQuote(BinDir() + "/shopdata") +
                             " demo " + ShellQuote(dir_.string()) + " --customers 150 --tickets 60 > /dev/null";
    ASSERT_EQ(std::system(demo.c_str()), 0);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The program (by default one with no menu program beside it), then its
  // exit status in the pane.
  std::unique_ptr<TmuxSession> start(const std::string& program = testing::ProgramAlone(BinDir() + "/inactrpt")) {
    TmuxSession::Options options;
    options.working_dir = dir_.string();
    options.env["SHOP_CLOCK"] = kClock;
    options.env["SHOP_PRINTER"] = printerFile();
    const std::string run = ShellQuote(program) + "; echo \"inactrpt ended $?\"; sleep 60";
    auto session = std::make_unique<TmuxSession>("sh -c " + ShellQuote(run), options);
    EXPECT_TRUE(session->started());
    EXPECT_TRUE(session->waitFor("Select Option")) << session->lastCapture();
    return session;
  }
  std::string printerFile() const { return (dir_ / "LPT1.PRN").string(); }
  std::string printed() const {
    std::ifstream in(printerFile(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Chooses the item and readies the printer; the menu is back afterwards.
  void printReport(TmuxSession& s, const std::string& item) {
    s.sendText(item);
    ASSERT_TRUE(s.waitFor(kPrompt)) << s.lastCapture();
    s.sendText("-");
    ASSERT_TRUE(s.waitFor("Select Option")) << s.lastCapture();
  }

  fs::path dir_;
};

// One printed report: its threshold, its detail lines and the count it gives.
struct PrintedReport {
  int days = 0;
  int details = 0;
  // Stays -1 when no count line is found, which can never equal the number of details, so a
  // missing line fails the test.
  int count = -1;
};

// Only a title with page 1 opens a report, so details on later pages add to the same one. Lines
// before the first title are ignored. A detail starts with 11 characters, either a phone number
// and three blanks or a name with a comma after its seventh character, and has a date or *None*
// further on.
std::vector<PrintedReport> SplitReports(const std::string& bytes) {
  std::vector<PrintedReport> reports;
  std::istringstream in(bytes);
  const std::regex title(".*CASH CUSTOMER INACTIVITY - OVER (\\d+) DAYS +PAGE:  1 ");
  const std::regex count("Inactive Customer Count: +(\\d+)");
  const std::regex detail("^(\\d{3}-\\d{4}   |.{7},.{3}) .{23} (\\d\\d/\\d\\d/\\d\\d|\\*None\\* ) .*");
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    // getline leaves the carriage return on the line, and the patterns must match the whole line,
    // where a dot does not match it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (std::regex_match(line, m, title)) {
      reports.push_back({std::stoi(m[1]), 0, -1});
    } else if (!reports.empty() && std::regex_match(line, m, count)) {
      reports.back().count = std::stoi(m[1]);
    } else if (!reports.empty() && std::regex_match(line, detail)) {
      ++reports.back().details;
    }
  }
  return reports;
}

TEST_F(InactrptE2e, EachThresholdPrintsItsReportToThePrinterFile) {
  auto s = start();
  EXPECT_NE(s->row(1).find("Customer Inactivity"), std::string::npos);
  EXPECT_EQ(s->row(7), "                  ║1   Customers Inactive Over 30 Days  ║");
  for (const char* item : {"1", "2", "3"}) printReport(*s, item);

  const std::vector<PrintedReport> reports = SplitReports(printed());
  ASSERT_EQ(reports.size(), 3u) << printed();
  for (size_t i = 0; i < reports.size(); ++i) {
    // Items 1, 2 and 3 stand for 30, 60 and 90 days, in the order they were chosen.
    EXPECT_EQ(reports[i].days, 30 * static_cast<int>(i + 1));
    EXPECT_EQ(reports[i].count, reports[i].details);
  }
  // Rules out an empty report, for which the count and the details would agree at 0. The counts
  // may not rise after that, as a customer inactive over 60 days is also inactive over 30.
  EXPECT_GT(reports[0].count, 0);
  EXPECT_GE(reports[0].count, reports[1].count);
  EXPECT_GE(reports[1].count, reports[2].count);
  EXPECT_EQ(printed().back(), '\f');

  s->sendKeys({"Escape"});
  EXPECT_TRUE(s->waitFor("inactrpt ended 0")) << s->lastCapture();
}

TEST_F(InactrptE2e, EscAtThePrinterPromptGoesBackToTheMenu) {
  auto s = start();
  s->sendText("2");
  ASSERT_TRUE(s->waitFor(kPrompt)) << s->lastCapture();
  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("Select Option")) << s->lastCapture();
  // Holds as well when the printer file was never created, since an unreadable file gives an empty
  // string.
  EXPECT_EQ(printed(), "");
  s->sendKeys({"Escape"});
  EXPECT_TRUE(s->waitFor("inactrpt ended 0")) << s->lastCapture();
}

// An E$KOR that any operator could have put into the shop directory is never
// the one started.
TEST_F(InactrptE2e, EscInTheMenuStartsTheMenuProgramBesideItNeverOneInTheShop) {
  const fs::path planted = dir_ / "E$KOR";
  std::ofstream(planted) << "#!/bin/sh\ntouch " << ShellQuote((dir_ / "planted ran").string()) << "\n";
  fs::permissions(planted, fs::perms::owner_all);
  auto s = start(BinDir() + "/inactrpt");
  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("4  Customer Inactivity Report")) << s->lastCapture();
  s->sendKeys({"Escape"});
  EXPECT_TRUE(s->waitFor("inactrpt ended 0")) << s->lastCapture();
  EXPECT_FALSE(fs::exists(dir_ / "planted ran"));
}

}  // namespace
}  // namespace shop::e2e
