// The shop data tool, run as a program on shop directories of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/run_program.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "programs/physcnt/count_history.h"
#include "programs/physcnt/physical_file.h"
#include "storage/index_kit.h"
#include "values/decimal_text.h"
#include "app/setup_files.h"
#include "app/ticket_record.h"
#include "platform/text.h"
#include "storage/keyed_access.h"
#include "tests/support/csv_rows.h"
#include "tests/support/host_station.h"
#include "tests/support/shell_run.h"
#include "tools/shopdata/shop_tool.h"

namespace shop {
namespace {

namespace fs = std::filesystem;

// The two output streams are kept apart because several tests require one of them to be empty or
// to match exactly; all() joins them for failure messages. An exit code of -1 stands until a run
// has filled the result in.
struct RunResult {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
  std::string all() const { return out + err; }
};

// Reads in binary so that the \r\n endings and high bytes of the shop's files arrive unchanged. A
// file that cannot be opened gives an empty string and not an error, so a comparison with expected
// bytes is what reveals a missing file.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Base of the shop fixtures below. The constructor gives each test an empty directory and the
// destructor removes it; in between, tests act on the shop mainly by running the real program
// through run() and then look at its exit status, its output and the files it left.
class ShopDataTest : public ::testing::Test {
 protected:
  // The directory name joins the test name and the process id, so test programs running side by
  // side do not share a shop. Names of parameterized tests contain a slash, which would otherwise
  // be taken as a directory level. Anything left under the same name is cleared first. Setting the
  // mode explicitly to 0775 makes it independent of the umask.
  ShopDataTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->name()) + "_" + std::to_string(::getpid());
    std::replace(name.begin(), name.end(), '/', '_');
    dir = fs::temp_directory_path() / ("shopdata_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::all & ~fs::perms::others_write);
  }
  // Runs after a failed assertion as well. Deleting the entries needs write permission on the
  // directory, so a test that takes this permission away must give it back before it ends.
  ~ShopDataTest() override { fs::remove_all(dir); }

  // Runs shopdata with the fixed clock; prefix goes before it (limits, a
  // user change).
  RunResult run(const std::string& args, const std::string& prefix = "") {
    const std::string tool = std::string(SHOP_BIN_DIR) + "/shopdata";
    // A non-fatal check, since a fatal ASSERT can be used only in functions returning void. If the
    // program is not there, the run still goes on and comes back with the shell's own error.
    EXPECT_TRUE(fs::exists(tool)) << "build the shopdata target first";
    // The error file lies beside the shop directory, not in it, so that running the tool does not
    // alter what snapshot() sees.
    const fs::path err_file = dir.string() + ".stderr";
    // The order matters to the shell. The text in limits comes first and must end with a
    // semicolon, being commands of its own; the clock assignment then applies to the single
    // command that follows, and a prefix such as setpriv passes it on to the tool. The arguments
    // are pasted in unquoted, so callers must put single quotes around values with spaces.
    const std::string command = limits + "SHOP_CLOCK='1996-07-15 10:00' " + prefix + tool + " " + args + " 2>" +
                                err_file.string();
    const testing::ShellResult shell = testing::RunShell(command);
    RunResult result{shell.exit_code, shell.out, ReadFile(err_file)};
    fs::remove(err_file);
    return result;
  }
  std::string shop() const { return dir.string(); }
  // The default demo has 29 live tickets, number 25 being deleted, and 9 customers, the 6 asked
  // for and 3 cash customers. A failed ASSERT here leaves this helper but not the calling test,
  // which goes on to its next statement.
  void makeDemo(const std::string& options = "--tickets 30 --customers 6") {
    const RunResult made = run("demo " + shop() + " " + options);
    ASSERT_EQ(made.exit_code, 0) << made.all();
  }
  // Counts newline characters, so a last line without one is not counted. For a dump the result is
  // the header plus one line for each record.
  static int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

  // Every file of the shop with its bytes, mode and change time.
  std::map<std::string, std::string> snapshot() const {
    // Keyed by file name, so two snapshots compare equal whatever order the directory is listed
    // in. Subdirectories are not descended into.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
      struct stat st {};
      ::stat(entry.path().c_str(), &st);
      // The change time goes down to nanoseconds so that a file rewritten with the very same bytes
      // still counts as changed. The access time is left out, because reading a file is allowed.
      files[entry.path().filename().string()] = ReadFile(entry.path()) + "|" + std::to_string(st.st_mode) + "|" +
                                                std::to_string(st.st_mtim.tv_sec) + "." +
                                                std::to_string(st.st_mtim.tv_nsec);
    }
    return files;
  }

  fs::path dir;
  std::string limits;  // shell commands run before the tool
};

// One command line with the status and text it must give. The tool uses status 2 for a command
// line it cannot accept and 1 for a well-formed command that could not be carried out or found
// problems.
struct CliCase {
  std::string name;
  std::string args;
  int exit_code;
  std::string shows;
};

// GoogleTest prints a parameter through this operator in its messages; without it the case would
// appear as a dump of raw bytes. The other case types below have the same operator for the same
// reason.
std::ostream& operator<<(std::ostream& out, const CliCase& c) { return out << c.name; }

class ShopDataCliTest : public ShopDataTest, public ::testing::WithParamInterface<CliCase> {};

// Runs the tool once for each case. A test here needs no shop of its own, since the arguments name
// fixed paths.
TEST_P(ShopDataCliTest, AnswersOnTheRightStreamWithTheRightStatus) {
  const CliCase& c = GetParam();
  const RunResult r = run(c.args);
  EXPECT_EQ(r.exit_code, c.exit_code) << r.all();
  // What was asked for belongs on standard output and complaints on standard error, so the exit
  // status decides which stream is searched. Text on the wrong stream fails the test even when the
  // wording is right.
  EXPECT_NE((c.exit_code == 0 ? r.out : r.err).find(c.shows), std::string::npos) << r.all();
  // A rejected command line must also be answered with the usage text, on standard error this
  // time, whereas --help puts the same text on standard output.
  if (c.exit_code == 2) {
    EXPECT_NE(r.err.find("Usage: shopdata COMMAND DIR"), std::string::npos) << r.err;
  }
}

// The cases with status 2 name /tmp/x but must be turned down while the arguments are read, for
// example 21 stations where 20 is the highest. The path /dev/null/shop cannot be created by any
// user, root included, because /dev/null is not a directory. The lambda supplies the test names,
// which GoogleTest wants unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cli, ShopDataCliTest,
    ::testing::Values(
        CliCase{"Help", "--help", 0, "Usage: shopdata COMMAND DIR"}, CliCase{"Version", "--version", 0, "shopdata 1."},
        CliCase{"NoCommand", "", 2, "no command given"},
        CliCase{"UnknownCommand", "frobnicate /tmp", 2, "unknown command \"frobnicate\""},
        CliCase{"NotANumber", "demo /tmp/x --tickets x", 2, "--tickets takes a number from 0 to 32766, not \"x\""},
        CliCase{"StationsOutOfRange", "new /tmp/x --stations 21", 2, "--stations takes a number from 1 to 20"},
        CliCase{"UnknownOption", "new /tmp/x --tickets 3", 2, "unknown option --tickets for new"},
        CliCase{"ReindexWhat", "reindex /tmp/x orders", 2, "reindex takes tickets or customers, not orders"},
        CliCase{"FileInTheWay", "new /dev/null/shop", 1, "cannot make directory /dev/null/shop: Not a directory"},
        CliCase{"MissingDirectory", "check /nonexistent/shop", 1, "/nonexistent/shop: no such directory"},
        CliCase{"NoShop", "check /tmp", 1, "/tmp holds no shop: Kr1.Mas is missing"}),
    [](const auto& test) { return test.param.name; });

// A shop to create and the numbers it must then report. The customers include the cash customers:
// for SmallDemo, --customers 12 gives 15. The tickets are those left after the demo's deletions:
// --tickets 60 gives 58.
struct ShopCase {
  std::string name;
  std::string command;
  std::string options;
  int customers;
  int tickets;  // live tickets
};

