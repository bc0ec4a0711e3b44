// A shop's records moved through CSV: the largest demo dumped and imported
// into a new shop (its set-up files copied) prints the same bytes in every
// report of the four programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "tests/e2e/demo_shop.h"
#include "tests/e2e/tmux_session.h"
#include "tests/support/program_alone.h"

namespace shop::e2e {
namespace {

namespace fs = std::filesystem;

// Both shops are made and printed on this one clock, so that dates and ages cannot differ between
// their reports.
constexpr const char* kClock = "1996-07-15 10:00";

class ImportE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    // The process id keeps test runs going on at the same time out of each other's directories.
    root_ = fs::temp_directory_path() / ("import_e2e_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // The args go in unquoted, so one string can carry the command, its paths and its options.
  static std::string shopdata(const std::string& args) {
    return "SHOP_CLOCK=" + ShellQuote(kClock) + " " + ShellQuote(BinDir() + "/shopdata") + " " + args;
  }

  // The program run in dir until the menu comes back after steps; the bytes
  // it printed.
  std::string printedBy(const fs::path& dir, const std::string& program,
                        const std::function<void(TmuxSession&)>& steps) {
    // The printer file lies outside both shops and is named after the program. The second shop's
    // run uses the same name, so the file is removed first to keep the first run's bytes out.
    const fs::path printer = root_ / (program + ".prn");
    fs::remove(printer);
    TmuxSession::Options options;
    options.working_dir = dir.string();
    options.env["SHOP_CLOCK"] = kClock;
    options.env["SHOP_PRINTER"] = printer.string();
    // The echo puts the exit status in the pane, and the sleep holds the pane open long enough for
    // it to be read.
    const std::string run = ShellQuote(testing::ProgramAlone(BinDir() + "/" + program)) + "; echo \"" + program + " ended $?\"; sleep 60";
    TmuxSession s("sh -c " + ShellQuote(run), options);
    EXPECT_TRUE(s.started());
    steps(s);
    // The steps must leave the program where a single Esc ends it. The file is read only once the
    // exit status has appeared, when the program can write no more.
    s.sendKeys({"Escape"});
    EXPECT_TRUE(s.waitFor(program + " ended 0", std::chrono::seconds(60))) << s.lastCapture();
    return ReadAll(printer);
  }

  // Every report of the four programs, by name.
  std::map<std::string, std::string> reports(const fs::path& dir, const std::string& ticket) {
    // A failed ASSERT leaves only this lambda; the steps that called it go on.
    const auto print = [](TmuxSession& s, const std::string& keys, const std::string& back) {
      s.sendText(keys);
      ASSERT_TRUE(s.waitFor("Ready Printer With Paper...Press <->")) << s.lastCapture();
      s.sendText("-");
      ASSERT_TRUE(s.waitFor(back, std::chrono::seconds(60))) << s.lastCapture();
    };
    std::map<std::string, std::string> printed;
    printed["agingrpt"] = printedBy(dir, "agingrpt", [&](TmuxSession& s) {
      ASSERT_TRUE(s.waitFor("Select Option")) << s.lastCapture();
      for (const char* choice : {"1", "4"}) print(s, choice, "Select Option");
    });
    printed["locrpt"] = printedBy(dir, "locrpt", [&](TmuxSession& s) {
      ASSERT_TRUE(s.waitFor("Press <+> To Continue")) << s.lastCapture();
      // This report ends at a prompt for any key, and the Esc from printedBy answers it.
      print(s, "+", "Press Any Key");
    });
    printed["inactrpt"] = printedBy(dir, "inactrpt", [&](TmuxSession& s) {
      ASSERT_TRUE(s.waitFor("Select Option")) << s.lastCapture();
      for (const char* choice : {"1", "2", "3"}) print(s, choice, "Select Option");
    });
    printed["physcnt"] = printedBy(dir, "physcnt", [&](TmuxSession& s) {
      ASSERT_TRUE(s.waitFor("Select Option")) << s.lastCapture();
      s.sendText("11");
      ASSERT_TRUE(s.waitFor("Dept Nmbr")) << s.lastCapture();
      // Each text is ended by its own Enter. The ticket is the caller's, so both shops are given
      // the same keys.
      for (const std::string& text : {std::string("A1"), ticket, std::string("1")}) {
        s.sendText(text);
        s.sendKeys({"Enter"});
      }
      ASSERT_TRUE(s.waitFor("    2 ")) << s.lastCapture();
      s.sendKeys({"Escape"});  // the entry ends at its summary; a key leaves it
      ASSERT_TRUE(s.waitFor("Count Summary")) << s.lastCapture();
      s.sendKeys({"Enter"});
      ASSERT_TRUE(s.waitFor("Select Option"));
      s.sendText("3-");
      ASSERT_TRUE(s.waitFor("Select Option"));
      s.sendText("41");
      ASSERT_TRUE(s.waitFor("Select Option"));
      // The screen alone does not tell that the last report is fully written, so its closing total
      // is awaited in the file, for up to 200 x 50 ms = 10 seconds. When time runs out the run
      // simply goes on, and the comparison works with what was printed.
      for (int i = 0; i < 200 && ReadAll(root_ / "physcnt.prn").find("TOTAL MISSING DOLLARS") == std::string::npos; ++i) {
        ::usleep(50000);
      }
    });
    return printed;
  }

  // Holds both shops, the CSV files and the printer files, so that TearDown clears everything at
  // once.
  fs::path root_;
};

TEST_F(ImportE2e, TheLargestDemoMovedThroughCsvPrintsTheSameReports) {
  const fs::path demo = root_ / "demo", moved = root_ / "moved";
  ASSERT_EQ(std::system((shopdata("demo " + demo.string() + " --tickets 32766 --customers 10000") + " >/dev/null").c_str()), 0);
  ASSERT_EQ(std::system((shopdata("new " + moved.string()) + " >/dev/null").c_str()), 0);
  // Only tickets and customers travel through CSV, so these files are copied directly. Overwriting
  // is allowed because copy_file would otherwise fail on a file the new shop already has.
  for (const char* setup : {"KrB1.MAS", "OPERATOR.DAT", "PARAMS.DAT"}) {
    fs::copy_file(demo / setup, moved / setup, fs::copy_options::overwrite_existing);
  }
  for (const std::string which : {"tickets", "customers"}) {
    const fs::path csv = root_ / (which + ".csv");
    ASSERT_EQ(std::system((shopdata("dump " + demo.string() + " " + which) + " > " + csv.string()).c_str()), 0);
    ASSERT_EQ(std::system((shopdata("import " + moved.string() + " " + which + " " + csv.string()) + " >/dev/null").c_str()), 0);
  }
  // The imported shop must pass the data tool's own check before its reports are worth comparing.
  ASSERT_EQ(std::system((shopdata("check " + moved.string()) + " >/dev/null").c_str()), 0);
  // The first racked ticket of the demo is used for both shops; at() throws if the demo has none.
  const std::string ticket = RackedTickets(CommandOutput(shopdata("dump " + demo.string() + " tickets"))).at(0).ticket;
  const auto before = reports(demo, ticket);
  const auto after = reports(moved, ticket);
  for (const auto& [program, bytes] : before) {
    SCOPED_TRACE(program);
    // Two empty outputs would also be equal, so each program must have printed a fair amount.
    EXPECT_GT(bytes.size(), 2000u);
    // Comparing inside EXPECT_TRUE keeps a failure to the two sizes, where EXPECT_EQ would print
    // both reports in full.
    EXPECT_TRUE(bytes == after.at(program)) << "the reports differ; sizes " << bytes.size() << " and "
                                            << after.at(program).size();
  }
}

}  // namespace
}  // namespace shop::e2e
