// The printed report, byte for byte, on small shops built through the record
// modules: the three thresholds, pages, an empty index and the year window.
#include <gtest/gtest.h>

#include "programs/inactrpt/inactrpt.h"
#include "tests/inactrpt/inactrpt_test_support.h"
#include "tests/support/golden.h"
#include "ui/printer.h"

namespace shop::inactrpt {
namespace {

using testing::ShopCustomer;

class ReportGoldenTest : public testing::InactivityShopTest {
 protected:
  // The report as the program prints it to an open job.
  std::string printed(int16_t inactive_days) {
    EXPECT_TRUE(printer.open().ok());
    PrintInactivityReport(p, inactive_days);
    EXPECT_TRUE(ui::EndReport(p));
    return printer.jobs.empty() ? std::string() : printer.jobs.back();
  }
};

// Today 06/15/88. In last-name order, which is the walk's order.
const std::vector<ShopCustomer> kSmallShop = {
    {"5550101", "Adams", "Amy", "C", "052088", "10", "1"},             // 25 days
    {"5550102", "Baker", "Brian", "C", "012088", "1234.56", "87", "45.5", "3"},  // 145 days
    {"5550103", "Carter", "", "C", "041088", "99.99", "12"},            // 65 days
    {"5550104", "Dawson", "Dora", "A", "010185", "500", "40"},          // account
    {"5550105", "Ellis", "", "C", "", "12.5", "2"},                     // never paid
    {"5550106", "Fischer", "Frank", "", "000000"},                      // never paid, no type
    {"5550107", "Garcia", "Gina", "C", "010187", "7", "1"},             // has a ticket
    {"555020", "Hughes", "Hal", "C", "010187"},                         // its code begins Iverson's
    {"5550201", "Iverson", "Ida", "C", "010187"},                       // has a ticket
    {"JENSEN KAR", "Jensen", "Karen", "C", "020188", "310", "25"},      // name code, 134 days
    {"5550111", "Kowalski", "Ken", "C", "030105"},                      // 2005: in the future
    {"5550112", "Lambert-Featherstonehaugh", "Louisa", "C", "122087", "1", "1"},  // 180 days, long name
    {"5550113", "Moore", "Mia", "C", "050188", "20", "2", "20", "2"},  // 44 days
    {"5550114", "Nash", "Ned", "C", "051588"},                          // 30 days: not over 30
    {"5550115", "Olsen", "Olga", "C", "051488"},                        // 31 days
};

class ThresholdTest : public ReportGoldenTest, public ::testing::WithParamInterface<int> {};

TEST_P(ThresholdTest, PrintsTheInactiveCashCustomersWithoutTickets) {
  startUp();
  addCustomers(kSmallShop);
  addTickets({"5550107", "5550201"});
  const int days = GetParam();
  shop::testing::ExpectGolden(goldenPath("over" + std::to_string(days) + ".prn"), printed(static_cast<int16_t>(days)));
}

INSTANTIATE_TEST_SUITE_P(Days, ThresholdTest, ::testing::Values(30, 60, 90));

TEST_F(ReportGoldenTest, PageOneHolds52CustomersAndPageTwoStartsWithItsHeading) {
  startUp();
  std::vector<ShopCustomer> many;
  for (int i = 1; i <= 60; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    many.push_back({"55500" + n, "Customer" + n, "", "C", ""});
  }
  addCustomers(many);
  shop::testing::ExpectGolden(goldenPath("two_pages.prn"), printed(30));
}

TEST_F(ReportGoldenTest, AnEmptyCustomerIndexPrintsTheHeadingAndACountOfNone) {
  startUp();
  shop::testing::ExpectGolden(goldenPath("empty.prn"), printed(90));
}

TEST_F(ReportGoldenTest, AgesOfThisCenturyCountWholeYears) {
  clock.set("03-15-2026", "09:30:00");
  startUp();
  addCustomers({{"5550301", "Nolan", "Ned", "C", "021026"},    // 35 days
                {"5550302", "Olsen", "Olga", "C", "011025"},   // 430 days
                {"5550303", "Quinn", "Paul", "C", "113024"},   // 475 days
                {"5550304", "Reyes", "Rita", "C", "060199"}}); // 9779 days
  shop::testing::ExpectGolden(goldenPath("mended_2026.prn"), printed(60));
}

}  // namespace
}  // namespace shop::inactrpt