std::ostream& operator<<(std::ostream& out, const ShopCase& c) { return out << c.name; }

class SoundShopTest : public ShopDataTest, public ::testing::WithParamInterface<ShopCase> {};

// The shop goes into a directory that does not exist yet, nor its parent.
TEST_P(SoundShopTest, ANewShopInAMissingDirectoryChecksSoundAndDumpsItsRecords) {
  const ShopCase& c = GetParam();
  const std::string made = (dir / "made" / "shop").string();
  const RunResult created = run(c.command + " " + made + " " + c.options);
  ASSERT_EQ(created.exit_code, 0) << created.all();
  EXPECT_NE(created.out.find(made + ": made "), std::string::npos) << created.out;
  // An empty shop is announced in fixed words and a demo with its ticket count, so the text to
  // look for depends on the command.
  const std::string contents = c.command == "new" ? "TICKETS.DAT and CUSTOMER.DAT, empty"
                                                 : std::to_string(c.tickets) + " tickets in TICKETS.DAT";
  EXPECT_NE(created.out.find(contents), std::string::npos) << created.out;
  const RunResult check = run("check " + made);
  EXPECT_EQ(check.exit_code, 0) << check.all();
  // The count is taken from three sides: what the creating command reported, what check finds in
  // the index, and the lines a dump writes. An index and a data file that disagree would show up
  // in one of them.
  EXPECT_NE(check.out.find("C:TICKETS.IDX: " + std::to_string(c.tickets) + " records, sound"), std::string::npos)
      << check.out;
  EXPECT_EQ(lineCount(run("dump " + made + " customers").out), 1 + c.customers);
  EXPECT_EQ(lineCount(run("dump " + made + " tickets").out), 1 + c.tickets);
}

// Every 25th ticket of the demo is deleted: 60 tickets leave 58, and the
// most a file holds, 32766, leave 31456. Three cash customers without
// tickets come on top of the others.
INSTANTIATE_TEST_SUITE_P(Shops, SoundShopTest,
                         ::testing::Values(ShopCase{"Empty", "new", "", 0, 0},
                                           ShopCase{"SmallDemo", "demo", "--tickets 60 --customers 12 --seed 3", 15, 58},
                                           ShopCase{"Demo", "demo", "", 53, 192},
                                           ShopCase{"FullDemo", "demo", "--tickets 32766 --customers 300", 303, 31456}),
                         [](const auto& test) { return test.param.name; });

TEST_F(ShopDataTest, OneStationMakesTheSingleStationMarkerAndTwentyDoNot) {
  for (const char* stations : {"1", "20"}) {
    SCOPED_TRACE(stations);
    // Needed between the two rounds, as new refuses a directory that already holds a shop.
    fs::remove_all(dir / "shop");
    const RunResult made = run("new " + (dir / "shop").string() + " --stations " + stations);
    ASSERT_EQ(made.exit_code, 0) << made.all();
    // The marker file and the words in the output are each compared with the same condition, so
    // both must be present for 1 station and both absent for 20.
    EXPECT_EQ(fs::exists(dir / "shop" / "Kr5.Mas"), std::string(stations) == "1");
    EXPECT_EQ(made.out.find("single-station") != std::string::npos, std::string(stations) == "1") << made.out;
    EXPECT_EQ(run("check " + (dir / "shop").string()).exit_code, 0);
  }
}

TEST_F(ShopDataTest, AFullDiskIsReportedAndNeverCalledDone) {
  // A file-size limit stands in for a full disk: writes past it fail (EFBIG).
  for (const char* blocks : {"4", "40"}) {
    SCOPED_TRACE(blocks);
    fs::remove_all(dir / "shop");
    // Going past the limit normally kills a process with SIGXFSZ. An ignored signal stays ignored
    // in programs the shell starts, so with the trap the tool survives and sees its write fail, as
    // it would on a full disk. The smaller limit stops it earlier in the work than the larger one.
    limits = std::string("trap '' XFSZ; ulimit -f ") + blocks + "; ";
    const RunResult made = run("demo " + (dir / "shop").string());
    EXPECT_EQ(made.exit_code, 1) << made.all();
    EXPECT_NE(made.err.find("shopdata: cannot write"), std::string::npos) << made.err;
    EXPECT_NE(made.err.find("File too large"), std::string::npos) << made.err;
  }
  // The check must run without the limit. It looks at the shop left by the last round, since the
  // loop clears the directory at the start of a round and not at its end.
  limits.clear();
  const RunResult check = run("check " + (dir / "shop").string());
  EXPECT_NE(check.exit_code, 0) << "a shop cut short by the disk passed the check:\n" << check.all();
}

// The refusal alone is not enough: the check afterwards shows that the shop already there is still
// whole.
TEST_F(ShopDataTest, ASecondNewLeavesTheShopAlone) {
  makeDemo("--tickets 3 --customers 1");
  const RunResult again = run("new " + shop());
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("already holds a shop"), std::string::npos) << again.all();
  EXPECT_EQ(run("check " + shop()).exit_code, 0);
}

// --- check ----------------------------------------------------------------

// Adds an entry for a record the index never issued, through the kit.
void AddEntry(const std::string& shop, const std::string& record) {
  // Mapping drive C to the shop directory makes C:TICKETS.IDX name the file in this shop. The kit
  // then works on the index inside the test process, with no run of the tool.
  platform::MapEnvironment env({{"SHOP_DRIVE_C", shop}});
  platform::HostFileSystem files(env);
  storage::IndexKit kit(files, nullptr);
  ASSERT_EQ(kit.command("O\\C:TICKETS.IDX\\2").status, 0);
  // Commands are fields separated by backslashes. This one adds the key text ZZZ for the given
  // record to key 1 of the index opened as file 2 just above. With record 40000 the index holds an
  // entry that no data record can match.
  ASSERT_EQ(kit.command("1\\1\\" + record + "\\2\\ZZZ").status, 0);
  ASSERT_EQ(kit.command("K\\2").status, 0);
}

void RemoveFirstEntryOfKey2(const std::string& shop) {
  platform::MapEnvironment env({{"SHOP_DRIVE_C", shop}});
  platform::HostFileSystem files(env);
  storage::IndexKit kit(files, nullptr);
  ASSERT_EQ(kit.command("O\\C:TICKETS.IDX\\2").status, 0);
  // Finds the lowest entry of key 2 in file 2. The result is copied into a local variable, because
  // the next command needs its record number and key text.
  const storage::KitResult first = kit.command("F\\2\\2");
  ASSERT_EQ(first.status, 0);
  // Removing takes the exact pair of record and key text. The data record stays as it was, so data
  // and index now disagree about one key; in the demo used below this is record 4, ticket 1004.
  ASSERT_EQ(kit.command("2\\2\\" + std::to_string(first.record) + "\\2\\" + first.keyText()).status, 0);
  ASSERT_EQ(kit.command("K\\2").status, 0);
}

// A physical file of the records' bytes, each given whole or as raw bytes.
void WritePhysicalFile(const fs::path& d, const std::vector<std::string>& records) {
  // Opening for writing empties the file first, so the given records are its whole content. They
  // are written back to back with nothing between them, which lets a test pass pieces of any
  // length.
  std::ofstream out(d / physcnt::kPhysicalFileName, std::ios::binary);
  for (const std::string& r : records) out << r;
}
// A well-formed record of 128 bytes, used as the sound neighbour of the damaged ones, so that the
// record numbers in the messages show whether the check kept its place.
const std::string kCountedLine = physcnt::EncodePhysicalRecord({"A1", "  1001", "0"});

// One way to harm a sound demo shop. The function gets the shop's directory, and the problem is
// the beginning of what must follow the word "problem: " in the output of check.
struct DamageCase {
  std::string name;
  std::function<void(const fs::path&)> damage;
  std::string problem;
};

std::ostream& operator<<(std::ostream& out, const DamageCase& c) { return out << c.name; }

