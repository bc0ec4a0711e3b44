// The physical inventory on a real terminal (tmux, 80 x 25) over the demo
// shop: keyboard entry by both methods, the display, both reports printed
// to a file, initialising, and leaving to the menu program or the shell.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/demo_shop.h"
#include "tests/e2e/tmux_session.h"
#include "tests/support/program_alone.h"

namespace shop::e2e {
namespace {

// Drives physcnt through a whole inventory in a tmux pane and checks both the screens and the
// files it leaves in the shop's directory. SetUp builds a fresh demo shop and keeps its racked
// tickets, from which the long test takes its entries. That test is one chain: the three tickets
// entered first decide the display, the totals of the reports and what is there to initialise, so
// a change to an entry changes the later expectations. The shop is made and the program run at
// this same clock time.
constexpr const char* kClock = "1996-01-15 14:05";

class PhyscntE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    dir_ = std::filesystem::temp_directory_path() / ("physcnt_e2e_" + std::to_string(::getpid()));
    const auto racked = MakeDemoShop(dir_, kClock);
    ASSERT_TRUE(racked.has_value());
    racked_ = *racked;
    // The long test uses racked_[0] and racked_[1] without checking again.
    ASSERT_GE(racked_.size(), 2u);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // physcnt as built (the menu program beside it), or alone.
  std::unique_ptr<TmuxSession> start(bool with_menu = true) {
    TmuxSession::Options options;
    options.working_dir = dir_.string();
    options.env["SHOP_CLOCK"] = kClock;
    options.env["SHOP_PRINTER"] = (dir_ / "report.prn").string();
    const std::string program = with_menu ? BinDir() + "/physcnt" : testing::ProgramAlone(BinDir() + "/physcnt");
    const std::string run = ShellQuote(program) + "; echo \"physcnt ended $?\"; sleep 60";
    auto session = std::make_unique<TmuxSession>("sh -c " + ShellQuote(run), options);
    EXPECT_TRUE(session->started());
    return session;
  }

  // Types a field's text and Enter.
  static void field(TmuxSession& s, const std::string& text) {
    s.sendText(text);
    s.sendKeys({"Enter"});
  }

  // Line n voided from the display of one page, left on that page.
  static void voidLine(TmuxSession& s, int n) {
    const std::string line = std::to_string(n);
    s.sendText("2");
    ASSERT_TRUE(s.waitFor("No More Tickets....Press <Enter>")) << s.lastCapture();
    s.sendText("V");
    ASSERT_TRUE(s.waitFor("Void Line #")) << s.lastCapture();
    field(s, line);
    ASSERT_TRUE(s.waitFor("Void Line " + line + "? (Y/N)")) << s.lastCapture();
    s.sendText("Y");
    ASSERT_TRUE(s.waitFor("* VOID *")) << s.lastCapture();
  }

  // Two lines by method 1 from the main menu, back at it.
  static void countTwo(TmuxSession& s, const DemoTicket& first, const DemoTicket& second) {
    s.sendText("11");
    ASSERT_TRUE(s.waitFor("Dept Nmbr")) << s.lastCapture();
    for (const DemoTicket& t : {first, second}) {
      field(s, t.location);
      field(s, t.ticket);
      field(s, t.department);
    }
    ASSERT_TRUE(s.waitFor("    3 ")) << s.lastCapture();
    s.sendKeys({"Escape"});  // the entry ends at its summary; a key leaves it
    ASSERT_TRUE(s.waitFor("Count Summary")) << s.lastCapture();
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitFor("Select Option"));
  }

  std::filesystem::path dir_;
  std::vector<DemoTicket> racked_;
};

