// The printer languages interpreted into pages, the pages drawn as PDF and
// read back with the PDF tools, and every report's golden output rendered.
#include <gtest/gtest.h>

#include "print/print_render.h"
#include "tests/support/pdf_read.h"
#include "ui/printer.h"

namespace shop::print {
namespace {

using shop::testing::PageLines;

// Returns a copy of the codes, because p ends with the call.
ui::PrinterCodeSet CodesOf(int type) {
  UiContext p;
  ui::SelectPrinterCodes(p, static_cast<int16_t>(type));
  return p.printer.PrinterCodes;
}

// A run's cell is the width of one character in inches, so its inverse is characters to the inch:
// 1/12 gives 12.
double PitchOf(const PrintedRun& run) { return 1 / run.cell; }

// The one run a job prints.
PrintedRun OnlyRun(const std::string& bytes, int type) {
  const InterpretedJob job = InterpretPrinterJob(bytes, type);
  // GoogleTest evaluates the streamed message only when the check fails, so front() is not called
  // on an empty list.
  EXPECT_TRUE(job.unknown_codes.empty()) << job.unknown_codes.front();
  // An empty run stands for a job that did not give exactly one page with something on it; the
  // caller's own check then fails, with no access outside the vectors.
  if (job.pages.size() != 1 || job.pages[0].runs.empty()) return {};
  return job.pages[0].runs.back();
}

struct PitchCase {
  int type;
  const char* role;
  double pitch;
};

// Every printer type's report, compressed and normal pitch as the type's
// own language reads it.
TEST(PrinterInterpreter, EachTypesPitchCodesGiveTheirPitch) {
  // 17.142857 to the inch, a cell of 7/120 inch. It is kept as a fraction because the comparison
  // below allows only 1e-9, which a rounded 17.14 would miss.
  const double condensed = 120.0 / 7;
  const PitchCase cases[] = {
      {1, "report", 12},  {1, "reset", 10},      {2, "report", condensed}, {3, "report", condensed},
      {4, "report", 12},  {4, "compressed", 16.66}, {4, "reset", 10},     {5, "compressed", 12},
      {6, "report", condensed}, {6, "normal", 10}, {7, "report", 12},      {7, "compressed", 16.66},
      {7, "normal", 10},  {8, "report", 12},     {8, "compressed", condensed}, {9, "report", 12},
      {10, "compressed", 12}, {11, "report", 16.66}, {12, "report", 10},  {14, "report", 10},
  };
  for (const PitchCase& c : cases) {
    const ui::PrinterCodeSet codes = CodesOf(c.type);
    const std::string role = c.role;
    // Any role other than the first three falls through to pitch_normal, so a misspelt role in the
    // table would be tested as "normal".
    const std::string& code = role == "report"       ? codes.pitch_report
                              : role == "compressed" ? codes.pitch_compressed
                              : role == "reset"      ? codes.pitch_reset
                                                     : codes.pitch_normal;
    // The X is needed because a code by itself prints nothing and would leave no run to measure.
    EXPECT_NEAR(PitchOf(OnlyRun(code + "X", c.type)), c.pitch, 1e-9) << "type " << c.type << " " << role;
  }
}

TEST(PrinterInterpreter, EveryCodeOfEveryTypeIsKnownToItsLanguage) {
  for (int type = 1; type <= 14; ++type) {
    const ui::PrinterCodeSet c = CodesOf(type);
    // The codes follow each other with nothing between them, so the interpreter must find the
    // exact end of each one. A code read too long or too short would spoil the next.
    const std::string all = c.page_short + c.page_long + c.pitch_normal + c.pitch_compressed + c.wide_on + c.wide_off +
                            c.bold_on + c.bold_off + c.underline_on + c.underline_off + c.pitch_report + c.pitch_reset;
    EXPECT_TRUE(InterpretPrinterJob(all + "X", type).unknown_codes.empty()) << "type " << type;
  }
}

TEST(PrinterInterpreter, BoldWideAndUnderlineSwitchOnAndOff) {
  for (int type : {1, 4, 6, 7, 8}) {
    const ui::PrinterCodeSet c = CodesOf(type);
    // A new run starts where the style changes, so the letters B, U, W and N come out as four
    // runs, each showing the effect of one switch.
    const InterpretedJob job = InterpretPrinterJob(c.bold_on + "B" + c.bold_off + c.underline_on + "U" +
                                                       c.underline_off + c.wide_on + "W" + c.wide_off + "N", type);
    ASSERT_EQ(job.pages.size(), 1u) << type;
    const auto& runs = job.pages[0].runs;
    ASSERT_EQ(runs.size(), type == 7 ? 3u : 4u) << type;  // PCL has no double width: W and N are one run
    EXPECT_TRUE(runs[0].bold && !runs[0].underline) << type;
    EXPECT_TRUE(runs[1].underline && !runs[1].bold) << type;
    // For type 7 the third run holds both W and N, and there is no runs[3] to look at.
    if (type != 7) {
      EXPECT_TRUE(runs[2].wide && runs[2].cell == 2 * runs[3].cell) << type;
      EXPECT_FALSE(runs[3].wide || runs[3].bold || runs[3].underline) << type;
    }
  }
}

TEST(PrinterInterpreter, PagesEndAtAFormFeedAndAtThePageLength) {
  const ui::PrinterCodeSet c = CodesOf(8);
  std::string bytes = c.page_short;
  // The page length of 22 pushes L23 onto a second page, and the form feed ends that page early.
  // "next" then makes the third page, and the closing form feed must not add a fourth.
  for (int i = 1; i <= 23; ++i) bytes += "L" + std::to_string(i) + "\r\n";  // 22 lines, then one more
  bytes += "\fnext\r\n\f";
  const InterpretedJob job = InterpretPrinterJob(bytes, 8);
  ASSERT_EQ(job.pages.size(), 3u);
  EXPECT_EQ(job.pages[0].page_lines, 22);
  // Lines are counted from 0, so the 22nd line is number 21.
  EXPECT_EQ(job.pages[0].runs.back().line, 21);
  EXPECT_EQ(job.pages[1].runs.front().text, U"L23");
  EXPECT_EQ(job.pages[2].runs.front().text, U"next");
}

TEST(PrinterInterpreter, ACodeSplitBetweenWritesIsTakenWhole) {
  const std::string bytes = CodesOf(7).pitch_compressed + "X";
  // Tries each place where the bytes can be divided, from after the first byte to just before the
  // X. An unfinished code has to be held over from one feed() to the next.
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    std::vector<PrintedPage> pages;
    PrinterInterpreter interpreter(7, [&](const PrintedPage& page) { pages.push_back(page); });
    interpreter.feed(bytes.substr(0, cut));
    interpreter.feed(bytes.substr(cut));
    // Nothing in the bytes ends the page, so it is handed over only when the job is declared
    // finished.
    interpreter.finish();
    ASSERT_EQ(pages.size(), 1u) << cut;
    EXPECT_DOUBLE_EQ(PitchOf(pages[0].runs[0]), 16.66) << cut;
    EXPECT_TRUE(interpreter.unknownCodes().empty()) << cut;
  }
}

TEST(PrinterInterpreter, UnknownCodesAreDroppedAndNamedOnce) {
  // The literal is split after \x07 because a hex escape takes in every hex digit that follows,
  // and the c would become part of it.
  const InterpretedJob job = InterpretPrinterJob("\x1bZa\x1bZb\x07" "c\x1b*t75Rd", 7);
  ASSERT_EQ(job.pages.size(), 1u);
  EXPECT_EQ(job.pages[0].runs[0].text, U"abcd");
  // The names come in order of first appearance, with the repeated ESC Z listed once. The last is
  // read as a whole up to its R, so none of its digits are printed.
  EXPECT_EQ(job.unknown_codes, (std::vector<std::string>{"ESC \"Z\"", "CHR(7)", "ESC \"*t75R\""}));
  // A job that stops right after an ESC still reports it, although the code never became complete.
  EXPECT_EQ(InterpretPrinterJob("ab\x1b", 8).unknown_codes, std::vector<std::string>{"ESC"});
}

TEST(PrinterInterpreter, CodePage437IsShownAsUnicode) {
  // The four bytes are an accented e, a horizontal and a vertical line, and the sharp s. Code page
  // 437 draws the last much like a Greek beta, but the expected character is U+00DF.
  EXPECT_EQ(OnlyRun("\x82\xC4\xB3\xE1", 12).text, U"\u00E9\u2500\u2502\u00DF");
}

TEST(PrinterInterpreter, ASheetWithNothingPrintedIsNotAPage) {
  // The literal is split after \x1b because C is a hex digit too. Codes, an empty line and a form
  // feed together put no character on the sheet.
  EXPECT_TRUE(InterpretPrinterJob("\x1b" "C\x42\x1b:\r\n\f", 8).pages.empty());
}

// Character 81 (after 80) of a line starts 80 cells from the margin.
TEST(PdfPages, TheEightyFirstCharacterSitsEightyCellsRight) {
  for (int type : {7, 11}) {
    const double pitch = type == 7 ? 12 : 16.66;
    // "A" and 79 blanks fill 80 cells, so B is character 81. PDF positions are in points, 72 to
    // the inch: at pitch 12 the distance is 80 / 12 * 72 = 480 points.
    const std::string line = "A" + std::string(79, ' ') + "B";
    const std::string pdf = shop::testing::RenderPdf(CodesOf(type).pitch_report + line + "\r\n", type, "col" + std::to_string(type));
    const auto words = shop::testing::PdfWords(pdf);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_NEAR(words[0].x_min, kLeftMargin * 72, 0.05);
    EXPECT_NEAR(words[1].x_min - words[0].x_min, 80 / pitch * 72, 0.05) << type;
  }
}

// A line of 132 characters at 10 to the inch and a full page of 66 lines:
// every character on the paper, a quarter inch clear of each edge.
TEST(PdfPages, APageTooWideOrTooLongIsDrawnWholeWithinTheMargins) {
  std::string line;
  // At 10 to the inch, 132 characters need 13.2 inches, more than letter paper's 8.5, so the
  // drawing has to be narrowed.
  for (int i = 0; i < 132; ++i) line += static_cast<char>('A' + i % 26);
  std::string bytes = line + "\r\n";
  // Adds 64 lines, which with the first and LAST make 66. None contains a blank, so each is one
  // word and the word count equals the line count.
  for (int i = 1; i < 65; ++i) bytes += "x\r\n";
  bytes += "LAST\r\n";
  const std::string pdf = shop::testing::RenderPdf(bytes, 12, "wide");
  const auto words = shop::testing::PdfWords(pdf);
  ASSERT_EQ(words.size(), 66u);
  EXPECT_EQ(words.front().text, line);
  EXPECT_EQ(words.back().text, "LAST");
  EXPECT_GE(shop::testing::InkFromEdges(pdf, 1, 144), 0.25);
  // Narrowed only as far as needed: the line spans the width between the margins.
  EXPECT_GT(words.front().x_max - words.front().x_min, (LetterPaper().width - 0.6) * 72);
}

TEST(PdfPages, LetterByDefaultA4BySetting) {
  Paper paper;
  ASSERT_TRUE(PaperSetting(platform::MapEnvironment(std::map<std::string, std::string>{{"SHOP_PAPER", "A4"}}), &paper).ok());
  const std::string a4 = shop::testing::RenderPdf("x\r\n", 8, "a4", nullptr, paper);
  EXPECT_NE(shop::testing::CommandOutput("pdfinfo " + a4).find("(A4)"), std::string::npos);
  // paper still holds A4 from above, so a missing setting has to overwrite it with the default and
  // not just leave it alone.
  ASSERT_TRUE(PaperSetting(platform::MapEnvironment(), &paper).ok());
  EXPECT_EQ(paper.name, "letter");
  // A paper name that is not known is refused; it does not fall back to letter.
  EXPECT_FALSE(PaperSetting(platform::MapEnvironment(std::map<std::string, std::string>{{"SHOP_PAPER", "legal"}}), &paper).ok());
}

// The pitch is the one the report's characters are drawn at, and must match the codes in the
// golden file; it sets the grid the PDF is read back on.
struct GoldenCase {
  const char* golden;  // under tests/
  int type;
  double pitch;
  int heading_line;  // the underlined column heading's line on the first page; 0: none is underlined
};

class GoldenPdf : public ::testing::TestWithParam<GoldenCase> {};

// Each page's text, the page count, the grid, and the underlined heading.
TEST_P(GoldenPdf, PagesShowThePrintedLines) {
  const GoldenCase& c = GetParam();
  const std::string bytes = shop::testing::ReadBytes(std::string(SHOP_SOURCE_DIR) + "/tests/" + c.golden);
  ASSERT_FALSE(bytes.empty()) << c.golden;
  std::vector<std::string> unknown;
  const std::string pdf = shop::testing::RenderPdf(bytes, c.type, "golden", &unknown);
  EXPECT_TRUE(unknown.empty()) << unknown.front();
  // The expected lines come from the golden bytes, not from the PDF, and the three comparisons
  // below all measure the PDF against them.
  const PageLines printed = shop::testing::PrintedLines(bytes, CodesOf(c.type));
  EXPECT_EQ(shop::testing::PdfPageCount(pdf), static_cast<int>(printed.size()));
  const std::vector<PageGeometry> geometry = shop::testing::PageGeometries(bytes, c.type);
  // Places each character by its position on the page, so a wrong pitch or margin shows as text in
  // the wrong column. The next check collapses blanks and compares the words without their
  // columns.
  EXPECT_EQ(shop::testing::GridLines(pdf, c.pitch, geometry), printed);
  EXPECT_EQ(shop::testing::LayoutWords(pdf), shop::testing::CollapsedBlanks(printed));

  const InterpretedJob job = InterpretPrinterJob(bytes, c.type);
  const std::vector<Stroke> strokes = UnderlineStrokes(job.pages.at(0), geometry.at(0));
  // A report without underlining must give no strokes. The return is needed because everything
  // below uses the first stroke.
  if (c.heading_line == 0) {
    EXPECT_TRUE(strokes.empty());
    return;
  }
  ASSERT_FALSE(strokes.empty());
  const Stroke& s = strokes.front();
  // The underline lies 0.12 of a line height below the heading's baseline: 0.02 inch where lines
  // are 1/6 inch apart.
  EXPECT_NEAR(s.y, BaselineOf(c.heading_line, geometry[0]) + 0.12 * geometry[0].line_height, 0.001);
  EXPECT_GT(shop::testing::InkAlong(pdf, 1, 150, s.x0, s.x1, s.y), 0.95);
  // Letters of the next line may cross this height, so some ink is allowed, but less than half the
  // length; a continuous rule would exceed that.
  EXPECT_LT(shop::testing::InkAlong(pdf, 1, 150, s.x0, s.x1, s.y + geometry[0].line_height), 0.5);  // the line below is not
}

// The location and aging reports appear both for type 7 and for type 8, whose compressed pitches
// differ: 16.66 against 120/7. Only the scan results have no underlined heading and take the early
// return.
INSTANTIATE_TEST_SUITE_P(
    Reports, GoldenPdf,
    ::testing::Values(GoldenCase{"inactrpt/golden/over30.prn", 1, 12, 2},
                      GoldenCase{"inactrpt/golden/two_pages.prn", 1, 12, 2},
                      GoldenCase{"physcnt/golden/discrepancy.prn", 8, 12, 2},
                      GoldenCase{"physcnt/golden/missing_all.prn", 8, 12, 2},
                      GoldenCase{"physcnt/golden/scan_results.prn", 8, 12, 0},
                      GoldenCase{"locrpt/golden/location_pcl.prn", 7, 16.66, 3},
                      GoldenCase{"locrpt/golden/location_dotmatrix.prn", 8, 120.0 / 7, 3},
                      GoldenCase{"agingrpt/golden/aging_all_pcl.prn", 7, 16.66, 2},
                      GoldenCase{"agingrpt/golden/aging_over60_dotmatrix.prn", 8, 120.0 / 7, 2}));

}  // namespace
}  // namespace shop::print