class DamagedShopTest : public ShopDataTest, public ::testing::WithParamInterface<DamageCase> {};

// Each damage is named, and the check neither creates nor changes a file.
TEST_P(DamagedShopTest, CheckNamesTheDamageAndChangesNoFile) {
  makeDemo("--tickets 30 --customers 6");
  GetParam().damage(dir);
  // Taken after the damage and before the check, so the comparison at the end covers only what the
  // check itself did.
  const auto before = snapshot();
  const RunResult check = run("check " + shop());
  EXPECT_EQ(check.exit_code, 1) << check.all();
  EXPECT_NE(check.out.find("problem: " + GetParam().problem), std::string::npos) << check.all();
  // Damage found is the result of the check and goes to standard output; standard error stays
  // empty although the status is 1.
  EXPECT_EQ(check.err, "");
  EXPECT_EQ(snapshot(), before);
}

// The sizes follow from the record lengths. TICKETS.DAT has 256 bytes a record: 10 * 256 + 100 =
// 2660 bytes are 10 whole records of 30, and 32 * 256 bytes are two more than the index issued.
// Kr2.Mas has 64 bytes a record: the header and 20 stations need 21 * 64 = 1344, and 640 bytes
// hold 10. For the damaged map just the file name is expected, leaving the wording of the problem
// open.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedShopTest,
    ::testing::Values(
        DamageCase{"MissingCustomerFile", [](const fs::path& d) { fs::remove(d / "CUSTOMER.DAT"); },
                   "C:CUSTOMER.DAT: missing"},
        DamageCase{"MissingIndex", [](const fs::path& d) { fs::remove(d / "TICKETS.IDX"); }, "C:TICKETS.IDX: missing"},
        DamageCase{"MissingParameters", [](const fs::path& d) { fs::remove(d / "PARAMS.DAT"); },
                   "C:PARAMS.DAT: missing"},
        DamageCase{"EmptyParameters", [](const fs::path& d) { fs::resize_file(d / "PARAMS.DAT", 0); },
                   "C:PARAMS.DAT: empty: it holds 0 of the 10 department records"},
        DamageCase{"StationFileCutShort", [](const fs::path& d) { fs::resize_file(d / "Kr2.Mas", 640); },
                   "Kr2.Mas: 640 bytes, but the header and 20 station records need 1344: the file is cut short"},
        DamageCase{"OperatorListCutShort", [](const fs::path& d) { fs::resize_file(d / "OPERATOR.DAT", 100); },
                   "C:OPERATOR.DAT: C:OPERATOR.DAT has fewer fields than expected"},
        DamageCase{"DataCutShort", [](const fs::path& d) { fs::resize_file(d / "TICKETS.DAT", 10 * 256 + 100); },
                   "C:TICKETS.DAT: the file is 2660 bytes, 10 whole records of 256 bytes, but the index has issued "
                   "30: the file is cut short"},
        DamageCase{"RecordsBeyondTheIndex", [](const fs::path& d) { fs::resize_file(d / "TICKETS.DAT", 32 * 256); },
                   "C:TICKETS.DAT: the file holds 32 records, but the index has issued only 30: records 31 to 32 "
                   "are in no index"},
        DamageCase{"EntryAbove32766", [](const fs::path& d) { AddEntry(d.string(), "40000"); },
                   "C:TICKETS.IDX: key 1 entry \"ZZZ\" names record 40000, above the highest record number 32766"},
        DamageCase{"EntryRemoved", [](const fs::path& d) { RemoveFirstEntryOfKey2(d.string()); },
                   "C:TICKETS.DAT: record 4 (ticket 1004): key 2 \"15552263     1004\" is not in the index"},
        DamageCase{"DamagedMap", [](const fs::path& d) { fs::resize_file(d / "CUSTOMER.MAP", 100); },
                   "C:CUSTOMER.IDX: "},
        DamageCase{"PhysicalFileCutShort",
                   [](const fs::path& d) { WritePhysicalFile(d, {kCountedLine, kCountedLine, kCountedLine.substr(0, 50)}); },
                   "TPhyscal.INV: 50 bytes after record 2, less than a record"},
        DamageCase{"PhysicalLineWrittenPastTheEnd",
                   [](const fs::path& d) {
                     // The zero bytes fill exactly three record places, so with a good record
                     // before them they are records 2 to 4, and the good record after them is
                     // number 5. The check must report them as one range.
                     WritePhysicalFile(d, {kCountedLine, std::string(3 * 128, '\0'), kCountedLine});
                   },
                   "TPhyscal.INV: records 2 to 4: empty (zero bytes)"},
        DamageCase{"PhysicalRecordOutOfForm",
                   [](const fs::path& d) {
                     // The text up to the line end has 11 bytes and the filling 117, together the
                     // 128 of a record. The length is therefore right and the following record
                     // stays in its place, leaving the form as the one thing to complain about.
                     WritePhysicalFile(d, {kCountedLine, "A1,1001,0\r\n" + std::string(117, 'x'), kCountedLine});
                   },
                   "TPhyscal.INV: record 2: not in the record form"},
        DamageCase{"PhysicalDepartmentNoDigit",
                   [](const fs::path& d) {
                     // Goes through the encoder, so the record has the proper form and the check
                     // gets as far as the department value.
                     WritePhysicalFile(d, {physcnt::EncodePhysicalRecord({"A1", "  1001", "X"}), kCountedLine});
                   },
                   "TPhyscal.INV: record 1: department code \"X\" is not a digit"}),
    [](const auto& test) { return test.param.name; });

TEST_F(ShopDataTest, ASoundPhysicalFileIsCountedAndCalledSound) {
  makeDemo();
  // The middle record has an empty first field and department 9. Both must be accepted, which
  // marks the border to the damage cases above.
  WritePhysicalFile(dir, {kCountedLine, physcnt::EncodePhysicalRecord({"", "     7", "9"}), kCountedLine});
  const RunResult check = run("check " + shop());
  EXPECT_EQ(check.exit_code, 0) << check.all();
  EXPECT_NE(check.out.find("TPhyscal.INV: 3 records, sound"), std::string::npos) << check.out;
}

// Kept counts in counts/: the table's rows and the files they name.
class KeptCountsTest : public ShopDataTest {
 protected:
  KeptCountsTest() {
    makeDemo();
    fs::create_directories(dir / physcnt::kCountsFolder);
    table = std::string(physcnt::kCountsHeader) + "\n";
  }
  // A kept file of the records, with its row.
  void keep(const std::string& date, const std::string& time, const std::string& file,
            const std::vector<std::string>& records, int32_t lines) {
    // Station and missing value are the same for each row; 1234.5 is what the listing must show as
    // 1,234.50. The number of lines comes from the caller and is not worked out from the records,
    // so a test can make a row disagree with its file.
    physcnt::KeptCount c;
    c.date = date;
    c.time = time;
    c.station = 3;
    c.lines = lines;
    c.missing_value = values::NumericValue("1234.5");
    c.file = file;
    // The row is added in memory only, while the kept file is written at once. A test must call
    // writeTable() after its last row, or the rows are missing from the folder.
    table += physcnt::KeptCountRow(c) + "\n";
    std::ofstream out(dir / physcnt::kCountsFolder / file, std::ios::binary);
    for (const std::string& r : records) out << r;
  }
  // Writes the header and the rows gathered so far, replacing an earlier table. The temporary
  // stream is closed at the end of the statement, so the file is complete before the tool runs.
  void writeTable() { std::ofstream(dir / physcnt::kCountsFolder / physcnt::kCountsTable, std::ios::binary) << table; }
  std::string voidedLine() {
    // A voided record takes up a place in the file but is not one of the lines a row counts. Three
    // records with one voided among them therefore go with a row that says 2.
    physcnt::PhysicalRecord r{"B2", "  1002", "1"};
    r.voided = true;
    return physcnt::EncodePhysicalRecord(r);
  }
  std::string table;
};

