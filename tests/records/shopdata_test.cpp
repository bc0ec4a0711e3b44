// The shop data tool, run as a program on shop directories of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/env.h"
#include "platform/files.h"
#include "storage/index_kit.h"
#include "tests/case_name.h"

namespace shop {
namespace {

namespace fs = std::filesystem;

// An exit code of -1 means that the tool could not be started or did not end by exiting.
struct RunResult {
  int exit_code = -1;
  std::string out;  // standard output and standard error
};

// Gives each test a shop directory of its own and runs the built tool on it as a separate process,
// so what is checked is the exit status and text that a user would see.
class ShopDataTest : public ::testing::Test {
 protected:
  // The process id keeps simultaneous runs apart. A parameterized test's name contains a slash, so
  // its directory is nested and create_directories has to make the parent as well. Anything left
  // under the same name is removed first.
  ShopDataTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("shopdata_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~ShopDataTest() override { fs::remove_all(dir); }

  // Runs the tool through the shell and collects its output until the pipe closes. By default both
  // streams are merged, so error messages can be searched; stdout_only drops standard error, which
  // keeps line counts and CSV text free of messages.
  RunResult run(const std::string& args, bool stdout_only = false) {
    const std::string tool = std::string(SHOP_BIN_DIR) + "/shopdata";
    EXPECT_TRUE(fs::exists(tool)) << "build the shopdata target first";
    // The limits come first so that they are in force when the shell starts the tool. The clock is
    // set for that one command, which fixes the date whatever day the test runs.
    const std::string command =
        limits + "SHOP_CLOCK='1996-07-15 10:00' " + tool + " " + args + (stdout_only ? " 2>/dev/null" : " 2>&1");
    RunResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
    // pclose gives a wait status, not an exit code, so it has to be decoded before it is compared.
    const int status = ::pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }
  std::string shop() const { return dir.string(); }
  int lineCount(const std::string& text) const { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

  fs::path dir;
  // Goes directly in front of the command, so a value must end with its own separator, such as ";
  // ".
  std::string limits;  // shell commands run before the tool
};

struct CliCase {
  std::string args;
  int exit_code;
  std::string shows;
};
void PrintTo(const CliCase& c, std::ostream* os) { *os << (c.args.empty() ? "no arguments" : c.args); }

class ShopDataCliTest : public ShopDataTest, public ::testing::WithParamInterface<CliCase> {};

// Successful cases are read from standard output alone, so help text sent to standard error would
// fail. Failing cases search both streams together.
TEST_P(ShopDataCliTest, AnswersOnTheRightStreamWithTheRightStatus) {
  const CliCase& c = GetParam();
  const RunResult r = run(c.args, c.exit_code == 0);
  EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
  EXPECT_NE(r.out.find(c.shows), std::string::npos) << r.out;
}

// Mistakes in the command line exit with 2, and work that could not be done exits with 1.
// /dev/null exists but is no directory, so making a shop at or below it fails even for a
// privileged user.
INSTANTIATE_TEST_SUITE_P(
    Cli, ShopDataCliTest,
    ::testing::Values(CliCase{"--help", 0, "Usage: shopdata COMMAND DIR"}, CliCase{"--version", 0, "shopdata 1."},
                      CliCase{"", 2, "no command given"}, CliCase{"frobnicate /tmp", 2, "unknown command"},
                      CliCase{"demo /tmp --tickets x", 2, "bad option --tickets x"},
                      CliCase{"new /dev/null/shop", 1, "cannot make directory /dev/null/shop: Not a directory"},
                      CliCase{"demo /dev/null", 1, "cannot make directory /dev/null: Not a directory"},
                      CliCase{"check /nonexistent/shop", 1, "Kr1.Mas"}),
    test_names::Printed());

struct ShopCase {
  std::string command;
  std::string options;
  int customers;
  int tickets;  // live tickets
};
void PrintTo(const ShopCase& c, std::ostream* os) {
  *os << c.command << (c.options.empty() ? "" : " ") << c.options;
}

class SoundShopTest : public ShopDataTest, public ::testing::WithParamInterface<ShopCase> {};

// The shop goes into a directory that does not exist yet, nor its parent.
TEST_P(SoundShopTest, ANewShopInAMissingDirectoryChecksSoundAndDumpsItsRecords) {
  const ShopCase& c = GetParam();
  const std::string made = (dir / "made" / "shop").string();
  const RunResult created = run(c.command + " " + made + " " + c.options);
  // The later steps need a shop on disk, so the test stops here if none was made.
  ASSERT_EQ(created.exit_code, 0) << created.out;
  const RunResult check = run("check " + made);
  EXPECT_EQ(check.exit_code, 0) << check.out;
  // The index counts live tickets only. With 60 made, numbers 25 and 50 are deleted and the line
  // reads "58 records, sound".
  EXPECT_NE(check.out.find("C:TICKETS.IDX: " + std::to_string(c.tickets) + " records, sound"), std::string::npos)
      << check.out;
  // The extra line is the CSV header, so an empty shop still dumps one line.
  EXPECT_EQ(lineCount(run("dump " + made + " customers", true).out), 1 + c.customers);
  EXPECT_EQ(lineCount(run("dump " + made + " tickets", true).out), 1 + c.tickets);
}

// Every 25th ticket of the demo is deleted: 60 tickets leave 58.
INSTANTIATE_TEST_SUITE_P(Shops, SoundShopTest,
                         ::testing::Values(ShopCase{"new", "", 0, 0},
                                           ShopCase{"demo", "--tickets 60 --customers 12 --seed 3", 12, 58},
                                           ShopCase{"demo", "", 50, 192}),
                         test_names::Printed());

TEST_F(ShopDataTest, AFullDiskIsReportedAndNeverCalledDone) {
  // A file-size limit stands in for a full disk: writes past it fail (EFBIG).
  for (const char* blocks : {"4", "40"}) {
    SCOPED_TRACE(blocks);
    // Each limit starts without the files that the previous, interrupted run left behind.
    fs::remove_all(dir);
    // With the signal ignored, a write past the limit returns an error that the tool can report.
    // Otherwise the signal would end the tool before it printed anything.
    limits = std::string("trap '' XFSZ; ulimit -f ") + blocks + "; ";
    const RunResult made = run("demo " + shop());
    EXPECT_EQ(made.exit_code, 1) << made.out;
    EXPECT_NE(made.out.find("shopdata: cannot write"), std::string::npos) << made.out;
    EXPECT_NE(made.out.find("File too large"), std::string::npos) << made.out;
  }
  // The check runs without a limit, on the partial shop left by the larger one.
  limits.clear();
  const RunResult check = run("check " + shop());
  EXPECT_NE(check.exit_code, 0) << "a shop cut short by the disk passed the check:\n" << check.out;
}

TEST_F(ShopDataTest, DumpGivesAmountsAsDecimals) {
  ASSERT_EQ(run("demo " + shop() + " --tickets 5 --customers 2").exit_code, 0);
  const std::string csv = run("dump " + shop() + " tickets", true).out;
  // Finding the text at position 0 is a starts-with test; the search looks nowhere else.
  ASSERT_EQ(csv.rfind("record,record_status,customer_code,ticket_number,", 0), 0u) << csv;
  // Cuts out the text between the first and second line ends, which is the first record after the
  // header.
  const std::string first = csv.substr(csv.find('\n') + 1, csv.find('\n', csv.find('\n') + 1) - csv.find('\n') - 1);
  EXPECT_EQ(first.rfind("1,1,", 0), 0u) << first;
  // Ticket numbers are six characters wide and right-justified, so 1001 keeps two leading blanks
  // inside the quotes.
  EXPECT_NE(first.find("\"  1001\""), std::string::npos) << first;
  EXPECT_NE(first.find('.'), std::string::npos) << first;
}

TEST_F(ShopDataTest, ASecondNewLeavesTheShopAlone) {
  ASSERT_EQ(run("demo " + shop() + " --tickets 3 --customers 1").exit_code, 0);
  const RunResult again = run("new " + shop());
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.out.find("already holds a shop"), std::string::npos) << again.out;
  // The refused command must also leave the existing files as they were, so the first shop still
  // has to pass.
  EXPECT_EQ(run("check " + shop()).exit_code, 0);
}

TEST_F(ShopDataTest, AnIndexEntryRemovedThroughTheKitFailsTheCheck) {
  ASSERT_EQ(run("demo " + shop() + " --tickets 20 --customers 5").exit_code, 0);
  {
    // Works on the shop's files from inside the test process. The index is closed and the block
    // ends before the tool opens the same files.
    platform::MapEnvironment env({{"SHOP_DRIVE_C", shop()}});
    platform::HostFileSystem files(env);
    storage::IndexKit kit(files, nullptr);
    ASSERT_EQ(kit.command("O\\C:TICKETS.IDX\\2").status, 0);
    const storage::KitResult first = kit.command("F\\2\\2");
    ASSERT_EQ(first.status, 0);
    // Takes out one entry of key 2, named by the record number and key text just found. The data
    // record stays, so the check meets a record whose key the index lacks.
    ASSERT_EQ(kit.command("2\\2\\" + std::to_string(first.record) + "\\2\\" + first.keyText()).status, 0);
    ASSERT_EQ(kit.command("K\\2").status, 0);
  }
  const RunResult check = run("check " + shop());
  EXPECT_EQ(check.exit_code, 1) << check.out;
  EXPECT_NE(check.out.find(": key 2 "), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("is not in the index"), std::string::npos) << check.out;
}

TEST_F(ShopDataTest, ATruncatedDataFileFailsTheCheck) {
  ASSERT_EQ(run("demo " + shop() + " --tickets 20 --customers 5").exit_code, 0);
  // Leaves ten whole records and 100 bytes of the eleventh, 2660 bytes in all, while the index
  // still counts 20 issued.
  fs::resize_file(dir / "TICKETS.DAT", 10 * 256 + 100);
  const RunResult check = run("check " + shop());
  EXPECT_EQ(check.exit_code, 1) << check.out;
  EXPECT_NE(check.out.find("C:TICKETS.DAT: the file is 2660 bytes, 10 whole records of 256 bytes, but the index has "
                           "issued 20: the file is cut short"),
            std::string::npos)
      << check.out;
}

TEST_F(ShopDataTest, ADamagedIndexIsNamed) {
  ASSERT_EQ(run("demo " + shop() + " --tickets 20 --customers 5").exit_code, 0);
  // The damage is in the MAP file, but the problem is reported under the IDX name by which the
  // index is opened.
  fs::resize_file(dir / "CUSTOMER.MAP", 100);
  const RunResult check = run("check " + shop());
  EXPECT_EQ(check.exit_code, 1) << check.out;
  EXPECT_NE(check.out.find("problem: C:CUSTOMER.IDX: "), std::string::npos) << check.out;
}

}  // namespace
}  // namespace shop
