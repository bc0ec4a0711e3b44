#include <gtest/gtest.h>

#include "programs/locrpt/locrpt.h"
#include "programs/locrpt/report_run.h"
#include "tests/locrpt/ticket_shop.h"

namespace shop::locrpt {
namespace {

class LocrptFlow : public shop::testing::TicketShopTest {
 protected:
  LocrptFlow() {
    startUp(app::kLocrptStartUp, 8);
    writeShop(shop::testing::SpecialTickets());
    chain.addProgram("E$KOR", "/shop/E$KOR");
  }
  int run(const std::string& keys) {
    console.type(keys);
    return exitCodeOf([&] { RunLocrpt(p); });
  }
  bool chainedToMenu() const { return chain.calls().size() == 1 && chain.calls()[0].path == "/shop/E$KOR"; }
};

TEST_F(LocrptFlow, EscOnTheMainScreenLeavesWithoutPrinting) {
  EXPECT_EQ(run("\x1b"), 0);
  EXPECT_TRUE(chainedToMenu());
  EXPECT_TRUE(printer.jobs.empty());
  EXPECT_TRUE(screenShows("Inventory Location/Ticket Report"));
}

TEST_F(LocrptFlow, EscAtThePrinterPromptGoesBackToTheMainPrompt) {
  EXPECT_EQ(run("+\x1b\x1b"), 0);
  EXPECT_TRUE(chainedToMenu());
  EXPECT_TRUE(printer.jobs.empty());
}

TEST_F(LocrptFlow, PlusThenMinusPrintsTheReportAndReturnsToTheMenu) {
  EXPECT_EQ(run("+-"), 0);
  EXPECT_TRUE(chainedToMenu());
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_NE(printer.jobs[0].find("Total Tickets:                    9"), std::string::npos);
  EXPECT_TRUE(screenShows("Sorting On Location Code...Finished"));
  EXPECT_TRUE(screenShows("Sorting On Ticket #....Finished"));
}

TEST_F(LocrptFlow, ASortErrorWaitsForEscThenReturnsToTheMenu) {
  writeShop({shop::testing::SpecialTickets().back()});
  EXPECT_EQ(run("+-\x1b"), 0);
  EXPECT_TRUE(chainedToMenu());
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_EQ(printer.jobs[0], "");
}

TEST_F(LocrptFlow, AMissingTicketIndexEndsTheReportWithOneMessage) {
  ASSERT_TRUE(files.remove("C:TICKETS.IDX").ok());
  EXPECT_EQ(run("+-\x1b"), 0);
  EXPECT_TRUE(chainedToMenu());
  EXPECT_EQ(printer.jobs.at(0), "");
}

TEST_F(LocrptFlow, ATicketFileShorterThanItsIndexIsNamedOnceAndNothingIsPrinted) {
  expectCutTicketFileNamedOnce([&] { RunLocrpt(p); }, "+-");
  EXPECT_TRUE(chainedToMenu());
}

TEST_F(LocrptFlow, AMissingOperatorListEndsTheProgramBeforeTheSortsLeaveTheirFiles) {
  ASSERT_TRUE(files.remove("C:OPERATOR.DAT").ok());
  EXPECT_EQ(run("+-"), 1);
  EXPECT_TRUE(screenShows("File C:OPERATOR.DAT Not Found"));
  EXPECT_FALSE(files.exists(LocationOrderFile(p)));
  EXPECT_FALSE(files.exists(TicketOrderFile(p)));
}

}  // namespace
}  // namespace shop::locrpt
