// Keyboard entry and the menus around it, on the virtual console.
#include "programs/physcnt/ticket_entry.h"

#include "tests/physcnt/physcnt_fixture.h"

namespace shop::physcnt {
namespace {

// Types key scripts into the virtual console and checks the screen, the bells and the records
// stored in the physical file. A run starts at the main menu and ends when its keys are used up,
// so the screen stays at the field or menu then waiting; "11" chooses option 1 and method 1, "12"
// method 2. Records stay on file between the runs of a test, and a later run goes on from the next
// number. A department is stored as one less than typed: 3 becomes "2", 10 becomes "9".
constexpr const char* kEsc = "\x1b";

class EntryTest : public testing::PhyscntTest {
 protected:
  EntryTest() { startUp(); }

  // The record number shown at the start of a row.
  std::string numberOn(int row) const { return textAt(row, 2, 7); }
  // Rows 4 to 18 left of the department legend.
  bool entryRowBlank(int row) const { return textAt(row, 1, 50) == std::string(50, ' '); }
};

// One line of method 1: location, ticket, department (two digits end the field).
std::string Line(const std::string& location, const std::string& ticket, const std::string& department) {
  return location + "\r" + ticket + "\r" + department + (department.size() < 2 ? "\r" : "");
}

// Tickets are numbered from 1 at each call, so a second call in the same test enters the same
// tickets again; they are stored all the same.
std::string Lines(int n) {
  std::string keys;
  for (int i = 1; i <= n; ++i) keys += Line("A1", std::to_string(i), "1");
  return keys;
}

TEST_F(EntryTest, RecordsOneToFourteenTakeRowsFourToSeventeenAndFifteenOpensAPage) {
  run("11" + Lines(13));
  // Thirteen lines are typed, and the fourteenth number is that of the line waiting for keys.
  // Numbers end in the same column: 9 has four blanks before it, 14 has three.
  for (int n = 1; n <= 14; ++n) EXPECT_EQ(numberOn(n + 3), "   " + std::string(n < 10 ? " " : "") + std::to_string(n) + " ") << n;
  EXPECT_EQ(textAt(16, 12, 13), "A1");
  EXPECT_EQ(textAt(3, 11, 49), " Location       Ticket #     Dept Nmbr ");
  EXPECT_EQ(textAt(13, 55, 69), "10   Repairs   ");
  EXPECT_EQ(attrAt(4, 2), 0x78);  // bold reverse video, through the console

  run("11" + Lines(1) + "A");  // record 14, then 15 on a new page once its line is begun
  EXPECT_EQ(numberOn(4), "   15 ");
  for (int row = 5; row <= 18; ++row) EXPECT_TRUE(entryRowBlank(row)) << row;
  EXPECT_EQ(textAt(4, 55, 65), " 1   Shirts");
  EXPECT_NE(row(22).find("<Esc>=Stop"), std::string::npos);
  EXPECT_EQ(counted().size(), 14u);
}

// The page turns at records 15 and 30, not when the rows are full. The first page holds 1 to 14 on
// rows 4 to 17, the second 15 to 29 on rows 4 to 18. The second run resumes record 29 on row 17,
// and 30 still goes to row 4 of a new page.
TEST_F(EntryTest, RecordTwentyNineTakesRowEighteenAndThirtyOpensTheNextPage) {
  run("11" + Lines(28));
  EXPECT_EQ(numberOn(18), "   29 ");
  run("11" + Line("A1", "29", "1") + "A");
  EXPECT_EQ(numberOn(4), "   30 ");
  EXPECT_TRUE(entryRowBlank(18));
}

TEST_F(EntryTest, AResumedEntryStartsWhereItsNextRecordFalls) {
  // With 22 records on file the next is 23, which falls on row 4 + 22 mod 15 = 11; the rows above
  // it stay blank.
  addCountedTickets(22);
  run("11");
  EXPECT_EQ(numberOn(11), "   23 ");
  for (int row = 4; row <= 10; ++row) EXPECT_TRUE(entryRowBlank(row)) << row;
}

TEST(EntryStartRow, FifteenRecordsAPageOnRowsFourToEighteen) {
  // The row is 4 + (n - 1) mod 15: 15 gives 4 + 14 = 18, and 31 is back at 4.
  const std::vector<std::pair<int32_t, int16_t>> cases = {{1, 4}, {14, 17}, {15, 18}, {23, 11}, {29, 17}, {30, 18}, {31, 4}};
  for (const auto& [n, row] : cases) EXPECT_EQ(EntryStartRow(n), row) << n;
}

TEST_F(EntryTest, TicketsBelowOneAndDepartmentsOutsideOneToTenRingTheBell) {
  // The four bells are tickets 0 and ABC, then departments 0 and 11; each time the same field is
  // asked again. 12AB passes as a ticket because it begins with a number, and the blanks around B2
  // are dropped.
  run("11" + std::string("A1\r") + "0\r" + "ABC\r" + " 77\r" + "0\r" + "11" + "10" + Line(" B2 ", "12AB", "1"));
  EXPECT_EQ(console.bells(), 4);
  ASSERT_EQ(counted().size(), 2u);
  EXPECT_EQ(counted()[0], (PhysicalRecord{"A1", "    77", "9"}));
  EXPECT_EQ(counted()[1], (PhysicalRecord{"B2", "  12AB", "0"}));
}

TEST_F(EntryTest, EscLosesOnlyTheLineBeingTyped) {
  // Esc comes at the department of the second line, with its location and ticket already typed;
  // neither reaches the file.
  run("11" + Line("A1", "5", "3") + "A2\r6\r" + kEsc);
  ASSERT_EQ(counted().size(), 1u);
  EXPECT_EQ(counted()[0], (PhysicalRecord{"A1", "     5", "2"}));
  EXPECT_NE(row(25).find("Select Option"), std::string::npos);  // back at the main menu
  EXPECT_EQ(lock_table.holder(physicalLock()), 0);
}

TEST_F(EntryTest, AFileThisUserMayNotWriteIsNamedBeforeAnyLineIsTyped) {
  addCountedTickets(1);
  files.setReadOnly(kPhysicalFileName, true);
  run("11");  // the message waits for Esc
  EXPECT_EQ(counted().size(), 1u);
  EXPECT_EQ(row(4).find("______"), std::string::npos) << "a line was asked for";
  EXPECT_NE(row(22).find("cannot write TPhyscal.INV: Permission denied"), std::string::npos) << row(22);
  EXPECT_NE(row(25).find("Physical File Not Written"), std::string::npos) << row(25);
  EXPECT_EQ(lock_table.holder(physicalLock()), 0);
}

TEST_F(EntryTest, EachLineIsOnFileBeforeTheNextIsAsked) {
  run("11" + Line("A1", "5", "3") + "A2\r");  // the keys end in the second line
  EXPECT_EQ(counted().size(), 1u);
  EXPECT_EQ(lock_table.holder(physicalLock()), 0);  // the lock went with the option
}

TEST_F(EntryTest, MethodTwoNeverAsksForALocationAndStoresTheFixedOne) {
  // The location is asked once, before the first line, and put into capitals. After it a line is
  // only a ticket and a department.
  run("12b7 x\r" + std::string("5\r3\r") + "6\r4\r");
  EXPECT_EQ(textAt(4, 12, 16), "B7 X ");
  EXPECT_EQ(textAt(6, 12, 16), "B7 X ");  // the third line waits at its ticket
  ASSERT_EQ(counted().size(), 2u);
  EXPECT_EQ(counted()[0], (PhysicalRecord{"B7 X", "     5", "2"}));
  EXPECT_EQ(counted()[1], (PhysicalRecord{"B7 X", "     6", "3"}));
  EXPECT_EQ(state.FixedLocation, "B7 X");
}

TEST_F(EntryTest, EscOnTheLocationCodeGoesBackToTheMethodMenu) {
  run("12" + std::string(kEsc));
  EXPECT_NE(row(25).find("Select Physical Method"), std::string::npos);
  run("12" + std::string(kEsc) + kEsc);
  EXPECT_NE(row(25).find("Select Option"), std::string::npos);
}

TEST_F(EntryTest, EscOnTheMethodMenuGoesBackToTheMainMenu) {
  run("1" + std::string(kEsc));
  EXPECT_NE(row(25).find("Select Option"), std::string::npos);
  EXPECT_TRUE(counted().empty());
}

class ScannerPortTest : public testing::PhyscntTest {};

TEST_F(ScannerPortTest, TheFirstPortCodedTwentyOneIsTheScanners) {
  // The first code is no port; codes two to five are ports 1 to 4. With 21 at codes two and four
  // the lower port wins, and a 21 at code six counts for nothing.
  const std::vector<std::pair<std::string, int16_t>> cases = {
      {"07,21,00,21,0,0", 1}, {"07,00,00,00,21,0", 4}, {"07,00,21,00,00,0", 2}, {"07,0,0,0,0,21", 0}, {"07,0,0,0,0,0", 0}};
  for (const auto& [codes, port] : cases) {
    setStations("1", {codes});
    startUp();
    run("");
    EXPECT_EQ(state.ScannerPort, port) << codes;
    EXPECT_EQ(state.KeyboardOnly, port == 0) << codes;
    EXPECT_EQ(textAt(17, 4, 30), port == 0 ? " Keyboard Entry Only       " : " Keyboard Or Scanner Entry ") << codes;
  }
}

TEST_F(ScannerPortTest, AStationWithAScannerChoosesTheEntryMethod) {
  setStations("1", {"7,0,21,0,0,0"});
  startUp();
  run("11");
  EXPECT_NE(row(25).find("Select Entry Method"), std::string::npos);
  run("112");
  EXPECT_NE(row(25).find("Press <+> To Read From Datawell"), std::string::npos);
  run("112" + std::string(kEsc));
  EXPECT_NE(row(25).find("Select Option"), std::string::npos);
  // A station with a scanner has one more menu, so the keys are option 1, method 1, entry method
  // 1, and only the fourth 1 is the location.
  run("1111\r5\r3\r");
  ASSERT_EQ(counted().size(), 1u);
  EXPECT_EQ(counted()[0], (PhysicalRecord{"1", "     5", "2"}));
}

TEST(ScannerPortOf, PortsOneToFourAreCodesTwoToFive) {
  // Here the codes stand without commas, two characters each: 07, 21, 00, 21, 00, 00. A text that
  // ends before a 21 is found gives 0.
  EXPECT_EQ(ScannerPortOf("072100210000"), 1);
  EXPECT_EQ(ScannerPortOf("070000002100"), 4);
  EXPECT_EQ(ScannerPortOf("070000000021"), 0);  // code 6 is no port
  EXPECT_EQ(ScannerPortOf("0700"), 0);
}

}  // namespace
}  // namespace shop::physcnt
