/*
 * Runs the aging report on small fixture shops and checks the bytes it sends to the printer. Tests
 * first start the station up for a printer type and then write the shop's tickets, after which
 * runReport prints into memory and hands the bytes back. Those bytes are compared whole with
 * golden files, searched through a PDF check, or cut into lines so that single columns can be
 * read. The last tests make the sort fail and expect a message and no output.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "programs/agingrpt/agingrpt.h"
#include "programs/agingrpt/report_run.h"
#include "tests/locrpt/ticket_shop.h"
#include "tests/support/golden.h"
#include "tests/support/pdf_read.h"

namespace shop::agingrpt {
namespace {

using shop::testing::FixtureTicket;
using shop::testing::VisibleLines;

class AgingTest : public shop::testing::TicketShopTest {
 protected:
  // The bytes are read only after the printer is closed. The checks are EXPECT and not ASSERT
  // because a function that returns a value cannot hold an ASSERT.
  std::string runReport(AgingChoice choice) {
    EXPECT_TRUE(printer.open().ok());
    RunAgingReport(p, choice);
    EXPECT_TRUE(printer.close().ok());
    return printed();
  }
  // The printed line of a ticket number, its line end left off.
  static std::string LineOf(const std::string& bytes, const std::string& ticket) {
    for (std::string line : VisibleLines(bytes)) {
      // Without an <0D> mark rfind gives npos, and substr then keeps the whole line.
      line = line.substr(0, line.rfind("<0D>"));
      // The size test comes first because substr throws when it starts past the end of a short
      // line, such as a blank one. The ticket number is six wide and right-aligned, so callers
      // pass "   104", not "104".
      if (line.size() > 50 && line.substr(44, 6) == ticket) return line;
    }
    return "";
  }
};

// The name serves twice: over30_pcl is read from aging_over30_pcl.prn and also becomes the test's
// name. It must therefore be unique and hold only letters, digits and underscores.
struct GoldenCase {
  const char* name;
  AgingChoice choice;
  int printer_type;
};

class AgingGolden : public AgingTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(AgingGolden, PrintsTheChoiceByteForByte) {
  startUp(app::kAgingrptStartUp, GetParam().printer_type);
  writeShop();
  const std::string bytes = runReport(GetParam().choice);
  shop::testing::ExpectGolden(GoldenPath(std::string("agingrpt/golden/aging_") + GetParam().name + ".prn"), bytes);
  // The sort's output file, whose name ends in the station number, must be gone once the report is
  // done.
  EXPECT_FALSE(files.exists("C:Tm1LR1.1"));
}

INSTANTIATE_TEST_SUITE_P(
    Choices, AgingGolden,
    ::testing::Values(GoldenCase{"over30_pcl", AgingChoice::Over30, 7}, GoldenCase{"over60_pcl", AgingChoice::Over60, 7},
                      GoldenCase{"over90_pcl", AgingChoice::Over90, 7}, GoldenCase{"all_pcl", AgingChoice::All, 7},
                      GoldenCase{"over30_dotmatrix", AgingChoice::Over30, 8},
                      GoldenCase{"over60_dotmatrix", AgingChoice::Over60, 8},
                      GoldenCase{"over90_dotmatrix", AgingChoice::Over90, 8},
                      GoldenCase{"all_dotmatrix", AgingChoice::All, 8}),
    [](const ::testing::TestParamInfo<GoldenCase>& param_info) { return param_info.param.name; });

// 42 customers with a ticket over 90 days, then one with two: their
// subtotal is the 50th line of the first page, so the closing rule opens
// the second.
TEST_F(AgingTest, TheRuleAfterASubtotalThatFillsThePageStartsTheNextPage) {
  startUp(app::kAgingrptStartUp, 8);
  std::vector<FixtureTicket> tickets;
  for (int i = 0; i < 42; ++i) {
    // Starting at 10 keeps the number at two digits, so the phones run evenly from 5553010 to
    // 5553051. ZULU below comes last by phone, name and ticket number alike.
    const std::string n = std::to_string(10 + i);
    tickets.push_back({1, "55530" + n, std::to_string(300 + i), "CUST" + n + " ONE", 1, shop::testing::DaysBefore(100 + i),
                       "", "", 1, 1, 1000, 70});
  }
  for (const char* ticket : {"400", "401"}) {
    tickets.push_back({1, "5559999", ticket, "ZULU   TWO", 2, shop::testing::DaysBefore(120), "", "", 2, 2, 500, 35});
  }
  writeShop(tickets);
  const std::string bytes = runReport(AgingChoice::Over90);
  shop::testing::ExpectGolden(GoldenPath("agingrpt/golden/aging_rule_on_next_page.prn"), bytes);
  const std::vector<std::string> lines = VisibleLines(bytes);
  // This finds the first subtotal, so one printed by mistake for a customer with a single ticket
  // would show up here as a smaller index.
  const auto subtotal = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("TOTALS") != std::string::npos; });
  ASSERT_NE(subtotal, lines.end());
  EXPECT_EQ(subtotal - lines.begin(), 47);  // line 50 of page 1: its heading prints 3 and counts 5
  ASSERT_LT(subtotal + 1, lines.end());
  // VisibleLines shows the form feed as <0C>, at the start of the new page's first heading line.
  // The heading takes up subtotal[1] to [3], so the rule is at [4].
  EXPECT_EQ(subtotal[1].substr(0, 4), "<0C>");
  EXPECT_EQ(subtotal[4].substr(0, 3), "===");  // after the second page's heading
}

// Printer types whose pitch is too wide for the report's lines on the paper.
class AgingPdf : public AgingTest, public ::testing::WithParamInterface<int> {};

TEST_P(AgingPdf, EveryCharacterOfEveryLineIsOnThePage) {
  startUp(app::kAgingrptStartUp, GetParam());
  writeShop();
  const std::string bytes = runReport(AgingChoice::All);
  shop::testing::ExpectPdfHoldsEveryLine(bytes, GetParam(), p.printer.PrinterCodes, "aging" + std::to_string(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Types, AgingPdf, ::testing::Values(10, 12));

struct AgeCase {
  const char* ticket;
  int column;  // where the age starts; 0: not listed
  const char* age;
};

// One choice with the tickets to look up in its report, both those it must list and those it must
// leave out.
struct ChoiceAges {
  AgingChoice choice;
  std::vector<AgeCase> ages;
};

class AgingColumns : public AgingTest, public ::testing::WithParamInterface<ChoiceAges> {};

TEST_P(AgingColumns, ListsByAgeAndPrintsItInItsColumn) {
  startUp(app::kAgingrptStartUp, 8);
  writeShop(shop::testing::SpecialTickets());
  const std::string bytes = runReport(GetParam().choice);
  for (const AgeCase& c : GetParam().ages) {
    const std::string line = LineOf(bytes, c.ticket);
    // LineOf gives an empty string for a ticket that was not printed, which is what a column of 0
    // expects.
    if (c.column == 0) {
      EXPECT_EQ(line, "") << c.ticket;
      continue;
    }
    const std::string age = c.age;
    // Columns count from 1 and string positions from 0. For "29" in column 105 the line needs at
    // least 106 characters; stopping here keeps the substr below from throwing on a shorter one.
    ASSERT_GE(line.size(), c.column - 1 + age.size()) << c.ticket;
    // The text is taken to the end of the line, so the age must also be the last thing printed on
    // it.
    EXPECT_EQ(line.substr(static_cast<size_t>(c.column - 1)), age) << c.ticket << ": " << line;
  }
}

// The ages sit on the limits. Over30 leaves out 30, Over60 leaves out 60 and Over90 leaves out 90,
// so each limit itself is excluded. The columns divide differently: 60 and 90 share column 119,
// and 91 is the first in the last column, right-aligned to six places.
INSTANTIATE_TEST_SUITE_P(
    Ages, AgingColumns,
    ::testing::Values(
        ChoiceAges{AgingChoice::All,
                   {{"   104", 105, "29"}, {"   107", 112, "30"}, {"   101", 119, "60"}, {"   102", 119, "90"},
                    {"   103", 125, "    91"}, {"   108", 105, "-5"}, {"   109", 125, "  9659"}, {"   105", 105, " 5"}}},
        ChoiceAges{AgingChoice::Over30,
                   {{"   104", 0, ""}, {"   107", 0, ""}, {"   101", 119, "60"}, {"   106", 125, "   155"}}},
        ChoiceAges{AgingChoice::Over60, {{"   101", 0, ""}, {"   102", 119, "90"}, {"   103", 125, "    91"}}},
        ChoiceAges{AgingChoice::Over90, {{"   102", 0, ""}, {"   103", 125, "    91"}, {"   109", 125, "  9659"}}}));

// Listed tickets decide, not tickets on file: CARTER also has ticket 105, but at 5 days it is not
// listed and so earns no subtotal.
TEST_F(AgingTest, SubtotalsACustomerWithTwoListedTicketsAndNotOneWithOne) {
  startUp(app::kAgingrptStartUp, 8);
  writeShop(shop::testing::SpecialTickets());
  const std::string bytes = runReport(AgingChoice::Over60);
  // ADAMS has 90 and 91 listed; ELLIS one, CARTER one (155).
  EXPECT_NE(bytes.find(std::string(28, ' ') + "<<  ADAMS  BOB        TOTALS      4   ") , std::string::npos);
  EXPECT_EQ(bytes.find("<<  ELLIS"), std::string::npos);
  EXPECT_EQ(bytes.find("<<  CARTER"), std::string::npos);
}

// The customer is printed with the first ticket of a run only. CARTER's run begins with 105, which
// Over30 leaves out, so the first 28 columns of 106 stay blank; the full report shows the name on
// 105.
TEST_F(AgingTest, ALaterTicketOfARunBegunUnlistedCarriesNoCustomer) {
  startUp(app::kAgingrptStartUp, 8);
  writeShop(shop::testing::SpecialTickets());
  const std::string line = LineOf(runReport(AgingChoice::Over30), "   106");
  ASSERT_NE(line, "");
  EXPECT_EQ(line.substr(0, 28), std::string(28, ' '));
  const std::string first = LineOf(runReport(AgingChoice::All), "   105");
  EXPECT_EQ(first.substr(0, 24), "555-0303     CARTER ,JIM");
}

TEST_F(AgingTest, NamesCodesAndAnUnknownOperator) {
  startUp(app::kAgingrptStartUp, 8);
  writeShop(shop::testing::SpecialTickets());
  const std::string line = LineOf(runReport(AgingChoice::All), "   104");
  // The first column holds the name here, where ticket 105 has a phone number.
  EXPECT_EQ(line.substr(0, 24), "BAKER  ,ANN  BAKER  ,ANN");
  EXPECT_EQ(line.substr(28, 14), "Shirts        ");
  EXPECT_EQ(line.substr(74, 8), "        ");  // operator 7: no entry has it
}

TEST_F(AgingTest, ASortWithoutATicketOnFileSaysSoAndPrintsNothing) {
  startUp(app::kAgingrptStartUp, 8);
  writeShop({shop::testing::SpecialTickets().back()});
  // The Esc is queued before the run because the error message waits for it.
  console.type("\x1b");
  EXPECT_EQ(runReport(AgingChoice::All), "");
  EXPECT_TRUE(screenShows(" Error Sorting File"));
}

TEST_F(AgingTest, AMalformedSortCommandSaysSoAndPrintsNothing) {
  startUp(app::kAgingrptStartUp, 8);
  writeShop(shop::testing::SpecialTickets());
  // This is set after start-up and just before the run, so that the sort command is built with two
  // characters where one is needed.
  p.shop.ShopConfig[frame::kStationNumber] = "36";  // no one-character tag
  console.type("\x1b");
  EXPECT_EQ(runReport(AgingChoice::All), "");
  EXPECT_TRUE(screenShows(" Error Sorting File"));
  EXPECT_FALSE(files.exists("C:Tm1LR1.36"));
}

}  // namespace
}  // namespace shop::agingrpt