TEST_F(KeptCountsTest, CountsListsThemNewestFirstAndCheckCallsThemSound) {
  // The older count is put into the table first, so a listing in plain table order would fail the
  // comparison of positions below.
  keep("2027-01-01", "05:30:12", "TPhyscal-20270101-0530.INV", {kCountedLine, voidedLine(), kCountedLine}, 2);
  keep("2027-01-02", "08:00:00", "TPhyscal-20270102-0800.INV", {kCountedLine}, 1);
  writeTable();
  const RunResult counts = run("counts " + shop());
  EXPECT_EQ(counts.exit_code, 0) << counts.all();
  EXPECT_EQ(lineCount(counts.out), 3) << counts.out;
  const size_t newer = counts.out.find("TPhyscal-20270102-0800.INV"), older = counts.out.find("TPhyscal-20270101-0530.INV");
  EXPECT_TRUE(newer != std::string::npos && older != std::string::npos && newer < older) << counts.out;
  EXPECT_NE(counts.out.find("1,234.50"), std::string::npos) << counts.out;
  const RunResult check = run("check " + shop());
  EXPECT_EQ(check.exit_code, 0) << check.all();
  // This file's row says 2 lines and the check reports 3 records, because the voided record counts
  // as a record. The difference must not be called a problem.
  EXPECT_NE(check.out.find("counts/TPhyscal-20270101-0530.INV: 3 records, sound"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("counts: 2 kept counts, sound"), std::string::npos) << check.out;
}

TEST_F(KeptCountsTest, CheckNamesEachDamageAndARowCutShortIsANote) {
  keep("2027-01-01", "05:30:12", "TPhyscal-20270101-0530.INV", {kCountedLine, "A1,1001,0\r\n" + std::string(117, 'x')},
       2);
  // Two records, one of them voided, leave 1 line, but the row claims 2.
  keep("2027-01-01", "06:00:00", "TPhyscal-20270101-0600.INV", {kCountedLine, voidedLine()}, 2);
  table += "2027-01-01,07:00:00,1,5,4,1,0.00,0,TPhyscal-20270101-0700.INV\n";  // its move never came
  table += "2027-01-01,07:10:00,1,five\n";
  writeTable();
  std::ofstream(dir / physcnt::kCountsFolder / "TPhyscal-20270101-0800.INV") << kCountedLine;
  const RunResult check = run("check " + shop());
  EXPECT_EQ(check.exit_code, 1) << check.all();
  for (const std::string problem :
       {"problem: counts/TPhyscal-20270101-0530.INV: record 2: not in the record form",
        "problem: counts/TPhyscal-20270101-0600.INV: its row in counts.csv says 2 lines, the file holds 1 line",
        "problem: counts/counts.csv line 5: holds 4 fields", "problem: counts/TPhyscal-20270101-0800.INV: no row"}) {
    EXPECT_NE(check.out.find(problem), std::string::npos) << problem << "\n" << check.out;
  }
  EXPECT_NE(check.out.find("note: counts/counts.csv line 4: TPhyscal-20270101-0700.INV is not in counts"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find(": 4 problems"), std::string::npos) << check.out;
  const RunResult counts = run("counts " + shop());
  // The same broken row that check lists among its problems makes the counts command fail, with
  // the message on standard error.
  EXPECT_EQ(counts.exit_code, 1);
  EXPECT_NE(counts.err.find("shopdata: counts/counts.csv line 5: holds 4 fields"), std::string::npos) << counts.err;
}

// Above 32766 the entry is one problem among the others, found after it.
TEST_F(ShopDataTest, AnEntryAbove32766DoesNotEndTheCheck) {
  makeDemo("--tickets 30 --customers 6");
  // Two independent faults, in the ticket index and in the parameter file. Both must be named, and
  // the customer index must still be reached and found sound with its 9 records, 6 ordinary and 3
  // cash.
  AddEntry(shop(), "40000");
  fs::remove(dir / "PARAMS.DAT");
  const RunResult check = run("check " + shop());
  EXPECT_NE(check.out.find("problem: C:PARAMS.DAT: missing"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("above the highest record number 32766"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("C:CUSTOMER.IDX: 9 records, sound"), std::string::npos) << check.out;
  // A zero byte in the report would mean that raw record content had got into the text.
  EXPECT_EQ(check.out.find('\0'), std::string::npos);
}

// Files the user may only read, as on a read-only mount. Root reads and
// writes anything, so the check then runs as an unprivileged user.
TEST_F(ShopDataTest, ACopyThatCannotBeWrittenChecksSound) {
  makeDemo("--tickets 30 --customers 6");
  for (const auto& entry : fs::directory_iterator(dir)) {
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  // Mode 0555: files can be listed and opened, but none can be created, so the check cannot leave
  // a lock or temporary file behind.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                           fs::perms::others_exec | fs::perms::group_read | fs::perms::group_exec);
  // Root is not held back by permission bits, which would let a check that writes pass. Run as
  // root, the test therefore gives up its user, group and supplementary groups for this command;
  // otherwise the prefix is empty.
  const std::string as_user = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const auto before = snapshot();
  const RunResult check = run("check " + shop(), as_user);
  // Done before the expectations so that the fixture can delete the directory whatever they find.
  // The later snapshot is not affected, as it records the modes of the entries and not that of the
  // directory.
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_EQ(check.exit_code, 0) << check.all();
  EXPECT_NE(check.out.find(shop() + ": sound"), std::string::npos) << check.all();
  EXPECT_EQ(snapshot(), before);
}

// --- dump -----------------------------------------------------------------

TEST_F(ShopDataTest, DumpOfACutShortFileExportsTheWholeRecordsAndNamesTheRest) {
  makeDemo("--tickets 30 --customers 6");
  // The dump of the undamaged shop serves as the model: its beginning is what the cut file must
  // still give.
  const std::string whole = run("dump " + shop() + " tickets").out;
  // Leaves 20 whole records and 100 bytes of record 21. The index is untouched and still names the
  // records up to 30, which is how the dump knows what is lacking.
  fs::resize_file(dir / "TICKETS.DAT", 20 * 256 + 100);
  const RunResult dump = run("dump " + shop() + " tickets");
  EXPECT_EQ(dump.exit_code, 1);
  // Records 1 to 20 are whole (none of them deleted): the header and 20 lines.
  std::istringstream lines(whole);
  std::string expected, line;
  // The count runs from 0 to 20, so 21 lines are taken: the header and records 1 to 20.
  for (int i = 0; i <= 20 && std::getline(lines, line); ++i) expected += line + "\n";
  EXPECT_EQ(dump.out, expected);
  EXPECT_NE(dump.err.find("C:TICKETS.DAT: record 21 skipped: cut short: the file ends 100 bytes into its 256"),
            std::string::npos)
      << dump.err;
  EXPECT_NE(dump.err.find("C:TICKETS.DAT: record 22 skipped: beyond the end of the file (20 whole records)"),
            std::string::npos)
      << dump.err;
  // Records 21 to 30 are ten, but number 25 is deleted and is not counted as skipped, which leaves
  // 9.
  EXPECT_NE(dump.err.find("20 records exported, 9 skipped"), std::string::npos) << dump.err;
}

TEST_F(ShopDataTest, DumpNamesItsColumnsAndGivesIsoDatesAndPlainAmounts) {
  makeDemo("--tickets 5 --customers 2");
  const std::string tickets = run("dump " + shop() + " tickets").out;
  // The column names must begin the output, with nothing before them, so position 0 is required.
  ASSERT_EQ(tickets.rfind("record,record_status,customer_code,ticket_number,", 0), 0u) << tickets;
  const std::string first = tickets.substr(tickets.find('\n') + 1);
  EXPECT_EQ(first.rfind("1,1,", 0), 0u) << first;
  // The ticket number is dumped with its leading blanks, as stored in six characters, and in
  // quotes.
  EXPECT_NE(first.find("\"  1001\""), std::string::npos) << first;
  EXPECT_NE(first.find(",\"1996-"), std::string::npos) << first;
  const std::string customers = run("dump " + shop() + " customers").out;
  // No customer column may appear under a name beginning with this prefix.
  EXPECT_EQ(customers.find("cust_text_"), std::string::npos) << customers;
  EXPECT_NE(customers.find("last_payment_date"), std::string::npos) << customers;
}

// The text as it lies in a record and the text a dump must show for it.
struct DateCase {
  std::string stored, iso;
};

TEST(CsvTextTest, DatesBecomeIsoWithTheYearWindowAndNoDateIsEmpty) {
  // Stored dates are month, day and two-digit year, with hour and minute after them in the long
  // form. Years 80 to 99 belong to the 1900s and 00 to 79 to the 2000s, so 123179 is 2079-12-31
  // and 010180 is 1980-01-01. Blanks and zeros mean no date. What is no valid date comes back
  // unchanged and so stays visible: 022999 (no leap year), 13019 (five digits), month 13, and the
  // time 24:60.
  for (const DateCase& c : std::vector<DateCase>{{"071596", "1996-07-15"},
                                                 {"022900", "2000-02-29"},
                                                 {"123179", "2079-12-31"},
                                                 {"010180", "1980-01-01"},
                                                 {"0618961430", "1996-06-18 14:30"},
                                                 {"", ""},
                                                 {"      ", ""},
                                                 {"000000", ""},
                                                 {"0000000000", ""},
                                                 {"022999", "022999"},
                                                 {"13019", "13019"},
                                                 {"1301960000", "1301960000"},
                                                 {"0618962460", "0618962460"}}) {
    EXPECT_EQ(tools::IsoDate(c.stored), c.iso) << c.stored;
  }
}

TEST(CsvTextTest, AmountsHaveADigitBeforeThePoint) {
  using values::Decimal;
  // The parts are sign, digits and power of ten: 46 with -2 is 0.46. The zero before the point
  // must be written, and larger amounts carry no thousands separators, as -1200 shows.
  EXPECT_EQ(tools::PlainAmount(Decimal::FromParts(false, 46, -2)), "0.46");
  EXPECT_EQ(tools::PlainAmount(Decimal::FromParts(true, 5, -1)), "-0.5");
  EXPECT_EQ(tools::PlainAmount(Decimal::FromParts(false, 1275, -2)), "12.75");
  EXPECT_EQ(tools::PlainAmount(Decimal(0)), "0");
  EXPECT_EQ(tools::PlainAmount(Decimal(-1200)), "-1200");
}

// --- reindex --------------------------------------------------------------

// Finds every dumped ticket again by each of its three keys.
void ExpectEveryTicketFoundByEachKey(const std::string& shop, const std::string& dump) {
  platform::MapEnvironment env({{"SHOP_DRIVE_C", shop}});
  platform::HostFileSystem files(env);
  storage::IndexKit kit(files, nullptr);
  ASSERT_EQ(kit.command("O\\C:TICKETS.IDX\\1").status, 0);
  std::istringstream lines(dump);
  std::string line;
  // Passes over the header, which has no record number to convert.
  std::getline(lines, line);
  int found = 0;
  while (std::getline(lines, line)) {
    // The record number is the first cell and unquoted, so the text up to the first comma is
    // enough and the rest of the line needs no parsing.
    const uint32_t record = static_cast<uint32_t>(std::stoul(line.substr(0, line.find(','))));
    // Walk each key number to the entry of this record.
    for (int k = 1; k <= 3; ++k) {
      bool seen = false;
      // F goes to the first entry of key k in file 1 and N to the one after it. The walk ends when
      // the record has been seen or the kit gives a status other than 0. Going through entries in
      // order, with no search for a key text, checks that the chain of entries itself is whole.
      for (const storage::KitResult* e = &kit.command("F\\" + std::to_string(k) + "\\1"); e->status == 0 && !seen;
           e = &kit.command("N\\1")) {
        seen = e->record == record;
      }
      EXPECT_TRUE(seen) << "record " << record << " key " << k;
    }
    ++found;
  }
  // Without this an empty dump would pass, as the loop would have nothing to look for.
  EXPECT_GT(found, 0);
}

// Like DamageCase but with no expected message: whatever was done to the index, the rebuild must
// give the same result.
struct IndexDamage {
  std::string name;
  std::function<void(const fs::path&)> damage;
};

std::ostream& operator<<(std::ostream& out, const IndexDamage& c) { return out << c.name; }

class ReindexTest : public ShopDataTest, public ::testing::WithParamInterface<IndexDamage> {};

TEST_P(ReindexTest, RebuildsTheTicketIndexSoThatCheckIsCleanAndTheDumpTheSame) {
  makeDemo("--tickets 60 --customers 8");
  // Taken before the damage, because the dump finds its records through the index and could not
  // serve as a model afterwards.
  const std::string dump = run("dump " + shop() + " tickets").out;
  GetParam().damage(dir);
  const RunResult rebuilt = run("reindex " + shop());
  ASSERT_EQ(rebuilt.exit_code, 0) << rebuilt.all();
  // With no file named, reindex rebuilds both indexes. Of 60 tickets two are deleted, leaving 58
  // records and 2 free numbers; 8 customers and 3 cash customers make 11 with none free.
  EXPECT_EQ(rebuilt.out,
            "C:TICKETS.IDX: rebuilt from C:TICKETS.DAT: 58 records, 2 free record numbers\n"
            "C:CUSTOMER.IDX: rebuilt from C:CUSTOMER.DAT: 11 records, 0 free record numbers\n");
  const RunResult check = run("check " + shop());
  EXPECT_EQ(check.exit_code, 0) << check.all();
  // Deleted tickets 25 and 50 stay free: the same live records, numbers and all.
  EXPECT_EQ(run("dump " + shop() + " tickets").out, dump);
  ExpectEveryTicketFoundByEachKey(shop(), dump);
  // A file of this name must not be left in the shop once the rebuild has succeeded.
  EXPECT_FALSE(fs::exists(dir / "TICKETS$.IDX"));
}

// The first case does no damage at all: rebuilding a sound index must work as well and change
// nothing that a dump shows.
INSTANTIATE_TEST_SUITE_P(
    Damage, ReindexTest,
    ::testing::Values(IndexDamage{"Sound", [](const fs::path&) {}},
                      IndexDamage{"Removed",
                                  [](const fs::path& d) {
                                    // Index and map are both removed, so the rebuild has nothing
                                    // to go by but the data file.
                                    fs::remove(d / "TICKETS.IDX");
                                    fs::remove(d / "TICKETS.MAP");
                                  }},
                      IndexDamage{"NodesOverwritten",
                                  [](const fs::path& d) {
                                    // Replaces the whole index with 3000 bytes that are no index,
                                    // while the map file stays. The rebuild must not stumble over
                                    // the unreadable content.
                                    std::ofstream(d / "TICKETS.IDX", std::ios::binary) << std::string(3000, 'x');
                                  }},
                      IndexDamage{"EntryRemoved", [](const fs::path& d) { RemoveFirstEntryOfKey2(d.string()); }}),
    [](const auto& test) { return test.param.name; });

TEST_F(ShopDataTest, ReindexIsRefusedWhileAStationRunsAProgramInTheShop) {
  makeDemo("--tickets 10 --customers 2");
  // Plays station 3 from within the test process by taking its presence lock on the shop's lock
  // file. The tool runs as another process and so meets the lock as it would that of a real
  // station.
  platform::FileLockService station((dir / "SHOP.LCK").string(), 3, "");
  bool granted = false;
  ASSERT_TRUE(station.lockSet({app::StationPresenceName(3)}, false, &granted).ok());
  // The call succeeding and the lock being granted are separate answers; both are needed before
  // the refusal below proves anything.
  ASSERT_TRUE(granted);
  // Taken once the lock is held, since the lock file is itself an entry of the shop directory and
  // would otherwise show up as a change.
  const auto before = snapshot();
  const RunResult refused = run("reindex " + shop());
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("a station is running a program of the suite in this shop (connection 3)"),
            std::string::npos)
      << refused.all();
  EXPECT_EQ(snapshot(), before);
  // The same command then succeeds, which shows that the station's lock was the sole reason for
  // the refusal.
  ASSERT_TRUE(station.unlock(app::StationPresenceName(3)).ok());
  EXPECT_EQ(run("reindex " + shop()).exit_code, 0);
  EXPECT_EQ(run("check " + shop()).exit_code, 0);
}

}  // namespace
}  // namespace shop

// --- import ---------------------------------------------------------------

namespace shop {
namespace {

// Adds CSV files to the shop fixture. They lie beside the shop directory, so snapshots do not
// contain them, and for the same reason the base class does not delete them; this class keeps a
// list and does so itself.
class ImportTest : public ShopDataTest {
 protected:
  // Returns the path to hand to the tool. A second call with the same name in one test overwrites
  // the earlier file.
  std::string csvFile(const std::string& name, const std::string& text) {
    const fs::path path = dir.string() + "." + name + ".csv";
    std::ofstream(path, std::ios::binary) << text;
    written.push_back(path);
    return path.string();
  }
  ~ImportTest() override {
    for (const fs::path& path : written) fs::remove(path);
  }
  // In the order of the csvFile() calls, so tests can refer to the first file as written[0].
  std::vector<fs::path> written;
};

// The most a demo holds: a dump imported into a new shop dumps the same and
// checks sound; the record numbers the demo deleted stay free.
TEST_F(ImportTest, ADumpImportedIntoANewShopDumpsTheSameAndChecksSound) {
  const std::string from = (dir / "demo").string(), to = (dir / "new").string();
  // The numbers expected below follow from this line: 32766 tickets less 1310 deleted ones are
  // 31456, and 10000 customers with the 3 cash customers are 10003, just enough to go past the
  // 10,000 rows at which progress is reported.
  ASSERT_EQ(run("demo " + from + " --tickets 32766 --customers 10000").exit_code, 0);
  ASSERT_EQ(run("new " + to).exit_code, 0);
  for (const char* which : {"tickets", "customers"}) {
    SCOPED_TRACE(which);
    const std::string dump = run("dump " + from + " " + which).out;
    const RunResult imported = run("import " + to + " " + which + " " + csvFile(which, dump));
    ASSERT_EQ(imported.exit_code, 0) << imported.all();
    // The dump includes the record column, so equal text means that each record went back to its
    // own number, gaps included.
    EXPECT_EQ(run("dump " + to + " " + which).out, dump);
    // A progress line on standard error for every 10,000 rows of a file of
    // more than 10,000.
    if (std::string(which) == "tickets") {
      EXPECT_NE(imported.err.find("shopdata: C:TICKETS.DAT: 30000 of 31456 records written\n"), std::string::npos)
          << imported.err;
    } else {
      // Compared as a whole: one line at 10000 and one at the end, which is reported although it
      // is not a multiple of 10,000.
      EXPECT_EQ(imported.err, "shopdata: C:CUSTOMER.DAT: 10000 of 10003 records written\n"
                              "shopdata: C:CUSTOMER.DAT: 10003 of 10003 records written\n");
    }
  }
  // Again: numbered rows cannot follow an index with free numbers.
  EXPECT_NE(run("import " + to + " tickets " + written[0].string())
                .err.find("line 1, column record: C:TICKETS.IDX has 1310 free record numbers: leave the record column out"),
            std::string::npos);
  // The counts are still those of the first import, so the refused second one added nothing.
  const RunResult check = run("check " + to);
  EXPECT_EQ(check.exit_code, 0) << check.all();
  EXPECT_NE(check.out.find("C:TICKETS.IDX: 31456 records, sound"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("C:CUSTOMER.IDX: 10003 records, sound"), std::string::npos) << check.out;
}

// Columns in another order and some left out; non-ASCII letters in UTF-8
// land in the code page and come back out as UTF-8. Imported twice over the
// shop's own records, the second file's records follow.
TEST_F(ImportTest, ColumnsInAnyOrderMissingOnesBlankAndAppendedAfterTheShopsRecords) {
  makeDemo("--tickets 5 --customers 2");
  // Covers a ticket number with and without quotes, a comma and doubled quotes inside a name, a
  // date with and without a time, and an empty cell for the pieces. The five tickets of the demo
  // make these rows records 6 and 7.
  const std::string csv =
      "ticket_number,amount_1,drop_in_stamp,customer_name,department,pieces\n"
      "7001,0.46,1996-07-01 09:15,\"M\xC3\xBCLLER,J\",3,2\n"
      "\"7002\",12.75,1996-06-30,\"SMITH \"\"JO\"\"\",0,\n";
  const RunResult imported = run("import " + shop() + " tickets " + csvFile("t", csv));
  ASSERT_EQ(imported.exit_code, 0) << imported.all();
  EXPECT_EQ(imported.out, "C:TICKETS.DAT: 2 records imported from " + written[0].string() + "\n");
  const std::string dump = run("dump " + shop() + " tickets").out;
  // The complete row as dumped: the number is padded to six characters, and columns the CSV did
  // not name come out empty or as 0.
  EXPECT_NE(dump.find("\n6,1,\"\",\"  7001\",\"M\xC3\xBCLLER,J\",3,\"1996-07-01 09:15\",0,\"\",0,\"\",0,\"\",\"\","
                      "0.46,0,0,0,2\n"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("\n7,1,\"\",\"  7002\",\"SMITH \"\"JO\"\"\",0,\"1996-06-30\","), std::string::npos) << dump;
  // Record 6 starts after five records of 256 bytes, and the name lies 18 bytes into it. The two
  // UTF-8 bytes of the accented letter have become the single byte 0x81, so the text takes 8 bytes
  // and blanks fill the rest.
  EXPECT_EQ(ReadFile(dir / "TICKETS.DAT").substr(5 * 256 + 18, 10), std::string("M\x81LLER,J  ", 10));
  EXPECT_EQ(run("check " + shop()).exit_code, 0);
}

// A CSV text with a fault, the kind of record it is imported as, and the message that must name
// the place.
struct BadCsv {
  std::string name;
  std::string which;
  std::string csv;
  std::string problem;  // after the file's name
};

std::ostream& operator<<(std::ostream& out, const BadCsv& c) { return out << c.name; }

class BadImportTest : public ImportTest, public ::testing::WithParamInterface<BadCsv> {};

TEST_P(BadImportTest, NamesTheBadRowAndWritesNothing) {
  makeDemo("--tickets 5 --customers 2");
  const BadCsv& c = GetParam();
  const std::string file = csvFile("bad", c.csv);
  // The CSV file is already written at this point but lies outside the directory, so the snapshot
  // holds the shop alone.
  const auto before = snapshot();
  const RunResult refused = run("import " + shop() + " " + c.which + " " + file);
  EXPECT_EQ(refused.exit_code, 1) << refused.all();
  // The line end belongs to the searched text, so the message must stop exactly where the case
  // says.
  EXPECT_NE(refused.err.find("shopdata: " + file + ": " + c.problem + "\n"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(file + ": nothing imported"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "");
  // Only the lock file is new: the stations' locks are taken on it.
  auto after = snapshot();
  // Erasing a name that is not in the map does nothing, so the comparison holds whether or not the
  // lock file was made.
  after.erase("SHOP.LCK");
  EXPECT_EQ(after, before);
  EXPECT_EQ(run("check " + shop()).exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BadImportTest,
    ::testing::Values(
        BadCsv{"BadDate", "tickets", "ticket_number,drop_in_stamp\n7001,1996-07-01\n7002,1996-02-30\n",
               "line 3, column drop_in_stamp: \"1996-02-30\" is not a date (YYYY-MM-DD or YYYY-MM-DD HH:MM, the year "
               "from 1980 to 2079)"},
        BadCsv{"DateInAnotherForm", "customers", "customer_code,last_payment_date\n5551234,07/15/96\n",
               "line 2, column last_payment_date: \"07/15/96\" is not a date (YYYY-MM-DD, the year from 1980 to 2079)"},
        BadCsv{"BadAmount", "tickets", "ticket_number,amount_1\n7001,1.2.3\n",
               "line 2, column amount_1: \"1.2.3\" is not an amount (like 12.75 or -0.46)"},
        BadCsv{"AmountTooPrecise", "customers", "customer_code,ytd_sales\n5551234,12345.678\n",
               "line 2, column ytd_sales: \"12345.678\" has more than the 6 significant digits the field holds"},
        BadCsv{"CodeTooLong", "customers", "customer_code,last_name\n55512345678,Baker\n",
               "line 2, column customer_code: \"55512345678\" is 11 characters long; the field holds 10"},
        BadCsv{"DepartmentOutOfRange", "tickets", "ticket_number,department\n7001,10\n",
               "line 2, column department: \"10\" is not a whole number from 0 to 9"},
        BadCsv{"DuplicateInTheFile", "tickets", "ticket_number\n7001\n7002\n  7001\n",
               "line 4, column ticket_number: duplicate ticket \"7001\": it is on line 2 too"},
        BadCsv{"DuplicateOfTheShop", "tickets", "ticket_number\n1003\n",
               "line 2, column ticket_number: duplicate ticket \"1003\": it is in the shop (record 3) too"},
        BadCsv{"NoTicketNumber", "tickets", "ticket_number,location\n,A5\n",
               "line 2, column ticket_number: a ticket needs one"},
        BadCsv{"UnknownColumn", "tickets", "ticket_number,colour\n7001,red\n",
               "line 1: unknown column \"colour\" (shopdata dump names the columns)"},
        BadCsv{"ColumnTwice", "tickets", "ticket_number,location,location\n7001,A,B\n",
               "line 1, column location: the column is named twice"},
        BadCsv{"QuoteLeftOpen", "customers", "customer_code,last_name\n5551234,\"Baker\n5551235,Carter\n",
               "line 2: a quote opened here is never closed"},
        BadCsv{"TextAfterAQuote", "customers", "customer_code,last_name\n5551234,\"Baker\"s\n",
               "line 2: text after a closing quote"},
        BadCsv{"CellsMissing", "customers", "customer_code,last_name\n5551234\n",
               "line 2: 1 cells, but the header names 2 columns"},
        BadCsv{"Latin1", "customers", "customer_code,last_name\n5551234,M\xFCller\n",
               "line 2, column last_name: the byte 0xFC is not UTF-8 text (save the file as UTF-8)"},
        BadCsv{"NotInTheCodePage", "customers", "customer_code,last_name\n5551234,\xE2\x82\xAC" "5\n",
               "line 2, column last_name: \"\xE2\x82\xAC\" is a character the shop's files cannot hold"},
        BadCsv{"RecordInUse", "tickets", "record,ticket_number\n2,7001\n",
               "line 2, column record: record 2 is in use: the shop's records go to 5"}),
    [](const auto& test) { return test.param.name; });

TEST_F(ImportTest, IsRefusedWhileAStationRunsAProgramInTheShop) {
  makeDemo("--tickets 5 --customers 2");
  const std::string file = csvFile("t", "ticket_number\n7001\n");
  platform::FileLockService station((dir / "SHOP.LCK").string(), 7, "");
  bool granted = false;
  ASSERT_TRUE(station.lockSet({app::StationPresenceName(7)}, false, &granted).ok());
  ASSERT_TRUE(granted);
  // Data and index are compared together, since an import that had begun would have to change
  // both.
  const std::string before = ReadFile(dir / "TICKETS.DAT") + ReadFile(dir / "TICKETS.IDX");
  const RunResult refused = run("import " + shop() + " tickets " + file);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("a station is running a program of the suite in this shop (connection 7); import only "
                             "while no station runs"),
            std::string::npos)
      << refused.all();
  EXPECT_EQ(ReadFile(dir / "TICKETS.DAT") + ReadFile(dir / "TICKETS.IDX"), before);
  ASSERT_TRUE(station.unlock(app::StationPresenceName(7)).ok());
  // The CSV was good all along: once the lock is released the same import goes through.
  EXPECT_EQ(run("import " + shop() + " tickets " + file).exit_code, 0);
}

}  // namespace
}  // namespace shop

// --- set and show ---------------------------------------------------------

namespace shop {
namespace {

using SettingsTest = ShopDataTest;

// Each value lands in its file's own form, and the programs' readers get it.
TEST_F(SettingsTest, SetWritesEachFileInItsFormAndShowReadsItBack) {
  makeDemo("--tickets 3 --customers 1");
  // The single quotes are for the shell, which would split the name at its blank. The department
  // name is written as two literals because the letters d and e after \xA8 would be taken as
  // further hex digits.
  const RunResult set = run("set " + shop() +
                            " 'name=Bright Cleaners' city=Oslo station.3.printer=7 station.3.scanner=2 "
                            "'department.4=Su\xC3\xA8" "de'");
  ASSERT_EQ(set.exit_code, 0) << set.all();
  // Files that no setting touched must not be listed, and for Kr2.Mas the station is given as
  // well.
  EXPECT_EQ(set.out, shop() + ": written: KrB1.MAS, Kr2.Mas (station 3), PARAMS.DAT\n");
  const std::string stations = ReadFile(dir / "Kr2.Mas");
  // The header fills the first 64 bytes, so station N starts at N * 64. The printer is the first
  // field and a scanner on port P is marked by 21 in field P + 1, here the third. The text with
  // its line end is 14 bytes, and 50 blanks fill the record.
  EXPECT_EQ(stations.substr(3 * 64, 64), "7,0,21,0,0,0\r\n" + std::string(50, ' '));
  // The neighbouring station keeps its record, which shows that the write stayed within the 64
  // bytes of station 3.
  EXPECT_EQ(stations.substr(2 * 64, 64), "1,0,0,0,0,0\r\n" + std::string(51, ' '));
  EXPECT_EQ(ReadFile(dir / "KrB1.MAS").rfind("\"1\",\"Bright Cleaners\",\"100 Main Street\",\"\",\"Oslo\",", 0), 0u);
  // The accented letter is stored as the single byte 0x8A, while show must give it back in UTF-8.
  EXPECT_NE(ReadFile(dir / "PARAMS.DAT").find("Su\x8A" "de"), std::string::npos);

  const RunResult show = run("show " + shop());
  ASSERT_EQ(show.exit_code, 0) << show.all();
  for (const char* line : {"name=Bright Cleaners\n", "city=Oslo\n", "station.3.printer=7\n", "station.3.scanner=2\n",
                           "station.2.scanner=0\n", "department.4=Su\xC3\xA8" "de\n", "department.5=Alteration\n"}) {
    EXPECT_NE(show.out.find(line), std::string::npos) << line << show.out;
  }
  // A scanner moved to port 4 leaves port 2.
  ASSERT_EQ(run("set " + shop() + " station.3.scanner=4").exit_code, 0);
  // With port 4 the mark stands in the fifth field and the third is 0 again, so a station does not
  // end up with two scanners. The printer, not named in this command, is kept.
  EXPECT_EQ(ReadFile(dir / "Kr2.Mas").substr(3 * 64, 14), "7,0,0,0,21,0\r\n");
  EXPECT_EQ(run("check " + shop()).exit_code, 0);

  // show's lines, given back to set on another shop, make the same settings.
  const std::string other = (dir / "other").string();
  ASSERT_EQ(run("new " + other).exit_code, 0);
  std::string assignments;
  std::istringstream lines(run("show " + shop()).out);
  // Each line of show becomes one argument in single quotes. This works as long as no value
  // contains a single quote itself.
  for (std::string line; std::getline(lines, line);) assignments += " '" + line + "'";
  ASSERT_EQ(run("set " + other + assignments).exit_code, 0);
  EXPECT_EQ(run("show " + other).out, run("show " + shop()).out);
  // Equal text from show could hide a difference in layout, so the station files are compared byte
  // for byte too.
  EXPECT_EQ(ReadFile(dir / "other" / "Kr2.Mas"), ReadFile(dir / "Kr2.Mas"));
}

// The problem is the entire text of standard error after the program's name, not a part of it.
struct BadSetting {
  std::string assignment;
  std::string problem;
};

TEST_F(SettingsTest, ABadValueIsNamedAndNoFileWritten) {
  makeDemo("--tickets 3 --customers 1 --stations 4");
  // Some limits are fixed, such as printers 1 to 14 and scanner ports 0 to 4, while the highest
  // station comes from the shop: made with 4 stations, it has no station 5. For station.5 and
  // department.11 the number in the key is at fault and not the value.
  for (const BadSetting& c : std::vector<BadSetting>{
           {"station.3.printer=15", "station.3.printer: \"15\" is not a number from 1 to 14"},
           {"station.3.printer=x", "station.3.printer: \"x\" is not a number from 1 to 14"},
           {"station.5.printer=2", "station.5.printer: \"5\" is not a number from 1 to 4"},
           {"station.1.scanner=5", "station.1.scanner: \"5\" is not a number from 0 to 4"},
           {"department.11=Hats", "department.11: \"11\" is not a number from 1 to 10"},
           {"department.2=Sixteen letters!", "department.2: \"Sixteen letters!\" is 16 characters long; it takes at most 15"},
           {"state=ILL", "state: \"ILL\" is 3 characters long; it takes at most 2"},
           {"name=Say \"hi\"", "name: a quote or control character cannot be stored"},
           {"name=\xE2\x82\xAC", "name: \"\xE2\x82\xAC\" is a character the shop's files cannot hold"},
           {"colour=red", "unknown setting \"colour\" (shopdata set --help lists them)"},
           {"name", "\"name\" is no setting: give it as KEY=VALUE"}}) {
    SCOPED_TRACE(c.assignment);
    const auto before = snapshot();
    // A good setting first: nothing is written when any is bad.
    const RunResult refused = run("set " + shop() + " name=Other '" + c.assignment + "'");
    EXPECT_EQ(refused.exit_code, 1);
    // Equality allows a single message, so the good setting placed before the bad one must not be
    // mentioned.
    EXPECT_EQ(refused.err, "shopdata: " + c.problem + "\n");
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(SettingsTest, SetHelpListsThePrinterTypes) {
  const RunResult help = run("set --help");
  EXPECT_EQ(help.exit_code, 0);
  for (const char* line : {"  7      PCL laser ", "  12-14  no control codes", "station.N.scanner"}) {
    EXPECT_NE(help.out.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace shop

// --- backup ---------------------------------------------------------------

namespace shop {
namespace {

using BackupTest = ShopDataTest;

// Station c changes ticket record c again and again: its department (a
// key) through the kit, then the record, the location telling how often.
int UpdateTickets(const std::string& shop, int connection, const std::string& stop) {
  // Runs in a forked child with a station's program state of its own. The return value becomes the
  // child's exit status, and the codes 3 to 6 tell the parent which step failed: reading the
  // ticket, changing the index, writing the record, or an exception.
  testing::HostStation station(shop, connection);
  Program& p = station.p;
  try {
    app::LoadFileDirectory(p);
    app::OpenTicketFile(p);
    // The connection number is also the record number, so no two stations write the same ticket,
    // yet all of them change the one index they share.
    const auto r = static_cast<int16_t>(connection);
    // The stop file ends the loop in the normal case. The upper bound keeps a child from running
    // on for ever if the parent dies before making it.
    for (int round = 1; round < 100000 && !fs::exists(stop); ++round) {
      if (!app::ReadTicket(p, r)) return 3;
      // The keys come as one text separated by backslashes, and the first part is key 1. The old
      // key must be taken before the fields change, as it is computed from the current record.
      const std::string old_key = app::TicketIndexKeys(p).substr(0, app::TicketIndexKeys(p).find('\\'));
      frame::TicketRecordVars& t = p.records.TicketRecord;
      // Department and location come from the same round, so a reader can tell whether they belong
      // together: round 37 gives department 7 and location U37.
      t.department = static_cast<int16_t>(round % 10);
      t.location = "U" + std::to_string(round);
      const std::string new_key = app::TicketIndexKeys(p).substr(0, app::TicketIndexKeys(p).find('\\'));
      // The index is changed before the record is written, so for a moment the two disagree. A
      // copy taken in between without regard to the stations would fail its check.
      storage::ReplaceIndexKey(p, 1, r, p.records.TicketFileNumber, old_key, new_key);
      if (p.index.IndexStatus != 0) return 4;
      if (!app::WriteTicket(p, r).ok()) return 5;
    }
  } catch (...) {
    return 6;
  }
  return 0;
}

TEST_F(BackupTest, ACopyTakenWhileTwentyStationsUpdateTicketsChecksSound) {
  makeDemo("--tickets 200 --customers 20");
  const std::string stop = (dir / "STOP").string();
  std::vector<pid_t> stations;
  for (int connection = 1; connection <= 20; ++connection) {
    const pid_t pid = ::fork();
    // Leaves the child at once, without running destructors. With an ordinary return the child
    // would go on as a second test run, and its fixture would delete the shop the others are
    // using.
    if (pid == 0) ::_exit(UpdateTickets(shop(), connection, stop));
    stations.push_back(pid);
  }
  ::usleep(300000);  // under way
  const std::string copy = (dir / "copy").string();
  const RunResult backup = run("backup " + shop() + " " + copy);
  // Made after the backup has returned, so the stations were at work during the whole copy.
  std::ofstream(stop) << "";
  // The children are collected before the first ASSERT that could end the test, so none of them is
  // still using the directory when the fixture removes it. A child killed by a signal fails here
  // as well as one with a nonzero status.
  for (const pid_t pid : stations) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ASSERT_EQ(backup.exit_code, 0) << backup.all();
  EXPECT_NE(backup.out.find(copy + ": a copy of " + shop() + ", sound"), std::string::npos) << backup.out;
  EXPECT_EQ(run("check " + copy).exit_code, 0);
  // Each station's ticket as one round left it: the department and location
  // written together, and (check) the index's key for that department.
  std::istringstream lines(run("dump " + copy + " tickets").out);
  std::string line;
  std::getline(lines, line);
  int updated = 0;
  while (std::getline(lines, line)) {
    const std::vector<std::string> cells = testing::CsvCells(line);
    const int record = std::stoi(cells[0]);
    // Cell 12 is the location and cell 5 the department. Records above 20 belong to no station,
    // and a location without the U has not been updated yet.
    if (record > 20 || cells[12].rfind("U", 0) != 0) continue;
    // The last digit of the round must equal the department. A copy that mixed two rounds, such as
    // U37 with department 8, fails.
    EXPECT_EQ(std::stoi(cells[12].substr(1)) % 10, std::stoi(cells[5])) << line;
    ++updated;
  }
  // Guards against a copy taken too early, which would be sound but prove nothing. It relies on
  // each station finishing a round during the pause before the backup.
  EXPECT_EQ(updated, 20) << "every station had updated its ticket when the copy was taken";
}

TEST_F(BackupTest, IsRefusedOntoAShopAndMakesAMissingDirectory) {
  makeDemo("--tickets 5 --customers 2");
  const std::string copy = (dir / "a" / "b").string();
  const RunResult made = run("backup " + shop() + " " + copy);
  ASSERT_EQ(made.exit_code, 0) << made.all();
  // Compares the content through dumps, so the copy must have the same records under the same
  // numbers.
  EXPECT_EQ(run("dump " + copy + " tickets").out, run("dump " + shop() + " tickets").out);
  EXPECT_FALSE(fs::exists(dir / "SHOP.LCK")) << "no station ran: the lock file is not made";
  const RunResult again = run("backup " + shop() + " " + copy);
  EXPECT_EQ(again.exit_code, 1);
  // The first copy made this directory a shop, so the second backup must refuse it, with this one
  // line as its whole error output.
  EXPECT_EQ(again.err, "shopdata: " + copy + " already holds a shop (Kr1.Mas); back up into a new directory\n");
}

}  // namespace
}  // namespace shop
