// The tools' command lines: --help and --version answered on standard
// output without taking the screen, indexkit's help and checker, and what
// cmake --install puts where.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/shell_run.h"

namespace shop {
namespace {

namespace fs = std::filesystem;

using Output = testing::ShellResult;

// No terminal: standard input is empty.
Output Shell(const std::string& command) { return testing::RunShell(command + " </dev/null"); }

// The single quotes keep the shell from expanding the dollar sign: unquoted, E$KOR would reach it
// as E followed by the value of a variable KOR. Neither the directory nor the name may hold a
// single quote itself.
std::string Bin(const std::string& name) { return "'" + std::string(SHOP_BIN_DIR) + "/" + name + "'"; }

struct InfoCase {
  // The arguments go to the shell as they stand, so a case that needs quoting brings its own, as
  // 'F\1\1' does to keep its backslashes.
  std::string program, args;
  int exit_code;
  // Text looked for anywhere in standard output, not the whole of it.
  std::string shows;
};

// GoogleTest prints a failing case's parameter with this; it has to stay in the namespace of
// InfoCase to be found.
std::ostream& operator<<(std::ostream& out, const InfoCase& c) { return out << c.program << " " << c.args; }

class InfoOptionTest : public ::testing::TestWithParam<InfoCase> {};

// Without a terminal a full-screen start would fail: an answer on standard
// output with status 0 shows that none was tried.
TEST_P(InfoOptionTest, AnswersOnStandardOutput) {
  const InfoCase& c = GetParam();
  // Standard error is dropped, so a help text written there would not be found below.
  const Output r = Shell(Bin(c.program) + " " + c.args + " 2>/dev/null");
  EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
  EXPECT_NE(r.out.find(c.shows), std::string::npos) << r.out;
}

// No name generator is given, so the cases are numbered by position, from 0: one put in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Tools, InfoOptionTest,
    ::testing::Values(InfoCase{"keyview", "--help", 0, "Usage: shop-keyview"},
                      InfoCase{"keyview", "--version", 0, "shop-keyview 1.0.0"},
                      InfoCase{"menudemo", "--help", 0, "Usage: menudemo"},
                      InfoCase{"menudemo", "--version", 0, "menudemo 1.0.0"},
                      InfoCase{"E$KOR", "--help", 0, "The menu of the shop programs"},
                      InfoCase{"E$KOR", "--version", 0, "E$KOR 1.0.0"},
                      InfoCase{"E$KOR", "--bogus", 2, ""},
                      InfoCase{"indexkit", "--version", 0, "indexkit 1.0.0"},
                      InfoCase{"indexkit", "--help", 0, "S\\K\\S\\KEY"},
                      InfoCase{"indexkit", "--help", 0, "  K     a key number"},
                      InfoCase{"indexkit", "--help", 0, "  144  another station holds the index's lock"},
                      InfoCase{"indexkit", "--help", 0, "   12  not found: left on the next entry"},
                      InfoCase{"indexkit", "--frobnicate", 2, ""},
                      InfoCase{"physcnt", "--help", 0, "Usage: physcnt [--help | --version]"},
                      InfoCase{"physcnt", "--version", 0, "physcnt 1.0.0"},
                      InfoCase{"agingrpt", "--help", 0, "The inventory aging report, full screen"},
                      InfoCase{"agingrpt", "--version", 0, "agingrpt 1.0.0"},
                      InfoCase{"locrpt", "--help", 0, "Usage: locrpt"},
                      InfoCase{"locrpt", "--version", 0, "locrpt 1.0.0"},
                      InfoCase{"inactrpt", "--help", 0, "Usage: inactrpt"},
                      InfoCase{"inactrpt", "--version", 0, "inactrpt 1.0.0"},
                      InfoCase{"inactrpt", "--bogus", 2, ""},
                      InfoCase{"shopprint", "--help", 0, "usage: shopprint FILE --type N"},
                      InfoCase{"indexkit", "'F\\1\\1'", 0, "11\t0\t"}));

class ToolDirTest : public ::testing::Test {
 protected:
  // The process id keeps test processes running side by side apart; what an earlier process with
  // the same id left behind is removed first.
  ToolDirTest() : dir(fs::temp_directory_path() / ("tools_cli_" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // Runs after a failed ASSERT too, which only leaves the test body.
  ~ToolDirTest() override { fs::remove_all(dir); }
  fs::path dir;
};

// The checker takes a host path from any directory, and a DOS name there.
TEST_F(ToolDirTest, IndexkitChecksAnIndexGivenByAHostPathFromAnywhere) {
  // Goes into the commands below unquoted, so the temporary directory's path must hold no blanks.
  const std::string shop = (dir / "shop").string();
  ASSERT_EQ(Shell("SHOP_CLOCK=1996-07-15 " + Bin("shopdata") + " demo " + shop + " --tickets 20 --customers 3").exit_code, 0);
  const Output sound = Shell("cd / && " + Bin("indexkit") + " --check " + shop + "/TICKETS.IDX");
  EXPECT_EQ(sound.exit_code, 0) << sound.out;
  EXPECT_EQ(sound.out, shop + "/TICKETS.IDX: sound\n");
  // The DOS name carries no directory, hence the change into the shop first.
  EXPECT_EQ(Shell("cd " + shop + " && " + Bin("indexkit") + " --check C:TICKETS.IDX").exit_code, 0);
  // The damage is done to the map file, while the check is still asked about, and must answer
  // under, the name of the index.
  fs::resize_file(dir / "shop" / "TICKETS.MAP", 10);
  const Output damaged = Shell("cd / && " + Bin("indexkit") + " --check " + shop + "/TICKETS.IDX");
  EXPECT_EQ(damaged.exit_code, 1) << damaged.out;
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the wording of the finding open.
  EXPECT_EQ(damaged.out.rfind(shop + "/TICKETS.IDX: ", 0), 0u) << damaged.out;
}

// cmake --install: the tools under names of the suite, the menu under the
// name the programs return to and a link, no demo, and the man pages.
TEST_F(ToolDirTest, InstallPutsTheToolsUnderTheSuitesNames) {
  // The build tree is taken to be the directory right above the programs: /b/bin gives /b. A
  // trailing slash on SHOP_BIN_DIR would give /b/bin instead.
  const std::string build = fs::path(SHOP_BIN_DIR).parent_path().string();
  // The prefix given here overrides the configured one, so the installation lands in the scratch
  // directory.
  const Output installed = Shell("cmake --install " + build + " --prefix " + dir.string() + " 2>&1");
  ASSERT_EQ(installed.exit_code, 0) << installed.out;
  for (const char* file : {"bin/shopdata", "bin/indexkit", "bin/shop-keyview", "bin/E$KOR", "share/man/man1/shopdata.1",
                           "share/man/man1/indexkit.1", "share/man/man1/E$KOR.1", "share/man/man7/shop-settings.7",
                           "share/man/man1/physcnt.1", "share/man/man1/agingrpt.1", "share/man/man1/locrpt.1",
                           "share/man/man1/inactrpt.1", "share/man/man1/shopprint.1"}) {
    EXPECT_TRUE(fs::exists(dir / file)) << file;
  }
  EXPECT_TRUE(fs::is_symlink(dir / "bin" / "shop-menu"));
  // The link's stored text is compared, not its resolved target: being relative, it still holds
  // when the installed tree is moved.
  EXPECT_EQ(fs::read_symlink(dir / "bin" / "shop-menu"), "E$KOR");
  EXPECT_FALSE(fs::exists(dir / "bin" / "menudemo"));
  // Installed as shop-keyview only; the build tree's name must not appear beside it.
  EXPECT_FALSE(fs::exists(dir / "bin" / "keyview"));
  // Runs the installed copy through the link, which Bin would not reach; the answer carries the
  // program's own name, not the link's.
  EXPECT_EQ(Shell("'" + (dir / "bin" / "shop-menu").string() + "' --version").out, "E$KOR 1.0.0\n");
}

}  // namespace
}  // namespace shop
