// The demo menu on a real terminal (tmux, 80 x 25): keys as a person types
// them, the screen read back, box characters included.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/tmux_session.h"
#include "tests/ui/shop_key_tables.h"

namespace shop::e2e {
namespace {

// Runs menudemo in a tmux pane, sends it keys and compares the screen read back with the expected
// text. The fixture gives each test an empty directory; the test decides whether KR3.MAS is
// written there, and start() then launches the demo in it. Keys that open or close a screen are
// followed by a wait for its text, so that later keys reach the screen they are meant for.
const char* const kMainMenuScreen =
    " MENU DEMO                          Demo Shop                          01/15/96\n"
    "\n"
    "\n"
    "  ╔═════════════════════════════╗\n"
    "  ║      Physical Inventory     ║\n"
    "  ╠═════════════════════════════╣\n"
    "  ║1  Add Physical Tickets      ║\n"
    "  ║                             ║\n"
    "  ║2  Discrepancy Report        ║\n"
    "  ║                             ║\n"
    "  ║3  Missing Tickets Report    ║\n"
    "  ║                             ║\n"
    "  ║4  Review Physical File      ║\n"
    "  ║                             ║\n"
    "  ║5  Initialize Physical File  ║\n"
    "  ╚═════════════════════════════╝\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "                          <Esc>=Exit  <Enter>=Select\n"
    "\n"
    "\n"
    "Select Option                                                  Stn: 1   2:05 PM_\n";

class MenuDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    dir_ = std::filesystem::temp_directory_path() / ("menu_e2e_" + std::to_string(::getpid()));
    // A directory left by an earlier process with the same id could still hold KR3.MAS, and the
    // test of the missing file would then fail.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void writeKeyTables() { std::ofstream(dir_ / "KR3.MAS", std::ios::binary) << ui::testing::kShopKeyTables; }

  // The demo, then its exit status in the pane.
  std::unique_ptr<TmuxSession> start() {
    TmuxSession::Options options;
    options.working_dir = dir_.string();
    // The fixed clock gives the 01/15/96 and 2:05 PM that kMainMenuScreen expects.
    options.env["SHOP_CLOCK"] = "1996-01-15 14:05";
    // The sleep keeps the pane open after the demo ends, so its exit status and last message can
    // still be read.
    const std::string demo = ShellQuote(BinDir() + "/menudemo") + "; echo \"demo ended $?\"; sleep 60";
    auto session = std::make_unique<TmuxSession>("sh -c " + ShellQuote(demo), options);
    // ASSERT_TRUE would not compile here: it returns without a value, and this function returns
    // the session.
    EXPECT_TRUE(session->started());
    return session;
  }

  std::filesystem::path dir_;
};

TEST_F(MenuDemo, MenusFieldsAndEscBackOut) {
  writeKeyTables();
  auto s = start();
  ASSERT_TRUE(s->waitFor("Select Option"));
  EXPECT_EQ(s->capture(), kMainMenuScreen);

  // From item 1 the highlight goes to 2, 3 and back to 2.
  s->sendKeys({"Down", "Down", "Up", "Enter"});  // item 2 is not in the demo
  ASSERT_TRUE(s->waitFor("Not In This Demo...Press <Esc>"));
  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("Select Option"));

  s->sendText("1");
  ASSERT_TRUE(s->waitFor("Entry Method"));
  // Rows count from 1: item 3 is the eleventh line of kMainMenuScreen. The box opens beside the
  // menu, which stays on the screen.
  EXPECT_EQ(s->row(11), "  ║3  Missing Tickets Report    ║            ╓──────────────╖");
  EXPECT_EQ(s->row(12), "  ║                             ║            ║ Entry Method ║");
  EXPECT_EQ(s->row(13), "  ║4  Review Physical File      ║            ╟──────────────╢");
  EXPECT_EQ(s->row(14), "  ║                             ║            ║ 1  Keyboard  ║");
  EXPECT_EQ(s->row(16), "  ╚═════════════════════════════╝            ║ 2  Datawand  ║");
  EXPECT_EQ(s->row(17), "                                             ╙──────────────╜");

  s->sendKeys({"Enter"});
  ASSERT_TRUE(s->waitFor("Keyboard Entry"));
  s->sendText("ab");
  s->sendKeys({"BSpace"});
  s->sendText("c");
  s->sendKeys({"Enter"});
  s->sendText("45");
  s->sendKeys({"Enter"});
  // Four digits leave the year open. Location and Ticket are read at this point, before the last
  // two digits complete the date and the entry is counted without Enter.
  s->sendText("1231");
  ASSERT_TRUE(s->waitFor("12/31/__"));
  EXPECT_EQ(s->row(10), "                    ║  Location      ac                  ║");
  EXPECT_EQ(s->row(12), "                    ║  Ticket            45              ║");
  s->sendText("96");
  ASSERT_TRUE(s->waitFor("Counted: 1"));

  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("Entry Method"));
  s->sendKeys({"Escape"});
  // The main menu was visible all along, so only the box's text going away shows that it has
  // closed.
  ASSERT_TRUE(s->waitForNot("Entry Method"));
  s->sendKeys({"Escape"});
  EXPECT_TRUE(s->waitFor("demo ended 0")) << s->lastCapture();
}

TEST_F(MenuDemo, MissingKeyTablesEndTheDemoWithTheFileNamed) {
  auto s = start();
  ASSERT_TRUE(s->waitFor("demo ended 1")) << s->lastCapture();
  EXPECT_NE(s->lastCapture().find("File KR3.MAS Not Found"), std::string::npos) << s->lastCapture();
}

}  // namespace
}  // namespace shop::e2e
