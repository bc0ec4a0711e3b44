/*
 * Checks the control codes chosen for each printer type and the life of a print job on a fake
 * printer. The builder functions hold the expected codes of four families, and the type table
 * derives the remaining types from them by changing single fields. The output tests follow one
 * order of calls: ReadyPrinter waits for a key and opens the job, PrintText and PrintLine add to
 * it, and EndReport closes it and tells whether it succeeded. Keys are scripted beforehand, and a
 * console that records the bottom line at each read lets the tests see errors that are gone by the
 * time the call returns.
 */
#include "ui/printer.h"

#include "tests/ui/ui_fixture.h"

namespace shop::ui {
namespace {

using testing::UiTest;

// Kept apart from the text that follows it because a hex escape takes in every hex digit after it:
// "\x1b" and "C" in one literal would read as the single escape \x1bC.
const std::string E = "\x1b";
std::string Chr(int code) { return std::string(1, static_cast<char>(code)); }

// A fresh Program for each call, so a field the type does not write stays at its default instead
// of keeping an earlier type's code.
PrinterCodeSet CodesOf(int16_t type) {
  Program p;
  SelectPrinterCodes(p, type);
  return p.printer.PrinterCodes;
}

// Leaves wide_on, wide_off and graphics_line_end at their defaults; the test of a second type
// relies on type 7 not writing wide_on.
PrinterCodeSet Pcl() {
  PrinterCodeSet c;
  c.page_short = E + "&l22P";
  c.page_long = E + "&l66P";
  c.pitch_normal = E + "(8U" + E + "(s0p10h12v0s0b3T";
  c.pitch_compressed = E + "(8U" + E + "(s0p16.66h8.5v0s0b0T";
  c.pitch_report = E + "(8U" + E + "(s0p12h10v0s0b8T";
  c.pitch_reset = c.pitch_normal;
  c.bold_on = E + "(s1B";
  c.bold_off = E + "(s0B";
  c.underline_on = E + "&dD";
  c.underline_off = E + "&d@";
  c.graphics_start = E + "*t75R" + E + "*r1A" + E + "*b";
  c.graphics_end = E + "*rB";
  return c;
}

PrinterCodeSet DotMatrix() {
  PrinterCodeSet c;
  c.page_short = E + "C" + Chr(22);
  // "B" is character 66, so this is the same sequence as page_short with 66 in place of 22.
  c.page_long = E + "CB";
  c.pitch_normal = Chr(18);
  c.pitch_compressed = Chr(15);
  c.pitch_report = E + ":";
  c.pitch_reset = Chr(18);
  c.wide_on = E + "W1";
  c.wide_off = E + "W0";
  c.bold_on = E + "E";
  c.bold_off = E + "F";
  c.underline_on = E + "-1";
  c.underline_off = E + "-0";
  c.graphics_start = E + "K";
  c.graphics_line_end = E + "1\r\n";
  c.graphics_end = E + "2";
  return c;
}

PrinterCodeSet Type4() {
  PrinterCodeSet c;
  // The first number is 8 times the 22 or 66 used by the other families: 22 * 8 = 176 and 66 * 8 =
  // 528; the second is one less.
  c.page_short = E + "L,176,175,$";
  c.page_long = E + "L,528,527,$";
  c.pitch_normal = Chr(29);
  c.pitch_compressed = Chr(31);
  c.pitch_report = Chr(30);
  c.pitch_reset = Chr(29);
  c.wide_on = Chr(1);
  c.wide_off = Chr(2);
  c.bold_on = E + "b";
  c.bold_off = E + "c";
  c.underline_on = E + "f,1,$";
  c.underline_off = E + "f,0,$";
  c.graphics_start = E + "x,0,$" + Chr(3);
  c.graphics_line_end = Chr(3) + Chr(14);
  c.graphics_end = Chr(3) + Chr(2);
  return c;
}

PrinterCodeSet Type6() {
  PrinterCodeSet c;
  c.page_short = E + "2" + Chr(22);
  c.page_long = E + "2B";
  c.pitch_normal = E + "6";
  c.pitch_reset = E + "6";
  c.wide_on = E + "C";
  c.wide_off = E + "Z";
  c.bold_on = E + "7";
  c.bold_off = E + "9";
  c.underline_on = E + "U";
  c.underline_off = E + "V";
  c.pitch_report = Chr(15);
  c.pitch_compressed = Chr(15);
  c.graphics_start = E + "P";
  c.graphics_line_end = Chr(2);
  c.graphics_end = Chr(14);
  return c;
}

// Takes the set by value, so the change touches a copy and a base such as type1 can be used again.
template <typename Change>
PrinterCodeSet With(PrinterCodeSet c, Change change) {
  change(c);
  return c;
}

TEST(SelectPrinterCodes, GivesEachTypeItsCodes) {
  struct Case {
    int16_t type;
    PrinterCodeSet codes;
  };
  const PrinterCodeSet type1 = With(DotMatrix(), [](PrinterCodeSet& c) {
    c.pitch_report = E + "M";
    c.pitch_reset = E + "P";
  });
  // Type 2 builds on type1, so it also expects type1's pitch_reset, ESC P. The types with an empty
  // set must write no field at all.
  const Case cases[] = {
      {1, type1},
      {2, With(type1,
               [](PrinterCodeSet& c) {
                 c.pitch_report = Chr(15);
                 c.graphics_start = E + "A" + Chr(8) + E + "2" + E + "K";
               })},
      {3, Type6()},
      {4, Type4()},
      {5, With(Type4(), [](PrinterCodeSet& c) { c.pitch_compressed = Chr(30); })},
      {6, Type6()},
      {7, Pcl()},
      {8, DotMatrix()},
      {9, DotMatrix()},
      {10, With(DotMatrix(), [](PrinterCodeSet& c) { c.pitch_compressed = E + ":"; })},
      {11, With(Pcl(), [](PrinterCodeSet& c) { c.pitch_report = c.pitch_compressed; })},
      {0, PrinterCodeSet{}},
      {12, PrinterCodeSet{}},
      {13, PrinterCodeSet{}},
      {14, PrinterCodeSet{}},
      {15, PrinterCodeSet{}},
      {-1, PrinterCodeSet{}},
  };
  for (const Case& c : cases) EXPECT_TRUE(CodesOf(c.type) == c.codes) << "type " << c.type;
}

TEST(SelectPrinterCodes, ASecondTypeKeepsTheFieldsItDoesNotWrite) {
  Program p;
  SelectPrinterCodes(p, 8);
  // Type 7 overwrites page_long but has no wide codes, so type 8's wide_on remains; type 13 then
  // writes nothing and page_long stays as type 7 left it.
  SelectPrinterCodes(p, 7);
  EXPECT_EQ(p.printer.PrinterCodes.wide_on, E + "W1");
  EXPECT_EQ(p.printer.PrinterCodes.page_long, E + "&l66P");
  SelectPrinterCodes(p, 13);
  EXPECT_EQ(p.printer.PrinterCodes.page_long, E + "&l66P");
}

TEST(PrinterTypeOf, ReadsTheFirstTwoStationCodeCharacters) {
  struct Case {
    const char* codes;
    int16_t type;
  };
  // Only two characters count, so "070000002100" gives 7. Text that is not a number gives 0, while
  // 15 is passed on although no codes exist for it.
  for (const Case& c : {Case{"070000002100", 7}, Case{"110000000000", 11}, Case{"000000000000", 0},
                        Case{"15", 15}, Case{"x7", 0}, Case{"", 0}})
    EXPECT_EQ(PrinterTypeOf(c.codes), c.type) << c.codes;
}

// Keeps the bottom line as it stood at each key read: an error shown there is
// cleared again once Esc is pressed.
class WatchingConsole : public platform::VirtualConsole {
 public:
  int readKey() override {
    // Recorded before the key is taken, while the message waiting for that key is still on the
    // screen.
    bottom_lines.push_back(video().rowText(25));
    return VirtualConsole::readKey();
  }
  std::vector<std::string> bottom_lines;
};

class PrinterOutputTest : public UiTest {
 protected:
  PrinterOutputTest() {
    setShopKeyTables();
    // From here on keys must be typed into watching; the fixture's own console is no longer read.
    p.os.console = &watching;
  }
  std::string lastBottomLine() const { return watching.bottom_lines.empty() ? "" : watching.bottom_lines.back(); }
  WatchingConsole watching;
};

TEST_F(PrinterOutputTest, ThePromptStartsTheJobOnMinusAndCancelsOnEsc) {
  struct Case {
    const char* keys;
    bool printing;
  };
  // In "a\r+-" the first three keys are passed over and only the minus opens the job.
  for (const Case& c : {Case{"-", true}, Case{"\x1b", false}, Case{"a\r+-", true}, Case{"x\x1b", false}}) {
    watching.type(c.keys);
    EXPECT_EQ(ReadyPrinter(p, " <Esc>=Cancel "), c.printing) << c.keys;
    EXPECT_EQ(printer.isOpen(), c.printing) << c.keys;
    EXPECT_EQ(watching.pendingKeys(), 0u) << c.keys;
    EXPECT_EQ(watching.bottom_lines.back().substr(0, 36), "Ready Printer With Paper...Press <->");
    EXPECT_EQ(watching.video().rowText(22).substr(32, 14), " <Esc>=Cancel ");
    // Closed so that the next case starts without an open job; otherwise its isOpen check could
    // see this one.
    if (printer.isOpen()) {
      EXPECT_TRUE(printer.close().ok());
    }
  }
}

TEST_F(PrinterOutputTest, ReportLinesReachThePrinterWholeWithCrLf) {
  watching.type("-");
  ASSERT_TRUE(ReadyPrinter(p, "<Esc>"));
  std::string wide(300, '=');
  PrintText(p, p.printer.PrinterCodes.page_long + E + "(s0p12h10v0s0b8T");
  PrintLine(p, wide);
  PrintLine(p, "");
  PrintText(p, "\x0c");
  ASSERT_TRUE(EndReport(p));
  ASSERT_EQ(printer.jobs.size(), 1u);
  // PrintText adds nothing of its own, PrintLine adds CR LF, and 300 characters pass without a
  // break. No printer type was selected, so page_long contributes nothing.
  EXPECT_EQ(printer.jobs[0], E + "(s0p12h10v0s0b8T" + wide + "\r\n\r\n\x0c");
}

TEST_F(PrinterOutputTest, APrinterFailureIsShownAndEndsTheReport) {
  struct Case {
    platform::Status open_error, close_error;
    bool started, ended;
    const char* shown;
  };
  const Case cases[] = {
      {platform::Status::Error("cannot open printer LPT1.PRN: Permission denied"), {}, false, true,
       "cannot open printer LPT1.PRN: Permission denied"},
      {{}, platform::Status::Error("printer command \"lp\" failed with exit code 1"), true, false,
       "printer command \"lp\" failed with exit code 1"},
  };
  for (const Case& c : cases) {
    printer.open_error = c.open_error;
    printer.close_error = c.close_error;
    // The minus answers the prompt and Esc dismisses the error, whether it comes from opening or
    // from closing; no key left over shows that the error did wait for Esc.
    watching.type("-\x1b");
    EXPECT_EQ(ReadyPrinter(p, "<Esc>"), c.started);
    // A job that never opened is not ended here, so ended counts only for the case that started.
    if (c.started) {
      PrintLine(p, "line");
      EXPECT_EQ(EndReport(p), c.ended);
    }
    EXPECT_EQ(watching.pendingKeys(), 0u);
    EXPECT_NE(lastBottomLine().find(c.shown), std::string::npos) << lastBottomLine();
  }
}

// While a printer command keeps the report waiting, Esc abandons the job;
// other keys do not.
TEST_F(PrinterOutputTest, EscWhileThePrinterWaitsAbandonsTheJob) {
  watching.type("-");
  ASSERT_TRUE(ReadyPrinter(p, "<Esc>"));
  ASSERT_TRUE(printer.abandon_check);
  // With no key waiting the check must answer at once, since it is called while the job is under
  // way.
  EXPECT_FALSE(printer.abandon_check());
  watching.type("a");
  EXPECT_FALSE(printer.abandon_check());
  watching.type("\x1b");
  EXPECT_TRUE(printer.abandon_check());
  EXPECT_EQ(watching.pendingKeys(), 0u);
  // The check only reports the wish to abandon; nothing acted on it here, so the job still ends
  // normally.
  EXPECT_TRUE(EndReport(p));
}

TEST_F(PrinterOutputTest, OutputWithoutAnOpenJobIsAnErrorAtTheEnd) {
  // No ReadyPrinter came first: the line is dropped, and the failure shows only when EndReport is
  // called.
  PrintLine(p, "lost");
  watching.type("\x1b");
  EXPECT_FALSE(EndReport(p));
  EXPECT_TRUE(printer.jobs.empty());
  EXPECT_NE(lastBottomLine().find("The printer is not open"), std::string::npos) << lastBottomLine();
}

}  // namespace
}  // namespace shop::ui
