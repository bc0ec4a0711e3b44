/*
 * Runs the common start-up of the programs over the fixture's set-up files and checks the state,
 * screen, keyboard and network claims it leaves behind. A test prepares the devices first, such as
 * the clock, the lock service and its connection number, or the typed keys, and then calls
 * RunStartUp with the options of one program. Failures surface as a ProgramExit, from which the
 * exit code is taken, and their messages are read back from the screen. The system date check is
 * called directly, apart from the rest of start-up.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include "app/setup_files.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "storage/network.h"
#include "tests/case_name.h"
#include "tests/startup/shop_fixture.h"
#include "ui/printer.h"
#include "ui/video.h"

namespace shop::app {
namespace {

using testing::ShopTest;

class StartUpTest : public ShopTest {};

TEST_F(StartUpTest, FillsTheShopStateFromTheSetUpFiles) {
  clock.set("01-15-1996", "09:30:00");
  // An Esc that nobody should read: it is still pending afterwards, which shows that start-up
  // asked for no key when there was no warning.
  console.type("\x1b");
  RunStartUp(p, kAgingrptStartUp);
  EXPECT_EQ(console.pendingKeys(), 1u);
  const auto& config = p.shop.ShopConfig;
  EXPECT_EQ(p.shop.SystemDate, "01/15/96");
  EXPECT_EQ(config[frame::kShopTelephone], "217-555-0100");
  EXPECT_EQ(config[frame::kShopName], "Best Cleaners");
  EXPECT_EQ(config[2], "12 Main St");
  EXPECT_EQ(config[3], "Suite 4");
  // The state does not follow the order of the file: the owner is the first field of KrB1.Mas but
  // ends up in slot 4.
  EXPECT_EQ(config[4], "Owner");
  // The file has blanks around the city name; they are trimmed before the line is put together.
  EXPECT_EQ(config[frame::kShopCityLine], "Springfield  IL    62701");
  EXPECT_EQ(config[frame::kStationCount], "2");
  // The station number is padded to two characters, while the station count above is kept as
  // written.
  EXPECT_EQ(config[frame::kStationNumber], " 1");
  EXPECT_EQ(config[frame::kStationCodes], "010000000000");
  // The two fields that follow the station count in the first record of Kr2.Mas.
  EXPECT_EQ(config[10], "x");
  EXPECT_EQ(config[11], "y");
  // The first index is the entry number counted from 1, the second the field counted from 0. Field
  // 5 is thus the sixth field of the line, the file name.
  EXPECT_EQ(p.shop.FileDirectory[1][5], "CUSTOMER.DAT");
  EXPECT_EQ(p.shop.FileDirectory[11][4], "40");
  EXPECT_EQ(p.shop.MenuProgram, "E$KOR");
  EXPECT_EQ(p.ui.KeyTables.count, 10);
  EXPECT_EQ(p.ui.EchoInput, ui::kTrue);
  EXPECT_EQ(p.ui.AutoAdvance, ui::kTrue);
  EXPECT_EQ(p.shop.DisplayCodes.reverse, "\x1b[1m\x1b[7m");
  EXPECT_EQ(p.shop.DisplayCodes.box[10], 206);
}

TEST_F(StartUpTest, SelectsThePrinterOfTheStation) {
  // Connection 2 makes this station 2, whose record begins with 4 in the fixture; that first code
  // picks the printer type.
  setConnection(2);
  RunStartUp(p, kLocrptStartUp);
  ASSERT_EQ(p.shop.ShopConfig[frame::kStationCodes], "040021000000");
  // Two fresh programs supply the expected codes. Types 1 and 4 must differ, or the final
  // comparison could not tell which station's printer was chosen.
  Program type4, type1;
  ui::SelectPrinterCodes(type4, 4);
  ui::SelectPrinterCodes(type1, 1);
  ASSERT_NE(type4.printer.PrinterCodes, type1.printer.PrinterCodes);
  EXPECT_EQ(p.printer.PrinterCodes, type4.printer.PrinterCodes);
}

TEST_F(StartUpTest, ShowsTheLockWarningUntilEsc) {
  // The last argument is the warning that the lock service gives to start-up.
  platform::MemoryLockService local_locks(lock_table, 1, 0, "stations would not see each other's locks");
  p.os.locks = &local_locks;
  // The x must be read and ignored; only the Esc after it ends the wait. No key is left over, and
  // start-up then goes on to its end.
  console.type("x\x1b");
  RunStartUp(p, kAgingrptStartUp);
  EXPECT_EQ(textAt(10, 10, 50), "stations would not see each other's locks");
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(p.shop.MenuProgram, "E$KOR");
}

// The warning fills columns 10 to 79, which is 70 characters a row. The second row stops after 67,
// because the next word with its blank would make 72.
TEST_F(StartUpTest, ALongWarningIsBrokenIntoRowsAtBlanks) {
  const std::string warning =
      "/srv/shops/main-street/SHOP.LCK lies on a GlusterFS volume with performance.quick-read on: stations would "
      "read each other's changes late and lose index entries.";
  platform::MemoryLockService local_locks(lock_table, 1, 0, warning);
  p.os.locks = &local_locks;
  console.type("\x1b");
  RunStartUp(p, kAgingrptStartUp);
  std::string shown;
  // The trimmed rows are joined with one blank each, so a word lost, doubled or split at a break
  // would make the result differ from the warning.
  for (int r = 10; r <= 12; ++r) {
    const std::string line = text::TrimBlanks(textAt(r, 10, 80));
    EXPECT_EQ(textAt(r, 1, 9), std::string(9, ' ')) << r;
    EXPECT_EQ(textAt(r, 80, 80), " ") << "row " << r << " reaches the last column";
    shown += (shown.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(shown, warning);
  EXPECT_EQ(text::TrimBlanks(textAt(11, 10, 80)), "performance.quick-read on: stations would read each other's changes")
      << "broken at a blank, not in a word";
}

TEST_F(StartUpTest, ASingleStationShopIsNotWarnedAboutLocks) {
  platform::MemoryLockService local_locks(lock_table, 1, 0, "stations would not see each other's locks");
  p.os.locks = &local_locks;
  // The presence of Kr5.Mas marks a shop with a single station; its content does not matter, so an
  // empty file will do. The warning is then left out and the Esc stays unread.
  files.put("Kr5.Mas", "");
  console.type("\x1b");
  RunStartUp(p, kAgingrptStartUp);
  EXPECT_EQ(textAt(10, 10, 50).find("stations"), std::string::npos);
  EXPECT_EQ(console.pendingKeys(), 1u);
}

TEST_F(StartUpTest, ReleasesTheFilesItReadTheDataFilesThereAndItsOwnFile) {
  // These two now exist, while OPERATOR.DAT and PARAMS.DAT stand in the directory without a file
  // behind them. That difference decides which claims are released.
  files.put("CUSTOMER.DAT", "");
  files.put("TICKETS.DAT", "");
  // Claims are listed in upper case as the drive letter, the name padded to eight characters and
  // the extension, so PARAMS.DAT becomes CPARAMS, two blanks, DAT. AGINGRPT.Exe goes because it is
  // the file of the program being started; LOCRPT.Exe belongs to another and stays.
  for (const char* name : {"Kr1.Mas", "Kr2.Mas", "KrB1.MAS", "KR3.MAS", "AGINGRPT.Exe", "CUSTOMER.DAT",
                           "TICKETS.DAT", "OPERATOR.DAT", "PARAMS.DAT", "LOCRPT.Exe"})
    ASSERT_EQ(storage::LogFile(p, name), storage::kNetDone) << name;
  RunStartUp(p, kAgingrptStartUp);
  // Missing data files and other programs' files keep their claim.
  EXPECT_EQ(p.net.logged_files, (std::vector<std::string>{"COPERATORDAT", "CPARAMS  DAT", "CLOCRPT  EXE"}));
}

TEST_F(StartUpTest, TitleBarShowsTheTitleTheShopAndTheDate) {
  clock.set("01-15-1996", "09:30:00");
  // Start-up must come first, because the title bar takes the shop name and the date from the
  // state it fills.
  RunStartUp(p, kInactrptStartUp);
  DrawProgramTitle(p, "Inactivity");
  EXPECT_EQ(textAt(1, 2, 11), "Inactivity");
  EXPECT_NE(row(1).find(" Best Cleaners "), std::string::npos);
  EXPECT_EQ(textAt(1, 72, 79), "01/15/96");
}

struct IdentityCase {
  const StartUpOptions* options;
  const char* field13;
  const char* field15;
};
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.options->program_file; }

// The fixture's KrB1.Mas has all fifteen fields, so an empty slot here means that the program did
// not read that far, not that the file was short.
class ShopIdentityFields : public ShopTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(ShopIdentityFields, PhysicalInventoryReadsFifteenFieldsTheOthersEight) {
  RunStartUp(p, *GetParam().options);
  EXPECT_EQ(p.shop.ShopConfig[13], GetParam().field13);
  // Field 14 has no expected value of its own; it must be filled exactly when field 13 is.
  EXPECT_EQ(p.shop.ShopConfig[14].empty(), std::string(GetParam().field13).empty());
  EXPECT_EQ(p.shop.ShopConfig[15], GetParam().field15);
}

INSTANTIATE_TEST_SUITE_P(Programs, ShopIdentityFields,
                         ::testing::Values(IdentityCase{&kPhyscntStartUp, "Tax 13", "Tax 15"},
                                           IdentityCase{&kAgingrptStartUp, "", ""},
                                           IdentityCase{&kLocrptStartUp, "", ""},
                                           IdentityCase{&kInactrptStartUp, "", ""}),
                         test_names::Printed());

TEST_F(StartUpTest, EightFieldsAreEnoughForAllButThePhysicalInventory) {
  // The same file of eight fields serves both runs: the first program is content with it, and the
  // physical inventory then ends with an error.
  files.put("KrB1.Mas", "\"Owner\",\"Best Cleaners\",\"\",\"\",\"Springfield\",\"IL\",\"62701\",\"555-0100\"\r\n");
  RunStartUp(p, kInactrptStartUp);
  EXPECT_EQ(p.shop.ShopConfig[frame::kShopTelephone], "555-0100");
  EXPECT_EQ(exitCodeOf([&] { RunStartUp(p, kPhyscntStartUp); }), 1);
  EXPECT_EQ(textAt(10, 10, 48), "KrB1.MAS has fewer fields than expected");
}

class MissingSetUpFile : public ShopTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MissingSetUpFile, EndsWithFileNotFound) {
  ASSERT_TRUE(files.remove(GetParam()).ok());
  // Text on the screen beforehand lets the check of row 1 below prove that the screen is cleared
  // before the message is shown.
  console.writeConsole("left over");
  EXPECT_NE(exitCodeOf([&] { RunStartUp(p, kPhyscntStartUp); }), 0);
  std::string expected = std::string("File ") + GetParam() + " Not Found";
  // The text starts in column 10, so its last column is 9 plus its length: the 22 characters for
  // Kr1.Mas end in column 31.
  EXPECT_EQ(textAt(10, 10, 9 + static_cast<int>(expected.size())), expected);
  EXPECT_EQ(row(1), std::string(80, ' '));
  EXPECT_TRUE(p.shop.MenuProgram.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, MissingSetUpFile, ::testing::Values("Kr1.Mas", "Kr2.Mas", "KrB1.MAS", "KR3.MAS"),
                         test_names::Printed());

// The lock connection number of a station, whether the single station marker exists, and the
// station number and codes that must result.
struct StationCase {
  int connection;
  bool single_station_marker;
  const char* station;
  const char* codes;  // tell which station record was read
};
void PrintTo(const StationCase& c, std::ostream* os) {
  *os << "connection " << c.connection << (c.single_station_marker ? " single station" : "");
}

class StationNumber : public ShopTest, public ::testing::WithParamInterface<StationCase> {};

TEST_P(StationNumber, IsTheConnectionReadAsHexadecimal) {
  std::vector<std::string> stations;
  // Each record carries its own station number as the first code, so the codes loaded show which
  // record was read: station 16 gives 160000000000.
  for (int n = 1; n <= 20; ++n) stations.push_back(std::to_string(n) + ",0,0,0,0,0");
  setStations("20", stations);
  setConnection(GetParam().connection);
  if (GetParam().single_station_marker) files.put("Kr5.Mas", "");
  RunStartUp(p, kAgingrptStartUp);
  EXPECT_EQ(p.shop.ShopConfig[frame::kStationNumber], GetParam().station);
  EXPECT_EQ(p.shop.ShopConfig[frame::kStationCodes], GetParam().codes);
}

// Connections 5 to 20 keep their number in decimal, while 0, 21 and 26 fall back to station 1. The
// single station marker overrides the connection, so 5 becomes station 1 as well.
INSTANTIATE_TEST_SUITE_P(Connections, StationNumber,
                         ::testing::Values(StationCase{0, false, " 1", "010000000000"},
                                           StationCase{5, false, " 5", "050000000000"},
                                           StationCase{10, false, "10", "100000000000"},
                                           StationCase{16, false, "16", "160000000000"},
                                           StationCase{20, false, "20", "200000000000"},
                                           StationCase{21, false, " 1", "010000000000"},
                                           StationCase{26, false, " 1", "010000000000"},
                                           StationCase{5, true, " 1", "010000000000"}),
                         test_names::Printed());

struct StationErrorCase {
  const char* count;
  int connection;
  const char* message;
};
void PrintTo(const StationErrorCase& c, std::ostream* os) {
  *os << "connection " << c.connection << " of " << c.count;
}

// A connection within the usual range but above the shop's station count is an error; it does not
// fall back to station 1.
class StationAboveCount : public ShopTest, public ::testing::WithParamInterface<StationErrorCase> {};

TEST_P(StationAboveCount, EndsWithTheStationErrorAtTheCursor) {
  // There is only one station record, so the count has to be checked before the record of the
  // higher station is looked for.
  setStations(GetParam().count, {"1,0,0,0,0,0"});
  setConnection(GetParam().connection);
  // This message appears where the cursor stands, not on row 10 like the others, so the cursor is
  // put somewhere recognisable.
  console.setCursor(3, 5);
  EXPECT_EQ(exitCodeOf([&] { RunStartUp(p, kAgingrptStartUp); }), 1);
  std::string message = GetParam().message;
  EXPECT_EQ(textAt(3, 5, 4 + static_cast<int>(message.size())), message);
}

// The station number takes two places after the sign, which gives a blank before 3 and none before
// 16.
INSTANTIATE_TEST_SUITE_P(Counts, StationAboveCount,
                         ::testing::Values(StationErrorCase{"2", 3, "ERROR STATION # 3 > 2"},
                                           StationErrorCase{"12", 16, "ERROR STATION #16 > 12"},
                                           StationErrorCase{"0", 1, "ERROR STATION # 1 > 0"}),
                         test_names::Printed());

// A clock date in the form MM-DD-YYYY, whether it is accepted, and the date with a two-digit year
// that is stored. The last field is the prompt for a refused date and has a default because only
// years after 2079 need another.
struct DateCase {
  const char* dos_date;
  bool valid;
  const char* system_date;
  const char* reenter = " Reenter The Date ";
};
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.dos_date; }

class SystemDateCheck : public ShopTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(SystemDateCheck, RefusesAClockThatWasNeverSet) {
  clock.set(GetParam().dos_date, "08:00:00");
  if (GetParam().valid) {
    CheckSystemDate(p);
    EXPECT_EQ(row(10).find("Invalid"), std::string::npos);
  } else {
    EXPECT_EQ(exitCodeOf([&] { CheckSystemDate(p); }), 1);
    std::string line = std::string(" Invalid System Date ") + GetParam().system_date;
    // The message starts in column 28, so it ends in column 27 plus its length.
    EXPECT_EQ(textAt(10, 28, 27 + static_cast<int>(line.size())), line);
    const std::string reenter = GetParam().reenter;
    EXPECT_EQ(textAt(18, 1, static_cast<int>(reenter.size())), reenter);
    // The rest of row 18 must be blank up to column 80, whichever of the prompts was shown.
    EXPECT_EQ(textAt(18, 1 + static_cast<int>(reenter.size()), 80), std::string(80 - reenter.size(), ' '));
    EXPECT_EQ(attrAt(10, 28), ui::ColourAttribute(ui::kColourBar));
    EXPECT_EQ(attrAt(18, 1), ui::ColourAttribute(ui::kColourBar));
    // The bar colour is used only for the messages; the current attribute is back to the text
    // colour before the program ends.
    EXPECT_EQ(p.ui.attribute, ui::ColourAttribute(ui::kColourText));
  }
  // The date is stored even when it is refused.
  EXPECT_EQ(p.shop.SystemDate, GetParam().system_date);
}

// Accepted dates run from 1986 to 2079. The check needs the four-digit year, because 2080 and 1980
// both shorten to 80. The stored date takes characters 1 and 2, 4 and 5, 9 and 10, so the seven
// letters of garbage give ga, ba and nothing for the year.
INSTANTIATE_TEST_SUITE_P(Dates, SystemDateCheck,
                         ::testing::Values(DateCase{"06-15-1985", false, "06/15/85"},
                                           DateCase{"01-01-1980", false, "01/01/80"},
                                           DateCase{"garbage", false, "ga/ba/"},
                                           DateCase{"01-01-1986", true, "01/01/86"},
                                           DateCase{"12-31-1999", true, "12/31/99"},
                                           DateCase{"01-01-2000", true, "01/01/00"},
                                           DateCase{"12-31-2079", true, "12/31/79"},
                                           DateCase{"01-01-2080", false, "01/01/80",
                                                    " Year 2080: Two-Digit Years Run 2000 To 2079; Reenter The Date "},
                                           DateCase{"06-15-2085", false, "06/15/85",
                                                    " Year 2085: Two-Digit Years Run 2000 To 2079; Reenter The Date "}),
                         test_names::Printed());

TEST_F(StartUpTest, TodaysDateIsValid) {
  // An empty environment and the real clock: the date differs from day to day, so only its length
  // is compared. A refused date would end the test through the ProgramExit that nothing here
  // catches.
  platform::MapEnvironment no_settings;
  platform::SystemClock today(no_settings);
  p.os.clock = &today;
  CheckSystemDate(p);
  EXPECT_EQ(p.shop.SystemDate.size(), 8u);
}

}  // namespace
}  // namespace shop::app