TEST_F(PhyscntE2e, EntryByBothMethodsDisplayReportsInitialiseAndLeaveToTheMenuProgram) {
  auto s = start();
  ASSERT_TRUE(s->waitFor("Select Option")) << s->lastCapture();
  EXPECT_NE(s->capture().find(" Keyboard Entry Only"), std::string::npos);

  // Method 1: the first racked ticket where it hangs, the second elsewhere.
  const DemoTicket& a = racked_[0];
  const DemoTicket& b = racked_[1];
  countTwo(*s, a, DemoTicket{b.ticket, b.department, "ZZ9"});

  // Method 2: one location for every ticket, a ticket not on file.
  s->sendText("12");
  ASSERT_TRUE(s->waitFor("LOCATION CODE"));
  field(*s, "b5");
  ASSERT_TRUE(s->waitFor("Dept Nmbr"));
  field(*s, "99999");
  field(*s, "1");
  ASSERT_TRUE(s->waitFor("    4 "));
  EXPECT_NE(s->row(6).find("B5"), std::string::npos) << s->lastCapture();
  s->sendKeys({"Escape"});  // the entry ends at its summary; a key leaves it
  ASSERT_TRUE(s->waitFor("Count Summary")) << s->lastCapture();
  s->sendKeys({"Enter"});
  ASSERT_TRUE(s->waitFor("Select Option"));

  s->sendText("2");
  ASSERT_TRUE(s->waitFor("No More Tickets....Press <Enter>")) << s->lastCapture();
  EXPECT_NE(s->row(4).find(a.location), std::string::npos) << s->lastCapture();
  EXPECT_NE(s->row(6).find(" 99999"), std::string::npos) << s->lastCapture();
  EXPECT_NE(s->row(6).find("B5"), std::string::npos) << s->lastCapture();
  s->sendKeys({"Enter"});
  ASSERT_TRUE(s->waitFor("Select Option"));

  s->sendText("3-");
  ASSERT_TRUE(s->waitFor("Select Option"));
  s->sendText("41");
  ASSERT_TRUE(s->waitFor("Select Option"));
  for (int i = 0; i < 100 && ReadAll(dir_ / "report.prn").find("TOTAL MISSING DOLLARS") == std::string::npos; ++i) {
    ::usleep(50000);
  }
  const std::string printed = ReadAll(dir_ / "report.prn");
  EXPECT_NE(printed.find("INVENTORY DISCREPANCY REPORT"), std::string::npos);
  EXPECT_NE(printed.find("TOTAL FOUND OK              1\r\n"), std::string::npos) << printed.substr(0, 2000);
  EXPECT_NE(printed.find("TOTAL NOT ON FILE           1\r\n"), std::string::npos);
  EXPECT_NE(printed.find("TOTAL DISCREPANT LOCATIONS  1\r\n"), std::string::npos);
  EXPECT_NE(printed.find("MISSING TICKETS REPORT"), std::string::npos);
  EXPECT_NE(printed.find("TOTAL MISSING DOLLARS"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "TPhyscal.IDX"));

  s->sendText("5+");
  ASSERT_TRUE(s->waitFor("Select Option"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "TPhyscal.INV"));
  s->sendText("2");
  ASSERT_TRUE(s->waitFor("No Physical File Exists For Station"));
  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("Select Option"));

  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("Shop Programs")) << s->lastCapture();
  s->sendText("0");
  EXPECT_TRUE(s->waitFor("physcnt ended 0")) << s->lastCapture();
}

TEST_F(PhyscntE2e, WithoutTheMenuProgramEscEndsInTheShell) {
  auto s = start(false);
  ASSERT_TRUE(s->waitFor("Select Option")) << s->lastCapture();
  s->sendKeys({"Escape"});
  EXPECT_TRUE(s->waitFor("physcnt ended 0")) << s->lastCapture();
}

// A count of two lines, the second voided from the display, kept by option
// 5 in counts/ and listed by shopdata counts.
TEST_F(PhyscntE2e, AVoidedLineAndTheCountKeptByOptionFive) {
  auto s = start();
  ASSERT_TRUE(s->waitFor("Select Option")) << s->lastCapture();
  countTwo(*s, racked_[0], racked_[1]);

  voidLine(*s, 2);
  EXPECT_NE(s->row(5).find("* VOID *"), std::string::npos) << s->lastCapture();
  EXPECT_EQ(s->row(4).find("* VOID *"), std::string::npos) << s->lastCapture();
  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("Select Option"));

  s->sendText("5");
  ASSERT_TRUE(s->waitFor("Press <+> Keep 2 Lines, Initialize A New File")) << s->lastCapture();
  s->sendText("+");
  ASSERT_TRUE(s->waitFor("Select Option"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "TPhyscal.INV"));
  const std::filesystem::path kept = dir_ / "counts" / "TPhyscal-19960115-1405.INV";
  ASSERT_TRUE(std::filesystem::exists(kept)) << s->lastCapture();
  EXPECT_EQ(std::filesystem::file_size(kept), 256u);
  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("Shop Programs")) << s->lastCapture();
  s->sendText("0");
  EXPECT_TRUE(s->waitFor("physcnt ended 0")) << s->lastCapture();

  const std::string listed = dir_.string() + "/counts.txt";
  ASSERT_EQ(std::system((ShellQuote(BinDir() + "/shopdata") + " counts " + ShellQuote(dir_.string()) + " >" +
                         ShellQuote(listed))
                            .c_str()),
            0);
  std::ifstream in(listed);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("1996-01-15 14:05:00"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("TPhyscal-19960115-1405.INV"), std::string::npos) << text.str();
}

// The figure after the label on a row of the entry's box; -1 when the row
// does not show it.
int BoxFigure(TmuxSession& s, int row, const std::string& label) {
  std::smatch m;
  const std::string text = s.row(row);
  if (!std::regex_search(text, m, std::regex(label + R"( +([\d,]+))"))) return -1;
  return std::stoi(std::regex_replace(m[1].str(), std::regex(","), ""));
}

