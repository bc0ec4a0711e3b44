// Two stations as two Unix users (numeric ids of the shop's group, no
// accounts made) running physcnt in one shop: shopdata who lists both, and
// the one refused the physical file is told which station holds it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "tests/e2e/demo_shop.h"
#include "tests/e2e/tmux_session.h"

namespace shop::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kGroup = "61100";

class WhoE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    if (::geteuid() != 0) GTEST_SKIP() << "switching users needs root";
    dir_ = fs::temp_directory_path() / ("who_e2e_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    const std::string shopdata = ShellQuote(BinDir() + "/shopdata");
    ASSERT_EQ(std::system((shopdata + " demo " + dir_.string() + " --tickets 20 --customers 4 > /dev/null").c_str()), 0);
    // A setgid directory of the shop's group, its files writable by the group.
    ASSERT_EQ(std::system(("chgrp -R " + std::string(kGroup) + " " + dir_.string() + " && chmod -R g+rw " +
                           dir_.string() + " && chmod 02775 " + dir_.string()).c_str()),
              0);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // physcnt as the user on the connection, at its main menu.
  std::unique_ptr<TmuxSession> station(const std::string& user, int connection) {
    TmuxSession::Options options;
    options.working_dir = dir_.string();
    options.env["SHOP_CONNECTION"] = std::to_string(connection);
    options.env["SHOP_PRINTER"] = "/dev/null";
    const std::string run = "umask 002; exec setpriv --reuid=" + user + " --regid=" + kGroup + " --clear-groups " +
                            ShellQuote(BinDir() + "/physcnt");
    auto s = std::make_unique<TmuxSession>("sh -c " + ShellQuote(run), options);
    EXPECT_TRUE(s->started());
    EXPECT_TRUE(s->waitFor("Select Option")) << s->lastCapture();
    return s;
  }
  // Option 1, method 1: adds tickets, and so takes the physical file.
  static void addTickets(TmuxSession& s) {
    s.sendText("1");
    ASSERT_TRUE(s.waitFor("Select Physical Method")) << s.lastCapture();
    s.sendText("1");
  }
  std::string who() const { return CommandOutput(ShellQuote(BinDir() + "/shopdata") + " who " + dir_.string()); }

  fs::path dir_;
};

TEST_F(WhoE2e, ListsTwoStationsOfTwoUsersAndTheLockMessageNamesTheHolder) {
  EXPECT_EQ(who(), dir_.string() + ": no station is running a program of the suite\n");
  auto alice = station("61101", 3);
  auto bob = station("61102", 5);
  addTickets(*bob);
  ASSERT_TRUE(bob->waitFor("Lines Entered: 0")) << bob->lastCapture();
  const std::string listed = who();
  const std::regex line3("\n3 +uid 61101 +physcnt +\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n");
  const std::regex line5("\n5 +uid 61102 +physcnt +\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d +TPhyscal.INV\n");
  EXPECT_TRUE(std::regex_search(listed, line3)) << listed;
  EXPECT_TRUE(std::regex_search(listed, line5)) << listed;

  addTickets(*alice);
  EXPECT_TRUE(alice->waitFor("* Physical File Locked By Station 5 *")) << alice->lastCapture();
  alice->sendKeys({"Escape"});
  // Once station 5 lets go, station 3 takes the file.
  bob->sendKeys({"Escape"});  // the entry ends at its summary; a key leaves it
  ASSERT_TRUE(bob->waitFor("Count Summary")) << bob->lastCapture();
  bob->sendKeys({"Enter"});
  ASSERT_TRUE(bob->waitFor("Select Option")) << bob->lastCapture();
  ASSERT_TRUE(alice->waitFor("Select Option")) << alice->lastCapture();
  addTickets(*alice);
  EXPECT_TRUE(alice->waitFor("Lines Entered: 0")) << alice->lastCapture();
  EXPECT_TRUE(std::regex_search(who(), std::regex("\n3 +uid 61101 .* TPhyscal.INV\n"))) << who();
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "SHOP.WHO").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0060, 0060u) << "the presence record must be the group's to write";
}

}  // namespace
}  // namespace shop::e2e
