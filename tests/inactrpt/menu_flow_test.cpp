// The program's menu flow on the virtual console: the threshold menu, the
// printer prompt, the report, and the ways back out.
#include <gtest/gtest.h>

#include "platform/console.h"
#include "programs/inactrpt/inactrpt.h"
#include "storage/keyed_access.h"
#include "tests/inactrpt/inactrpt_test_support.h"
#include "tests/support/golden.h"

namespace shop::inactrpt {
namespace {

class MenuFlowTest : public testing::InactivityShopTest {
 protected:
  MenuFlowTest() {
    startUp();
    addCustomers({{"5550102", "Baker", "Brian", "C", "012088", "1234.56", "87", "45.5", "3"},
                  {"5550103", "Carter", "", "C", "041088", "99.99", "12"},
                  {"5550107", "Garcia", "Gina", "C", "010187", "7", "1"}});
    addTickets({"5550107"});
  }

  // Runs the program on the typed keys until it ends; its exit code.
  int runToEnd(const std::string& keys) {
    console.type(keys);
    return exitCodeOf([&] { RunInactivityReports(p); });
  }
  // Runs the program on the typed keys until it waits for more.
  void runUntilIdle(const std::string& keys) {
    console.type(keys);
    EXPECT_THROW(RunInactivityReports(p), platform::KeyboardGone);
  }
  bool shows(const std::string& text) const {
    for (int r = 1; r <= 25; ++r)
      if (row(r).find(text) != std::string::npos) return true;
    return false;
  }
  bool filesClosed() {
    return storage::RandomFileAt(p, p.records.CustomerFileNumber) == nullptr &&
           storage::RandomFileAt(p, p.records.TicketFileNumber) == nullptr;
  }
};

constexpr const char* kEsc = "\x1b";

TEST_F(MenuFlowTest, ShowsTheThresholdMenuUnderTheTitleBar) {
  runUntilIdle("");
  EXPECT_EQ(textAt(1, 2, 20), "Customer Inactivity");
  EXPECT_NE(row(1).find("Best Cleaners"), std::string::npos);
  EXPECT_EQ(textAt(1, 72, 79), "06/15/88");
  // Columns 20 to 56 are 37 characters, so the trailing blanks are compared as well.
  EXPECT_EQ(textAt(5, 20, 56), "Cash Customer Inactivity Reports     ");
  EXPECT_EQ(textAt(7, 20, 56), "1   Customers Inactive Over 30 Days  ");
  EXPECT_EQ(textAt(9, 20, 56), "2   Customers Inactive Over 60 Days  ");
  EXPECT_EQ(textAt(11, 20, 56), "3   Customers Inactive Over 90 Days  ");
  EXPECT_NE(row(22).find("<Esc>"), std::string::npos);
  EXPECT_EQ(textAt(25, 1, 13), "Select Option");
}

class ChoiceTest : public MenuFlowTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChoiceTest, EachItemPrintsItsThresholdAndTheMenuComesBack) {
  const int item = GetParam();
  // The digit chooses the item and the minus answers the printer prompt; the keys then run out in
  // the menu that comes back.
  runUntilIdle(std::to_string(item) + "-");
  ASSERT_EQ(printer.jobs.size(), 1u);
  const std::string& job = printer.jobs[0];
  EXPECT_NE(job.find("OVER " + std::to_string(30 * item) + " DAYS"), std::string::npos);
  EXPECT_NE(job.find("Baker,Brian"), std::string::npos);
  // Carter's 65 days are over 30 and 60 but not over 90, so items 1 and 2 list him and item 3 does
  // not.
  EXPECT_EQ(job.find("Carter") != std::string::npos, item < 3);  // 65 days
  EXPECT_EQ(job.find("Garcia"), std::string::npos);
  EXPECT_EQ(textAt(25, 1, 13), "Select Option");
  EXPECT_TRUE(filesClosed());
}

INSTANTIATE_TEST_SUITE_P(Items, ChoiceTest, ::testing::Values(1, 2, 3));

TEST_F(MenuFlowTest, EscAtThePrinterPromptGoesBackToTheMenu) {
  runUntilIdle(std::string("1") + kEsc);
  EXPECT_TRUE(printer.jobs.empty());
  EXPECT_FALSE(printer.isOpen());
  EXPECT_EQ(textAt(7, 20, 56), "1   Customers Inactive Over 30 Days  ");
  EXPECT_EQ(textAt(25, 1, 13), "Select Option");
}

TEST_F(MenuFlowTest, EscInTheMenuStartsTheMenuProgram) {
  // The chain can only start a program that is registered, so this line is what separates this
  // test from the next one.
  chain.addProgram("E$KOR", "/shop/E$KOR");
  EXPECT_EQ(runToEnd(kEsc), 0);
  ASSERT_EQ(chain.calls().size(), 1u);
  EXPECT_EQ(chain.calls()[0].path, "/shop/E$KOR");
  EXPECT_NE(row(22).find("Please Stand By..."), std::string::npos);
}

TEST_F(MenuFlowTest, EscInTheMenuWithoutAMenuProgramEndsTheProgram) {
  EXPECT_EQ(runToEnd(kEsc), 0);
  EXPECT_TRUE(chain.calls().empty());
}

TEST_F(MenuFlowTest, AMissingTicketIndexIsShownOnceAndNothingIsPrinted) {
  // The index is removed after start-up, so the program first meets the loss when the report opens
  // its files.
  ASSERT_TRUE(files.remove("TICKETS.IDX").ok());
  // One Esc for the message, one in the menu: the program then ends.
  EXPECT_EQ(runToEnd(std::string("1-") + kEsc + kEsc), 0);
  // The printer was already opened when the index failed, which leaves one job with no text in it.
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_EQ(printer.jobs[0], "");
  EXPECT_TRUE(filesClosed());
}

// CUSTOMER.DAT cut short of the customers its index names: the walk names
// the first one past the end, once, and nothing is printed.
TEST_F(MenuFlowTest, ACustomerFileShorterThanItsIndexIsNamedOnceAndNothingIsPrinted) {
  files.bytes("C:CUSTOMER.DAT").resize(248);
  runUntilIdle("1-");
  EXPECT_TRUE(shows("CUSTOMER.DAT Holds 1 Record; The Index Names Record 2"));
  EXPECT_EQ(runToEnd(std::string("1-") + kEsc + kEsc), 0);
  ASSERT_FALSE(printer.jobs.empty());
  for (const std::string& job : printer.jobs) EXPECT_EQ(job, "");
  EXPECT_TRUE(filesClosed());
}

}  // namespace
}  // namespace shop::inactrpt
