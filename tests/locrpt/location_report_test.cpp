#include <gtest/gtest.h>

#include "programs/locrpt/locrpt.h"
#include "programs/locrpt/report_run.h"
#include "tests/locrpt/ticket_shop.h"
#include "tests/support/golden.h"
#include "tests/support/pdf_read.h"

namespace shop::locrpt {
namespace {

using shop::testing::VisibleLines;

struct PrinterCase {
  const char* name;
  int type;
};

class LocationGolden : public shop::testing::TicketShopTest, public ::testing::WithParamInterface<PrinterCase> {
 protected:
  std::string runReport() {
    EXPECT_TRUE(printer.open().ok());
    RunLocationReport(p);
    EXPECT_TRUE(printer.close().ok());
    return printed();
  }
};

TEST_P(LocationGolden, PrintsBothOrdersPageByPageWithTotals) {
  startUp(app::kLocrptStartUp, GetParam().type);
  writeShop();
  const std::string bytes = runReport();
  shop::testing::ExpectGolden(GoldenPath(std::string("locrpt/golden/location_") + GetParam().name + ".prn"), bytes);

  // 49 tickets: 27 on page 1, the heading again after the form feed.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), 2);  // page 2, and the end
  EXPECT_NE(bytes.find("\f" + std::string(54, ' ') + "Best Cleaners"), std::string::npos);
  EXPECT_NE(bytes.find("PAGE:  2\r\n"), std::string::npos);
  // The two order files of station 1 must be gone once the report is printed.
  EXPECT_FALSE(files.exists("C:Tm1LR1.1"));
  EXPECT_FALSE(files.exists("C:Tm2LR1.1"));
}

INSTANTIATE_TEST_SUITE_P(Printers, LocationGolden, ::testing::Values(PrinterCase{"pcl", 7}, PrinterCase{"dotmatrix", 8}),
                         [](const ::testing::TestParamInfo<PrinterCase>& param_info) { return param_info.param.name; });

// Printer types whose pitch is too wide for the report's lines on the paper.
class LocationPdf : public LocationGolden {};

TEST_P(LocationPdf, EveryCharacterOfEveryLineIsOnThePage) {
  startUp(app::kLocrptStartUp, GetParam().type);
  writeShop();
  const std::string bytes = runReport();
  shop::testing::ExpectPdfHoldsEveryLine(bytes, GetParam().type, p.printer.PrinterCodes, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Types, LocationPdf, ::testing::Values(PrinterCase{"type10", 10}, PrinterCase{"type12", 12}),
                         [](const ::testing::TestParamInfo<PrinterCase>& param_info) { return param_info.param.name; });

class LocationReportTest : public shop::testing::TicketShopTest {
 protected:
  LocationReportTest() { startUp(app::kLocrptStartUp, 8); }

  // The printed lines that hold a ticket (those with the bar between the sides).
  std::vector<std::string> ticketLines() {
    EXPECT_TRUE(printer.open().ok());
    RunLocationReport(p);
    EXPECT_TRUE(printer.close().ok());
    return shop::testing::LocationTicketLines(printed());
  }
};

TEST_F(LocationReportTest, MarksARepeatedLocationAndABlankOne) {
  writeShop(shop::testing::SpecialTickets());
  const std::vector<std::string> lines = ticketLines();
  ASSERT_EQ(lines.size(), 9u);
  // The star marks a location equal to the one on the line before, so the first 12 has none and
  // the next two have it. Blank locations print *None* instead.
  const std::vector<std::string> marks = {" *None*", " *None*", " *None*", "      9", "     12",
                                          "*    12", "*    12", "     15", "     A1"};
  for (size_t i = 0; i < marks.size(); ++i) EXPECT_EQ(lines[i].substr(0, 7), marks[i]) << lines[i];
  // Ticket order on the right, independent of the left.
  EXPECT_EQ(lines[0].substr(93, 6), "   101");
  EXPECT_EQ(lines[8].substr(93, 6), "   109");
  // Operator 7 is in no entry of the list; ticket 104 is the first at 12 in
  // location order (department 0).
  EXPECT_EQ(lines[4].substr(9, 30), "Shirts             104   BAKER");
  EXPECT_EQ(lines[4].substr(56, 4), "    ");
}

TEST_F(LocationReportTest, NoTicketOnFilePrintsNothingAndSaysSo) {
  writeShop({shop::testing::SpecialTickets().back()});  // status 0 only
  console.type("\x1b");
  ASSERT_TRUE(printer.open().ok());
  RunLocationReport(p);
  EXPECT_TRUE(screenShows("  0 Error Sorting By Rack "));
  EXPECT_EQ(printer.current, "");
}

// Ties and keys as the location sort orders them: location as stored (a
// right-justified number before a letter code, blank first), department as
// a signed number, the stored ticket number, then file order; the ticket
// side by stored ticket number, then file order; a status other than 1 left
// out. Each line: the left customer, the right customer.
TEST_F(LocationReportTest, OrdersBothSidesByTheSortsKeysWithFileOrderOnTies) {
  writeShop({{1, "5550001", "7", "TIE A", 2, "061026", "", "12", 1, 1, 100, 0},
             {1, "5550002", "7", "TIE B", 2, "061026", "", "12", 1, 1, 100, 0},
             {1, "5550003", "5", "DEPT ONE", 1, "061026", "", "12", 1, 1, 100, 0},
             {2, "5550004", "3", "STATUS 2", 0, "061026", "", "1", 1, 1, 100, 0},
             {1, "5550005", "9", "LETTERS", 0, "061026", "", "B1", 1, 1, 100, 0},
             {1, "5550006", "10", "BLANK", 3, "061026", "", "", 1, 1, 100, 0},
             {1, "5550007", "4", "SEVEN", 0, "061026", "", "7", 1, 1, 100, 0},
             {1, "5550008", "8", "MINUS ONE", -1, "061026", "", "12", 1, 1, 100, 0},
             {1, "5550009", "7", "TIE C", 2, "061026", "", "12", 1, 1, 100, 0}});
  const std::vector<std::string> lines = ticketLines();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"BLANK     ", "SEVEN     "}, {"SEVEN     ", "DEPT ONE  "}, {"MINUS ONE ", "TIE A     "},
      {"DEPT ONE  ", "TIE B     "}, {"TIE A     ", "TIE C     "}, {"TIE B     ", "MINUS ONE "},
      {"TIE C     ", "LETTERS   "}, {"LETTERS   ", "BLANK     "}};
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(lines[i].substr(34, 10), expected[i].first) << lines[i];
    EXPECT_EQ(lines[i].substr(104, 10), expected[i].second) << lines[i];
  }
}

