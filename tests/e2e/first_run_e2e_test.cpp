// What a new user meets first, in a real terminal (tmux): a terminal of the
// common 80 x 24 size, and one that cannot place the cursor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/tmux_session.h"
#include "tests/ui/shop_key_tables.h"

namespace shop::e2e {
namespace {

class FirstRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    shop_ = std::filesystem::temp_directory_path() / ("first_run_e2e_" + std::to_string(::getpid()));
    std::filesystem::create_directories(shop_);
    std::ofstream(shop_ / "KR3.MAS", std::ios::binary) << ui::testing::kShopKeyTables;
  }
  void TearDown() override { std::filesystem::remove_all(shop_); }

  // The demo menu in the shop, then its exit status and whether the
  // terminal modes are the shell's again, in a shell that stays to show them.
  std::string demoThenShell() const {
    const std::string demo = "modes=$(stty -g); " + ShellQuote(BinDir() + "/menudemo") +
                             "; echo \"demo ended $?\"; [ \"$(stty -g)\" = \"$modes\" ] && echo \"modes as before\"; "
                             "sleep 60";
    return "sh -c " + ShellQuote(demo);
  }
  TmuxSession::Options options(int cols, int rows, const char* term) const {
    TmuxSession::Options o;
    o.cols = cols;
    o.rows = rows;
    o.term = term;
    o.working_dir = shop_.string();
    return o;
  }

  std::filesystem::path shop_;
};

TEST_F(FirstRun, At80x24EscLeavesTheSizeMessageWithTheTerminalRestored) {
  TmuxSession s(demoThenShell(), options(80, 24, "xterm-256color"));
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.waitFor("This terminal is 80 x 24; the screen needs 80 x 25.")) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find("Make the window at least 80 x 25 (under tmux: the pane)."), std::string::npos);
  EXPECT_NE(s.lastCapture().find("Esc leaves."), std::string::npos);
  s.sendKeys({"Enter", "Down", "q"});  // nothing to see: no key chooses anything
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitFor("demo ended 1")) << s.lastCapture();
  EXPECT_TRUE(s.waitFor("modes as before")) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find("left with Esc: the terminal is 80 x 24, the screen needs at least 80 x 25"),
            std::string::npos)
      << s.lastCapture();
  EXPECT_EQ(s.lastCapture().find("Esc leaves."), std::string::npos) << "the message went with the screen";
  EXPECT_EQ(s.lastCapture().find("Select Option"), std::string::npos) << "no screen left in the shell";
}

TEST_F(FirstRun, ATerminalThatCannotPlaceTheCursorIsRefused) {
  TmuxSession s(demoThenShell(), options(80, 25, "dumb"));
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.waitFor("demo ended 1")) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find("the terminal type \"dumb\" (TERM) cannot place the cursor"), std::string::npos)
      << s.lastCapture();
  EXPECT_TRUE(s.waitFor("modes as before")) << s.lastCapture();
  EXPECT_EQ(s.row(1).rfind("MENU DEMO: the terminal type", 0), 0u)
      << "the message on the first row, after no blank lines\n"
      << s.lastCapture();
}

}  // namespace
}  // namespace shop::e2e
