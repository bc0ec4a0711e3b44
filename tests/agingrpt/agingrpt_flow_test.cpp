/*
 * Runs the whole program from typed keys and checks its exit code, the print jobs, the screen and
 * the hand-over to the menu program. The fixture's constructor starts the station and writes the
 * shop, so a test only changes what it needs before it types. A digit chooses a report, a minus
 * answers the printer prompt, and Esc goes back one step.
 */
#include <gtest/gtest.h>

#include "programs/agingrpt/agingrpt.h"
#include "programs/agingrpt/report_run.h"
#include "tests/locrpt/ticket_shop.h"

namespace shop::agingrpt {
namespace {

class AgingrptFlow : public shop::testing::TicketShopTest {
 protected:
  AgingrptFlow() {
    startUp(app::kAgingrptStartUp, 8);
    writeShop(shop::testing::SpecialTickets());
    chain.addProgram("E$KOR", "/shop/E$KOR");
  }
  int run(const std::string& keys) {
    console.type(keys);
    return exitCodeOf([&] { RunAgingrpt(p); });
  }
  // The size is tested first, so that calls()[0] is read only when there is one; a second
  // hand-over also fails.
  bool chainedToMenu() const { return chain.calls().size() == 1 && chain.calls()[0].path == "/shop/E$KOR"; }
};

TEST_F(AgingrptFlow, EscInTheMenuLeavesForTheMenuProgram) {
  EXPECT_EQ(run("\x1b"), 0);
  EXPECT_TRUE(chainedToMenu());
  EXPECT_TRUE(printer.jobs.empty());
  EXPECT_TRUE(screenShows("Inventory Aging Reports"));
  EXPECT_TRUE(screenShows("4   All inventory"));
}

TEST_F(AgingrptFlow, EachChoicePrintsItsReportAndTheMenuComesBack) {
  EXPECT_EQ(run("3-" "4-" "\x1b"), 0);
  ASSERT_EQ(printer.jobs.size(), 2u);
  EXPECT_NE(printer.jobs[0].find("INVENTORY AGING REPORT - OVER 90"), std::string::npos);
  EXPECT_NE(printer.jobs[1].find("INVENTORY AGING REPORT - ALL"), std::string::npos);
  EXPECT_NE(printer.jobs[1].find("AGED TICKETS                    9"), std::string::npos);
  EXPECT_TRUE(chainedToMenu());
}

TEST_F(AgingrptFlow, EscAtThePrinterPromptGoesBackToTheMenu) {
  // The first Esc leaves the printer prompt, the second the menu.
  EXPECT_EQ(run("1\x1b" "\x1b"), 0);
  EXPECT_TRUE(printer.jobs.empty());
  EXPECT_TRUE(chainedToMenu());
}

TEST_F(AgingrptFlow, ASortErrorWaitsForEscAndTheMenuComesBack) {
  writeShop({shop::testing::SpecialTickets().back()});
  EXPECT_EQ(run("4-\x1b" "\x1b"), 0);
  // There is one job, and it is empty: the printer was already open when the sort failed. After
  // Esc at the prompt there is none.
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_EQ(printer.jobs[0], "");
  EXPECT_TRUE(chainedToMenu());
}

TEST_F(AgingrptFlow, ATicketFileShorterThanItsIndexIsNamedOnceAndNothingIsPrinted) {
  expectCutTicketFileNamedOnce([&] { RunAgingrpt(p); }, "4-");
  EXPECT_TRUE(chainedToMenu());
}

TEST_F(AgingrptFlow, AMissingOperatorListEndsTheProgramBeforeTheSortLeavesItsFile) {
  ASSERT_TRUE(files.remove("C:OPERATOR.DAT").ok());
  EXPECT_EQ(run("4-"), 1);
  EXPECT_TRUE(screenShows("File C:OPERATOR.DAT Not Found"));
  // The operator list is needed before the sort runs, so a failure there must leave no sort output
  // behind.
  EXPECT_FALSE(files.exists(SortedFile(p)));
  EXPECT_TRUE(printer.jobs.empty());
}

// An Esc typed while the report runs is dropped when it ends: the menu comes
// back, says where the report went, and only the Esc typed later leaves.
TEST_F(AgingrptFlow, AnEscTypedDuringTheReportIsDiscarded) {
  console.keepFrames();
  // Work must take time here, or no key could arrive in the middle of the report.
  console.setWorkMs(100);
  console.type("4-");
  console.type("\x1b", 10);  // while the report prints
  console.pause(60000);
  EXPECT_EQ(run("\x1b"), 0);
  EXPECT_TRUE(chainedToMenu());
  // Had the early Esc been kept, it would have left the menu and the later one would still be
  // waiting.
  EXPECT_EQ(console.pendingKeys(), 0u);  // the later Esc left the menu
  ASSERT_EQ(printer.jobs.size(), 1u);
  const size_t note = console.frameShowing("Printed 1 Page To MEMORY");
  ASSERT_LT(note, console.frames().size());
  // The search starts at the note's frame, so the menu shown before the report does not count.
  const size_t menu = console.frameShowing("Inventory Aging Reports", note);  // waiting for its key
  ASSERT_LT(menu, console.frames().size());
  EXPECT_NE(console.frames()[menu].find("Printed 1 Page To MEMORY"), std::string::npos);
}

}  // namespace
}  // namespace shop::agingrpt
