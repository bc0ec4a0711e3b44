// The suite's programs on a real terminal, as the tools see them: outside a
// shop a program says so on leaving, and while one runs in a shop the shop
// cannot be reindexed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_program.h"
#include "platform/locks.h"
#include "storage/network.h"
#include "tests/e2e/tmux_session.h"
#include "tests/ui/shop_key_tables.h"

namespace shop::e2e {
namespace {

namespace fs = std::filesystem;

// Gives each test a scratch directory and a way to run the menu in tmux inside a chosen directory.
// The tests wait on the captured screen for the menu's progress and exit status, then read its
// messages from the stderr file in dir_, which lies outside the directory the menu runs in.
class SuiteInShell : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    // The process id keeps test processes running at the same time apart; a leftover directory of
    // the same name is cleared before use.
    dir_ = fs::temp_directory_path() / ("tools_e2e_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The menu in dir, its standard error kept in a file, then its status.
  std::unique_ptr<TmuxSession> startMenu(const fs::path& dir) {
    TmuxSession::Options options;
    options.working_dir = dir.string();
    options.env["SHOP_CLOCK"] = "1996-01-15 14:05";
    // Quoted twice: the paths for the inner shell, so the $ in the program name stays literal,
    // then the whole line for sh -c, so $? is expanded only after the menu ends. The sleep keeps
    // the pane open long enough for the status line to be captured.
    const std::string menu = ShellQuote(BinDir() + "/E$KOR") + " 2>" + ShellQuote((dir_ / "stderr").string()) +
                             "; echo \"menu ended $?\"; sleep 60";
    auto session = std::make_unique<TmuxSession>("sh -c " + ShellQuote(menu), options);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(session->started());
    return session;
  }
  // Complete only once "menu ended" is on the screen, since the shell prints that after the menu
  // exits. A file that cannot be opened reads as empty text.
  std::string stderrText() const {
    std::ifstream in(dir_ / "stderr");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
};

TEST_F(SuiteInShell, OutsideAShopTheMenuKeepsItsMessageAndSaysHowToMakeOne) {
  fs::create_directories(dir_ / "empty");
  auto s = startMenu(dir_ / "empty");
  ASSERT_TRUE(s->waitFor("menu ended 1")) << s->lastCapture();
  const std::string err = stderrText();
  EXPECT_NE(err.find("File KR3.MAS Not Found"), std::string::npos) << err;
  EXPECT_NE(err.find("E$KOR: this is not a shop directory (no Kr1.Mas); run the program in a shop's directory, or "
                     "make one with: shopdata new DIR\n"),
            std::string::npos)
      << err;
}

TEST_F(SuiteInShell, ReindexIsRefusedWhileTheMenuRunsInTheShop) {
  const fs::path shop = dir_ / "shop";
  ASSERT_EQ(std::system(("SHOP_CLOCK=1996-01-15 " + ShellQuote(BinDir() + "/shopdata") + " demo " +
                         ShellQuote(shop.string()) + " --tickets 10 --customers 2 >/dev/null")
                            .c_str()),
            0);
  auto s = startMenu(shop);
  // The menu must be up before reindex is tried, or reindex could run first and succeed.
  ASSERT_TRUE(s->waitFor("Select Program")) << s->lastCapture();
  const std::string reindex = ShellQuote(BinDir() + "/shopdata") + " reindex " + ShellQuote(shop.string());
  EXPECT_NE(std::system((reindex + " 2>/dev/null").c_str()), 0);
  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("menu ended 0")) << s->lastCapture();
  // The same command now succeeds, which ties the earlier refusal to the running menu and not to
  // the shop or the arguments.
  EXPECT_EQ(std::system((reindex + " >/dev/null").c_str()), 0);
  EXPECT_EQ(stderrText(), "");
}

// While reindex holds the shop (its claim and every station's presence), a
// program started is refused with the reason, not left to run beside it.
TEST_F(SuiteInShell, AProgramStartedWhileReindexRunsIsRefusedWithTheReason) {
  const fs::path shop = dir_ / "shop";
  ASSERT_EQ(std::system(("SHOP_CLOCK=1996-01-15 " + ShellQuote(BinDir() + "/shopdata") + " demo " +
                         ShellQuote(shop.string()) + " --tickets 10 --customers 2 >/dev/null")
                            .c_str()),
            0);
  // The test process takes the locks itself, so the outcome does not depend on how long a real
  // reindex lasts. The object lives to the end of the test, past the menu's start and exit.
  platform::FileLockService reindex((shop / "SHOP.LCK").string(), 0, "");
  std::vector<std::string> claims = {storage::kReindexClaim};
  // Connections 0 to 255 give 256 presence names, 257 claims with the reindex one, requested in a
  // single call.
  for (int connection = 0; connection <= 255; ++connection) claims.push_back(app::StationPresenceName(connection));
  bool granted = false;
  // The call succeeding and the locks being granted are separate results, so both are checked.
  ASSERT_TRUE(reindex.lockSet(claims, false, &granted).ok());
  ASSERT_TRUE(granted);
  auto s = startMenu(shop);
  ASSERT_TRUE(s->waitFor("menu ended 1")) << s->lastCapture();
  EXPECT_NE(stderrText().find("E$KOR: shopdata reindex is rebuilding the indexes of this shop; start E$KOR again "
                              "when it has finished"),
            std::string::npos)
      << stderrText();
}

}  // namespace
}  // namespace shop::e2e
