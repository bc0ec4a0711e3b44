/*
 * Checks how leaving a program hands over to the menu program, and that requiring a file that
 * exists lets the caller go on. The fixture's chain records lookups and starts instead of
 * replacing the process, so ExitToMenu ends in a ProgramExit whose code the test can read.
 */
#include "app/exit.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/case_name.h"
#include "tests/startup/shop_fixture.h"

namespace shop::app {
namespace {

using testing::ShopTest;

struct ExitCase {
  bool menu_program_there;
  bool replace_fails;
  int exit_code;
};
void PrintTo(const ExitCase& c, std::ostream* os) {
  *os << (c.menu_program_there ? "menu program there" : "no menu program") << (c.replace_fails ? ", start fails" : "");
}

class LeavingTheProgram : public ShopTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(LeavingTheProgram, ChainsToTheMenuProgramWhenItIsThere) {
  p.shop.MenuProgram = "E$KOR";
  if (GetParam().menu_program_there) chain.addProgram("E$KOR", "/shop/E$KOR");
  // A start that fails gives exit code 1, while a menu program that is not found is an ordinary
  // end with 0.
  if (GetParam().replace_fails) chain.failReplace(platform::Status::FromErrno("cannot start", "/shop/E$KOR", EACCES));

  EXPECT_EQ(exitCodeOf([&] { ExitToMenu(p); }), GetParam().exit_code);

  EXPECT_NE(row(22).find("Please Stand By..."), std::string::npos);
  // The lookup is made once in each case; a start is attempted only after it succeeds.
  ASSERT_EQ(chain.lookups(), std::vector<std::string>{"E$KOR"});
  ASSERT_EQ(chain.calls().size(), GetParam().menu_program_there ? 1u : 0u);
  if (GetParam().menu_program_there) {
    EXPECT_EQ(chain.calls()[0].path, "/shop/E$KOR");
    EXPECT_EQ(chain.calls()[0].argv, std::vector<std::string>{"E$KOR"});
  }
}

INSTANTIATE_TEST_SUITE_P(Menus, LeavingTheProgram,
                         ::testing::Values(ExitCase{true, false, 0}, ExitCase{false, false, 0},
                                           ExitCase{true, true, 1}),
                         test_names::Printed());

TEST_F(ShopTest, RequireFileReturnsWhenTheFileIsThere) {
  RequireFile(p, "kr1.mas");
  EXPECT_EQ(row(10).find("Not Found"), std::string::npos);
}

}  // namespace
}  // namespace shop::app