// Keys compare byte by byte as unsigned: a location led by a byte above 127
// comes after one led by Z. Both sides list LOW first (ticket 1), so HIGH
// shows first only when the location order puts it first.
TEST_F(LocationReportTest, OrdersHighBytesAfterLowOnes) {
  writeShop({{1, "5550001", "2", "HIGH", 1, "061026", "", "\xC4" "1", 1, 1, 100, 0},
             {1, "5550002", "1", "LOW", 1, "061026", "", "Z1", 1, 1, 100, 0}});
  ASSERT_TRUE(printer.open().ok());
  RunLocationReport(p);
  ASSERT_TRUE(printer.close().ok());
  const std::string out = printed();
  ASSERT_NE(out.find("HIGH"), std::string::npos);
  EXPECT_LT(out.find("LOW"), out.find("HIGH"));
}

// The tickets are ordered in memory: no work file is made, so no station
// number is too large for a work file's name.
TEST_F(LocationReportTest, StationsTwelveAndThirtySixPrintTheirReportsAndLeaveNoFile) {
  writeShop(shop::testing::SpecialTickets());
  for (const char* station : {"12", "36"}) {
    p.shop.ShopConfig[frame::kStationNumber] = station;
    EXPECT_EQ(ticketLines().size(), 9u) << station;
    EXPECT_FALSE(files.exists(std::string("C:Tm1LR1.") + station));
    EXPECT_TRUE(screenShows("Sorting On Ticket #....Finished"));
  }
}

}  // namespace
}  // namespace shop::locrpt
