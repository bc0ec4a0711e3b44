// The aging report in a real terminal with the printer rendering PDF pages
// (SHOP_PRINTER=pdf:DIR) and the rows going to CSV files (SHOP_CSV): one PDF
// and one CSV file per report chosen, none for one cancelled; and shopprint
// on the printer file of a run printing to a file gives the same pages.
#include <set>

#include "tests/e2e/demo_shop.h"
#include "tests/e2e/demo_shop_session.h"
#include "tests/support/pdf_read.h"
#include "tests/support/program_alone.h"
#include "ui/printer.h"

namespace shop::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kDemoPrinterType = 1;  // the demo shop's station

class PdfE2e : public DemoShopE2e {
 protected:
  // Fontconfig keeps its font caches until the process ends: in the
  // sanitizer build the leak checker of agingrpt and shopprint is told so.
  std::string leakSettings() const {
    const fs::path file = dir_ / "lsan.supp";
    std::ofstream(file) << "leak:libfontconfig.so\n";
    return "suppressions=" + file.string() + ":print_suppressions=0";
  }

  // agingrpt on its own (no E$KOR beside it or on PATH: leaving ends it), printing to
  // printer, its rows to csv_dir when given.
  std::unique_ptr<TmuxSession> startAging(const std::string& printer, const std::string& csv_dir = "") {
    TmuxSession::Options options;
    options.working_dir = dir_.string();
    options.env["SHOP_CLOCK"] = "2026-06-15 10:30";
    options.env["SHOP_PRINTER"] = printer;
    if (!csv_dir.empty()) options.env["SHOP_CSV"] = csv_dir;
    options.env["PATH"] = "/usr/bin:/bin";
    options.env["LSAN_OPTIONS"] = leakSettings();
    const std::string program =
        ShellQuote(testing::ProgramAlone(BinDir() + "/agingrpt")) + "; echo \"agingrpt ended $?\"; sleep 60";
    auto session = std::make_unique<TmuxSession>("sh -c " + ShellQuote(program), options);
    EXPECT_TRUE(session->started());
    EXPECT_TRUE(session->waitFor("Select Option")) << session->lastCapture();
    return session;
  }

  // Chooses the menu item, then "-" to print it or Esc to cancel it.
  static void choose(TmuxSession& s, const std::string& item, bool print) {
    s.sendText(item);
    ASSERT_TRUE(s.waitFor("Ready Printer With Paper...Press <->")) << s.lastCapture();
    if (print) {
      s.sendText("-");
      // the screen shows the report printing; keys typed before it ends are dropped
      ASSERT_TRUE(s.waitFor("Printed ", 60s)) << s.lastCapture();
    } else {
      s.sendKeys({"Escape"});
    }
    ASSERT_TRUE(s.waitForNot("Ready Printer With Paper", 60s)) << s.lastCapture();
    ASSERT_TRUE(s.waitFor("4   All inventory", 60s)) << s.lastCapture();
  }

  static void leave(TmuxSession& s) {
    s.sendKeys({"Escape"});
    EXPECT_TRUE(s.waitFor("agingrpt ended 0")) << s.lastCapture();
  }

  // The names of the files in dir.
  static std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> names;
    if (fs::exists(dir)) {
      for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    }
    return names;
  }

  static std::string PdfText(const fs::path& pdf) {
    return CommandOutput("pdftotext -layout " + ShellQuote(pdf.string()) + " -");
  }
};

TEST_F(PdfE2e, EachReportChosenLeavesOnePdfAndOneCsvAndShopprintGivesTheSamePages) {
  if (CommandOutput("command -v pdfinfo pdftotext").empty()) GTEST_SKIP() << "the PDF tools are not installed";
  const fs::path pdf_dir = dir_ / "pdf", csv_dir = dir_ / "csv";
  fs::create_directories(pdf_dir);
  fs::create_directories(csv_dir);
  auto s = startAging("pdf:" + pdf_dir.string(), csv_dir.string());
  choose(*s, "4", true);   // all
  choose(*s, "2", true);   // over 60
  choose(*s, "1", false);  // over 30, cancelled
  leave(*s);
  s.reset();

  const std::string stamp = "20260615-103000";
  EXPECT_EQ(FilesIn(pdf_dir), (std::set<std::string>{"agingrpt-all-" + stamp + ".pdf", "agingrpt-over60-" + stamp + ".pdf"}));
  EXPECT_EQ(FilesIn(csv_dir), (std::set<std::string>{"agingrpt-all-" + stamp + ".csv", "agingrpt-over60-" + stamp + ".csv"}));
  const fs::path all_pdf = pdf_dir / ("agingrpt-all-" + stamp + ".pdf");
  for (const std::string& name : FilesIn(pdf_dir)) {
    const std::string info = CommandOutput("pdfinfo " + ShellQuote((pdf_dir / name).string()));
    EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << name << "\n" << info;
    EXPECT_GT(shop::testing::PdfPageCount((pdf_dir / name).string()), 0) << name;
  }
  EXPECT_NE(PdfText(all_pdf).find("INVENTORY AGING REPORT - ALL"), std::string::npos);
  for (const std::string& name : FilesIn(csv_dir)) {
    const auto rows = shop::testing::CsvRows(ReadAll(csv_dir / name));
    ASSERT_GE(rows.size(), 2u) << name;
    EXPECT_EQ(rows.front().front(), "customer_code") << name;
    EXPECT_EQ(rows.back().front(), "TOTAL") << name;
  }
  const auto all_rows = shop::testing::CsvRows(ReadAll(csv_dir / ("agingrpt-all-" + stamp + ".csv")));
  EXPECT_EQ(all_rows.back()[12], "192");  // aged_tickets: every ticket of the demo shop on file

  // The same report printed to a file, rendered afterwards.
  const fs::path captured = dir_ / "LPT1.PRN", rendered = dir_ / "LPT1.pdf";
  s = startAging(captured.string());
  choose(*s, "4", true);
  leave(*s);
  const std::string told = CommandOutput("LSAN_OPTIONS=" + ShellQuote(leakSettings()) + " " +
                                         ShellQuote(BinDir() + "/shopprint") + " " + ShellQuote(captured.string()) +
                                         " --type " + std::to_string(kDemoPrinterType) + " -o " +
                                         ShellQuote(rendered.string()) + " 2>&1");
  const int pages = shop::testing::PdfPageCount(all_pdf);
  EXPECT_EQ(told, rendered.string() + ": " + std::to_string(pages) + " pages\n");
  EXPECT_EQ(shop::testing::PdfPageCount(rendered.string()), pages);
  UiContext codes;
  ui::SelectPrinterCodes(codes, kDemoPrinterType);
  EXPECT_EQ(static_cast<int>(shop::testing::PrintedLines(ReadAll(captured), codes.printer.PrinterCodes).size()), pages);
  const std::string text = PdfText(all_pdf);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(PdfText(rendered), text);
}

}  // namespace
}  // namespace shop::e2e