// The tickets of the last "MISSING BOTH TIMES" report in the printed bytes,
// from the detail lines of all its pages.
std::set<std::string> MissingBothTickets(const std::string& printed) {
  std::set<std::string> tickets;
  const size_t from = printed.rfind("MISSING BOTH TIMES      PAGE: 1\r\n");
  if (from == std::string::npos) return tickets;
  std::istringstream lines(printed.substr(from));
  for (std::string line; std::getline(lines, line) && line.rfind("====", 0) != 0;) {
    const bool heading = line.find("PAGE:") != std::string::npos || line.find("DATE:") != std::string::npos ||
                         line.find("Department") != std::string::npos;
    if (!heading && line.size() > 26) tickets.insert(std::regex_replace(line.substr(20, 6), std::regex(" "), ""));
  }
  return tickets;
}

// A count with its figures and summary, a line voided, the count kept by
// option 5, a second count, and option 6 printing the tickets missing both
// times.
TEST_F(PhyscntE2e, TheFiguresTheSummaryAKeptCountAndMissingBothTimes) {
  ASSERT_GE(racked_.size(), 3u);
  const DemoTicket& a = racked_[0];
  const DemoTicket& b = racked_[1];
  auto s = start();
  ASSERT_TRUE(s->waitFor("Select Option")) << s->lastCapture();
  s->sendText("11");
  ASSERT_TRUE(s->waitFor("Not On File")) << s->lastCapture();
  const int on_file = BoxFigure(*s, 15, "On File");
  EXPECT_EQ(BoxFigure(*s, 17, "Missing"), on_file);
  for (const DemoTicket& t : {a, b, DemoTicket{"99999", "1", "Z1"}}) {
    field(*s, t.location);
    field(*s, t.ticket);
    field(*s, t.department);
  }
  ASSERT_TRUE(s->waitFor("    4 ")) << s->lastCapture();
  EXPECT_EQ(BoxFigure(*s, 15, "On File"), on_file);
  EXPECT_EQ(BoxFigure(*s, 16, "Counted"), 2);
  EXPECT_EQ(BoxFigure(*s, 17, "Missing"), on_file - 2);
  EXPECT_EQ(BoxFigure(*s, 19, "Not On File"), 1);

  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("Count Summary")) << s->lastCapture();
  EXPECT_TRUE(std::regex_search(s->capture(), std::regex(R"(Lines Entered This Sitting +3)"))) << s->lastCapture();
  EXPECT_TRUE(std::regex_search(s->capture(), std::regex(R"(Counted Twice +0)"))) << s->lastCapture();
  s->sendKeys({"Enter"});
  ASSERT_TRUE(s->waitFor("Select Option")) << s->lastCapture();

  voidLine(*s, 2);  // b
  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("Select Option"));

  s->sendText("5");
  ASSERT_TRUE(s->waitFor("Press <+> Keep 3 Lines")) << s->lastCapture();
  s->sendText("+");
  ASSERT_TRUE(s->waitFor("Select Option"));

  s->sendText("11");  // the second count: b
  ASSERT_TRUE(s->waitFor("Dept Nmbr")) << s->lastCapture();
  field(*s, b.location);
  field(*s, b.ticket);
  field(*s, b.department);
  ASSERT_TRUE(s->waitFor("    2 ")) << s->lastCapture();
  EXPECT_EQ(BoxFigure(*s, 16, "Counted"), 1);
  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("Count Summary")) << s->lastCapture();
  s->sendKeys({"Enter"});
  ASSERT_TRUE(s->waitFor("Select Option"));

  s->sendText("6");
  ASSERT_TRUE(s->waitFor("Count # To Print")) << s->lastCapture();
  EXPECT_TRUE(std::regex_search(s->row(5), std::regex(R"(^ +1 +1996-01-15 +14:05 +\d+ +2 +1 +)"))) << s->lastCapture();
  field(*s, "1");
  ASSERT_TRUE(s->waitFor("Select Option")) << s->lastCapture();
  std::string printed;
  const auto printed_whole = [&] {
    return printed.find("TOTAL MISSING DOLLARS", printed.rfind("MISSING BOTH TIMES")) != std::string::npos;
  };
  for (int i = 0; i < 100 && !printed_whole(); ++i) {
    ::usleep(50000);
    printed = ReadAll(dir_ / "report.prn");
  }
  const std::set<std::string> both = MissingBothTickets(printed);
  EXPECT_EQ(both.count(a.ticket), 0u);  // counted the first time
  EXPECT_EQ(both.count(b.ticket), 0u);  // counted now (voided the first time)
  EXPECT_EQ(both.count(racked_[2].ticket), 1u) << printed.substr(printed.rfind("MISSING BOTH TIMES"));
  EXPECT_NE(printed.find("TOTAL MISSING TICKETS  " + std::to_string(on_file - 2) + "\r\n"), std::string::npos);

  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("Shop Programs")) << s->lastCapture();
  s->sendText("0");
  EXPECT_TRUE(s->waitFor("physcnt ended 0")) << s->lastCapture();
}

}  // namespace
}  // namespace shop::e2e
