// Keys the suite does not know, typed into the demo menu on a real terminal
// (tmux, 80 x 25) under each terminal type: Alt with a key and modified
// arrows change nothing, Esc alone still backs out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/terminal_types.h"
#include "tests/e2e/tmux_session.h"
#include "tests/ui/shop_key_tables.h"

namespace shop::e2e {
namespace {

class UnknownKeys : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    shop_ = std::filesystem::temp_directory_path() / ("keys_e2e_" + std::to_string(::getpid()));
    std::filesystem::create_directories(shop_);
    std::ofstream(shop_ / "KR3.MAS", std::ios::binary) << ui::testing::kShopKeyTables;
  }
  void TearDown() override { std::filesystem::remove_all(shop_); }

  std::filesystem::path shop_;
};

TEST_P(UnknownKeys, ChangeNothingInAMenuOrAField) {
  TmuxSession::Options options;
  options.term = GetParam();
  options.working_dir = shop_.string();
  const std::string demo = ShellQuote(BinDir() + "/menudemo") + "; echo \"demo ended $?\"; sleep 60";
  TmuxSession s("sh -c " + ShellQuote(demo), options);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.waitFor("Select Option")) << s.lastCapture();

  // Read as Esc, Alt+2 would end the demo; read as 2, it would choose item 2.
  s.sendKeys({"M-2", "S-Up", "C-Right", "Enter"});
  ASSERT_TRUE(s.waitFor("Entry Method")) << s.lastCapture();
  EXPECT_EQ(s.lastCapture().find("Not In This Demo"), std::string::npos) << s.lastCapture();

  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitFor("Keyboard Entry")) << s.lastCapture();
  // Read as Esc, Alt+x would end the entry; as text, x and [1;5C would be typed.
  s.sendKeys({"M-x", "C-Right", "S-Up", "M-Up"});
  s.sendText("ab");
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitFor("Location      ab ")) << s.lastCapture();
  EXPECT_EQ(s.row(10), "                    ║  Location      ab                  ║");

  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitFor("Entry Method")) << s.lastCapture();
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitForNot("Entry Method")) << s.lastCapture();
  s.sendKeys({"Escape"});
  EXPECT_TRUE(s.waitFor("demo ended 0")) << s.lastCapture();
}

INSTANTIATE_TEST_SUITE_P(Terminals, UnknownKeys, kTerminalTypes, TerminalTestName);

}  // namespace
}  // namespace shop::e2e
