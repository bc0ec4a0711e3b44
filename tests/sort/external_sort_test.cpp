/*
 * Runs ExternalSort on small files of 32-byte records and checks the order, count and status it
 * gives. Rec values become bytes through Bytes, Command builds the separator-delimited request,
 * and ExternalSort writes the kept record numbers, counted from 1, as two-byte little-endian
 * values that the fixture's sort helper decodes. Command text, work files and full disks are
 * exercised on the in-memory files of TestMachine, with WatchedDisk put in front where opens or
 * write limits matter. The last fixture moves to a real temporary directory, because it needs
 * symbolic links.
 */
#include "storage/external_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app/program.h"
#include "tests/case_name.h"
#include "tests/support/shell_run.h"
#include "tests/support/test_machine.h"

namespace shop::storage {
namespace {

constexpr int kLength = 32;

// A record of kLength bytes: status (integer at 1-2), a text at 3-8, an
// integer at 9-10, a text at 11-16.
struct Rec {
  int16_t status;
  std::string a;
  int16_t n;
  std::string b;
};

// Positions in the sort command count from 1 and string offsets from 0, so position 3 is out[2].
// Integers go in low byte first: 300 becomes 2C 01 and -2 becomes FE FF. Shorter texts stay padded
// with blanks. Text a must hold at most 6 characters, or its tail runs into the integer at offset
// 8, and b at most 6 to stay within positions 11-16.
std::string Bytes(const Rec& r) {
  std::string out(kLength, ' ');
  out[0] = static_cast<char>(r.status & 0xFF);
  out[1] = static_cast<char>((r.status >> 8) & 0xFF);
  out.replace(2, r.a.size(), r.a);
  out[8] = static_cast<char>(r.n & 0xFF);
  out[9] = static_cast<char>((r.n >> 8) & 0xFF);
  out.replace(10, r.b.size(), r.b);
  return out;
}

std::string Command(const std::string& keys, const std::string& conditions = "R\\1\\2\\I\\E\\1\\0",
                    const std::string& tag = "1", const std::string& memory = "0", int skip = 0) {
  return "7\\" + tag + "\\0\\" + memory + "\\C:IN.DAT\\C:OUT.DAT\\" + std::to_string(skip) + "\\" +
         std::to_string(kLength) + "\\N\\N\\0\\" + keys + "\\N\\" + conditions;
}

// A file system that notes the names opened and whose writes fail once a
// file would pass a size: a full disk.
class WatchedDisk : public platform::FileSystem {
 public:
  WatchedDisk(platform::FileSystem& inner, uint64_t room) : inner_(inner), room_(room) {}
  bool exists(const std::string& name) override { return inner_.exists(name); }
  platform::Status open(const std::string& name, platform::OpenMode mode,
                        std::unique_ptr<platform::File>* out) override {
    // Noted before the inner open is tried, so a name appears here even when its open fails.
    opened.push_back(name);
    std::unique_ptr<platform::File> file;
    platform::Status s = inner_.open(name, mode, &file);
    // The wrapper takes over the inner file. On failure *out is left as it was and the inner
    // status is passed on.
    if (s.ok()) *out = std::make_unique<LimitedFile>(std::move(file), room_);
    return s;
  }
  platform::Status remove(const std::string& name) override { return inner_.remove(name); }
  platform::Status rename(const std::string& from, const std::string& to) override { return inner_.rename(from, to); }
  platform::Status identity(const std::string& name, platform::FileIdentity* out) override {
    return inner_.identity(name, out);
  }
  bool writable(const std::string& name) override { return inner_.writable(name); }
  platform::Status makeDirectory(char drive) override { return inner_.makeDirectory(drive); }
  char currentDrive() const override { return inner_.currentDrive(); }

  std::vector<std::string> opened;

 private:
  class LimitedFile : public platform::File {
   public:
    LimitedFile(std::unique_ptr<platform::File> inner, uint64_t room) : inner_(std::move(inner)), room_(room) {}
    platform::Status read(uint64_t offset, void* buf, size_t n, size_t* got) override {
      return inner_->read(offset, buf, n, got);
    }
    platform::Status write(uint64_t offset, const void* buf, size_t n) override {
      // The limit applies to each file by itself, not to the disk as a whole. A write that crosses
      // it fails entirely: with room 2000, writing 100 bytes at offset 1950 stores nothing, while
      // a write ending exactly at 2000 passes.
      if (offset + n > room_) return platform::Status::FromErrno("cannot write", name(), ENOSPC);
      return inner_->write(offset, buf, n);
    }
    platform::Status size(uint64_t* out) override { return inner_->size(out); }
    platform::Status truncate(uint64_t size) override { return inner_->truncate(size); }
    platform::Status sync() override { return inner_->sync(); }
    const std::string& name() const override { return inner_->name(); }

   private:
    std::unique_ptr<platform::File> inner_;
    uint64_t room_;
  };

  platform::FileSystem& inner_;
  uint64_t room_;
};

// The tests share one Program wired to the in-memory files. Both status and count start at -1, so
// a value left unset by ExternalSort shows up in the checks.
class ExternalSortTest : public ::testing::Test, protected shop::testing::TestMachine {
 protected:
  ExternalSortTest() { wire(p); }

  void input(const std::vector<Rec>& records) {
    std::string bytes;
    for (const Rec& r : records) bytes += Bytes(r);
    files.put("C:IN.DAT", bytes);
  }

  // Status, and the record numbers of the output (empty when there is none).
  std::vector<int> sort(const std::string& command) {
    count = -1;
    status = ExternalSort(p, command, count);
    std::vector<int> numbers;
    if (!files.exists("C:OUT.DAT")) return numbers;
    const std::vector<uint8_t>& out = files.bytes("C:OUT.DAT");
    // The bytes are unsigned, so numbers up to 65535 decode as positive: 40000 is stored as 40 9C
    // and read back as 0x40 + 0x9C00. An odd last byte would be ignored.
    for (size_t i = 0; i + 1 < out.size(); i += 2) numbers.push_back(out[i] | (out[i + 1] << 8));
    return numbers;
  }

  Program p;
  int16_t status = -1;
  int16_t count = -1;
};

TEST_F(ExternalSortTest, TextThenIntegerThenTextWithTheStatusOneRecordsOnly) {
  input({{1, "    12", 10, "   105"},
         {1, "    12", 2, "   300"},
         {0, "    10", 0, "   999"},
         {1, "    12", 2, "   104"},
         {1, "     9", 10, "   500"},
         {1, "      ", -3, "   700"}});
  // Record 3 has status 0 and drops out. The blank text sorts before "     9", which sorts before
  // "    12". Records 1, 2 and 4 share that text, so the integer puts 2 before 10, and the last
  // text puts 104 before 300.
  EXPECT_EQ(sort(Command("3\\6\\A\\A\\9\\2\\A\\I\\11\\6\\A\\A\\0")), (std::vector<int>{6, 5, 4, 2, 1}));
  EXPECT_EQ(status, kSortDone);
  EXPECT_EQ(count, 5);
}

TEST_F(ExternalSortTest, DescendingKeysAndEqualKeysInFileOrder) {
  input({{1, "B", -2, ""}, {1, "A", 7, ""}, {1, "B", 300, ""}, {1, "A", 7, ""}, {1, "C", -300, ""}});
  // Integers compare as signed values: 300, 7, 7, -2, -300. The two sevens, records 2 and 4, keep
  // their file order even though the key is descending.
  EXPECT_EQ(sort(Command("9\\2\\D\\I\\0")), (std::vector<int>{3, 2, 4, 1, 5}));
  EXPECT_EQ(sort(Command("3\\1\\D\\A\\9\\2\\A\\I\\0")), (std::vector<int>{5, 1, 3, 2, 4}));
  EXPECT_EQ(sort(Command("0")), (std::vector<int>{1, 2, 3, 4, 5}));  // no keys: file order
}

TEST_F(ExternalSortTest, SkippedRecordsAreLeftOutButStillCounted) {
  input({{1, "D", 0, ""}, {1, "C", 0, ""}, {1, "B", 0, ""}, {1, "A", 0, ""}});
  // Skipping 2 leaves records 3 and 4, with texts B and A. The output still numbers them from the
  // start of the file, while count covers just the two that were written.
  EXPECT_EQ(sort(Command("3\\1\\A\\A\\0", "R\\1\\2\\I\\E\\1\\0", "1", "0", 2)), (std::vector<int>{4, 3}));
  EXPECT_EQ(count, 2);
}

struct ConditionCase {
  const char* conditions;
  std::vector<int> kept;
};

class SortConditionTest : public ExternalSortTest, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(SortConditionTest, KeepsWhatTheConditionsLetThrough) {
  input({{1, "AAA", -5, ""}, {2, "BBB", 0, ""}, {1, "CCC", 5, ""}, {-1, "BBB", 40, ""}});
  // With no sort keys the kept records come out in file order, so the result shows the conditions
  // alone.
  EXPECT_EQ(sort(Command("0", GetParam().conditions)), GetParam().kept);
  EXPECT_EQ(status, kSortDone);
}

// R keeps the records that match and D drops them. With integers -5, 0, 5, 40, "greater than -5"
// keeps 2, 3 and 4. Numeric values may carry a leading zero or a plus sign. In the two-condition
// case, only record 1 has a text below BBB, and its status 1 is not below 1, so the D condition
// leaves it in. A lone "0" ends the list at once and keeps everything.
INSTANTIATE_TEST_SUITE_P(
    Conditions, SortConditionTest,
    ::testing::Values(ConditionCase{"R\\1\\2\\I\\E\\01\\0", {1, 3}}, ConditionCase{"R\\9\\2\\I\\L\\0\\0", {1}},
                      ConditionCase{"R\\9\\2\\I\\G\\-5\\0", {2, 3, 4}}, ConditionCase{"D\\1\\2\\I\\E\\+1\\0", {2, 4}},
                      ConditionCase{"R\\3\\3\\A\\E\\BBB\\0", {2, 4}}, ConditionCase{"R\\3\\2\\A\\G\\B\\0", {2, 3, 4}},
                      ConditionCase{"R\\3\\3\\A\\L\\BBB\\D\\1\\2\\I\\L\\1\\0", {1}}, ConditionCase{"0", {1, 2, 3, 4}}));

TEST_F(ExternalSortTest, StationTagsAreOneBase36Digit) {
  // Station 36 is beyond the last single digit and yields two characters, which the command parser
  // rejects as field 2, as the next test shows with "12".
  const std::vector<std::pair<int, std::string>> tags = {{1, "1"}, {9, "9"}, {10, "A"}, {12, "C"}, {20, "K"}, {36, "36"}};
  for (const auto& [station, tag] : tags) EXPECT_EQ(SortWorkTag(station), tag) << station;
}

TEST_F(ExternalSortTest, StationTwelveSortsInRunsUnderItsOwnWorkFiles) {
  std::vector<Rec> records;
  // The texts fall from 101000 to 100701, all six digits long, so ascending order is the exact
  // reverse of file order and record 300 must come first.
  for (int i = 0; i < 300; ++i) records.push_back({1, std::to_string(101000 - i), 0, ""});
  input(records);
  // No size limit here; the wrapper serves only to record the opened names. The program holds a
  // plain pointer to it, so it must live through the calls below.
  WatchedDisk disk(files, UINT64_MAX);
  p.os.files = &disk;
  const std::vector<int> numbers = sort(Command("3\\6\\A\\A\\0", "0", SortWorkTag(12), "1"));
  ASSERT_EQ(status, kSortDone);
  EXPECT_EQ(numbers.front(), 300);
  EXPECT_EQ(numbers.back(), 1);
  // The work files are gone once the sort ends, so the list of opened names is the evidence that
  // station 12 used tag C in their names.
  EXPECT_NE(std::find(disk.opened.begin(), disk.opened.end(), "UCWRKF00.$$$"), disk.opened.end());
  EXPECT_FALSE(files.exists("UCWRKF00.$$$"));
  EXPECT_FALSE(files.exists("UCWRKF01.$$$"));
  status = ExternalSort(p, Command("3\\6\\A\\A\\0", "0", "12"), count);
  EXPECT_EQ(status, 2);  // two characters: the field after the tag is not a separator
}

TEST_F(ExternalSortTest, ACountAbove32767IsReturnedAsUnsigned16Bits) {
  std::vector<Rec> records(40000, Rec{1, "", 0, ""});
  input(records);
  const std::vector<int> numbers = sort(Command("0"));
  EXPECT_EQ(status, kSortDone);
  // The count is returned in an int16_t, so 40000 wraps to -25536, and adding 65536 recovers it.
  EXPECT_EQ(count, 40000 - 65536);
  EXPECT_EQ(count + 65536, 40000);
  ASSERT_EQ(numbers.size(), 40000u);
  EXPECT_EQ(numbers.back(), 40000);
}

TEST_F(ExternalSortTest, RunsAndMergesEqualTheSortInMemory) {
  // The fixed seed gives the same records on each run. About three quarters have status 1, hence
  // the bound of 3000 below. Five letters, 200 integers and 50 texts make some full-key ties
  // likely, so the merge must also keep equal keys in file order to match.
  std::mt19937 random(7);
  std::vector<Rec> records;
  for (int i = 0; i < 5000; ++i) {
    const int16_t n = static_cast<int16_t>(random() % 200) - 100;
    records.push_back({static_cast<int16_t>(random() % 4 == 0 ? 0 : 1), std::string(1, char('A' + random() % 5)),
                       n, std::to_string(random() % 50)});
  }
  input(records);
  const std::string keys = "3\\1\\D\\A\\9\\2\\A\\I\\11\\6\\A\\A\\0";
  const std::vector<int> in_memory = sort(Command(keys));
  ASSERT_EQ(status, kSortDone);
  ASSERT_GT(in_memory.size(), 3000u);
  // 1 K of memory: runs of about 20 entries, merged three at a time in passes.
  const std::vector<int> merged = sort(Command(keys, "R\\1\\2\\I\\E\\1\\0", "1", "1"));
  ASSERT_EQ(status, kSortDone);
  EXPECT_EQ(merged, in_memory);
  EXPECT_EQ(count, static_cast<int16_t>(in_memory.size()));
  EXPECT_FALSE(files.exists("U1WRKF00.$$$"));
  EXPECT_FALSE(files.exists("U1WRKF01.$$$"));
}

struct MalformedCase {
  const char* name;
  std::string command;
  int16_t status;
};

class MalformedSortTest : public ExternalSortTest, public ::testing::WithParamInterface<MalformedCase> {};

// A command error must be found before any file is opened for output: the old output has to
// survive unchanged, and count must become 0. ParseSortCommand, called alone, has to report the
// same status.
TEST_P(MalformedSortTest, GivesTheFieldAtFaultAndTouchesNoFile) {
  input({{1, "A", 0, ""}});
  files.put("C:OUT.DAT", "old");
  status = ExternalSort(p, GetParam().command, count);
  EXPECT_EQ(status, GetParam().status);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(std::string(files.bytes("C:OUT.DAT").begin(), files.bytes("C:OUT.DAT").end()), "old");
  EXPECT_EQ(ParseSortCommand(GetParam().command).status, GetParam().status);
}

const std::string kGood = Command("3\\6\\A\\A\\9\\2\\A\\I\\0");

// Changes the first occurrence only, so each pattern needs enough neighbouring fields to hit the
// intended one. A pattern that does not occur makes std::string::replace throw out_of_range.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// Each case spoils one field of kGood or supplies its own command. Some sit just past a limit: a
// key at 30 of length 6 would end at position 35 of a 32-byte record, 40000 does not fit a signed
// 16-bit value, and a skip of 256 is refused. An eleventh key is refused as well. Requests that
// are recognised but not carried out, such as an H key or mode Y with two conditions, give
// kSortUnsupported instead of a field number.
INSTANTIATE_TEST_SUITE_P(
    Commands, MalformedSortTest,
    ::testing::Values(
        MalformedCase{"Empty", "", 1}, MalformedCase{"Function", "77" + kGood.substr(1), 1},
        MalformedCase{"OtherFunction", "3" + kGood.substr(1), kSortUnsupported},
        MalformedCase{"Tag", Replace(kGood, "7\\1\\", "7\\\\"), 2},
        MalformedCase{"TempDrive", Replace(kGood, "7\\1\\0\\", "7\\1\\01\\"), 3},
        MalformedCase{"Memory", Replace(kGood, "7\\1\\0\\0\\", "7\\1\\0\\-1\\"), 4},
        MalformedCase{"InputName", Replace(kGood, "C:IN.DAT", "C:TOOLONGNAME.DAT"), 5},
        MalformedCase{"InputPath", Replace(kGood, "C:IN.DAT", "../IN.DAT"), 5},
        MalformedCase{"OutputExtension", Replace(kGood, "C:OUT.DAT", "C:OUT.DATA"), 6},
        MalformedCase{"Skip", Replace(kGood, "OUT.DAT\\0\\", "OUT.DAT\\256\\"), 7},
        MalformedCase{"RecordLength", Replace(kGood, "\\32\\", "\\0\\"), 8},
        MalformedCase{"AskDisk", Replace(kGood, "\\N\\N\\", "\\X\\N\\"), 9},
        MalformedCase{"AskOutputDisk", Replace(kGood, "\\N\\N\\", "\\N\\\\"), 10},
        MalformedCase{"WorkDrive", Replace(kGood, "\\N\\N\\0\\", "\\N\\N\\1\\"), 11},
        MalformedCase{"KeyOrder", Replace(kGood, "\\6\\A\\A", "\\6\\X\\A"), 12},
        MalformedCase{"KeyBeyondRecord", Replace(kGood, "3\\6\\A\\A", "30\\6\\A\\A"), 12},
        MalformedCase{"IntegerKeyOfThree", Replace(kGood, "9\\2\\A\\I", "9\\3\\A\\I"), 12},
        MalformedCase{"ElevenKeys", Command("1\\1\\A\\A\\2\\1\\A\\A\\3\\1\\A\\A\\4\\1\\A\\A\\5\\1\\A\\A\\6\\1\\A\\A\\7\\1\\A\\A\\8\\1\\A\\A\\9\\1\\A\\A\\10\\1\\A\\A\\11\\1\\A\\A\\0"), 12},
        MalformedCase{"KeysNotEnded", "7\\1\\0\\0\\IN\\OUT\\0\\32\\N\\N\\0\\3\\6\\A\\A", 12},
        MalformedCase{"HexKey", Replace(kGood, "9\\2\\A\\I", "9\\2\\A\\H"), kSortUnsupported},
        MalformedCase{"Mode", Replace(kGood, "\\N\\R", "\\Q\\R"), 13},
        MalformedCase{"Comparison", Replace(kGood, "\\E\\1", "\\X\\1"), 14},
        MalformedCase{"IntegerValue", Replace(kGood, "\\E\\1", "\\E\\40000"), 14},
        MalformedCase{"ConditionsNotEnded", Replace(kGood, "\\E\\1\\0", "\\E\\1"), 14},
        MalformedCase{"AfterTheEnd", kGood + "\\X", kSortTextAfterEnd},
        MalformedCase{"ModeYWithTwo", Replace(kGood, "\\N\\R\\1\\2\\I\\E\\1\\0", "\\Y\\R\\1\\2\\I\\E\\1\\D\\3\\1\\A\\E\\A\\0"),
                      kSortUnsupported}),
    [](const ::testing::TestParamInfo<MalformedCase>& param_info) { return param_info.param.name; });

TEST_F(ExternalSortTest, AnotherSeparatorAsFirstCharacter) {
  input({{1, "B", 0, ""}, {1, "A", 0, ""}});
  std::string command = Command("3\\1\\A\\A\\0");
  // The separators inside the key and condition lists change too. The extra leading "/" then
  // announces the separator, and the function digit 7 follows it.
  for (char& c : command) c = c == '\\' ? '/' : c;
  EXPECT_EQ(sort("/" + command), (std::vector<int>{2, 1}));
  EXPECT_EQ(status, kSortDone);
}

TEST_F(ExternalSortTest, ARecordCutShortReadsAsZeroBeyondTheEnd) {
  // The second record has just 5 bytes: its status and the first three characters of its text. The
  // status is intact, so the record passes the condition, while its integer key at 9-10 lies past
  // the end of the file.
  files.put("C:IN.DAT", Bytes({1, "B", 0, ""}) + Bytes({1, "A", 0, ""}).substr(0, 5));
  EXPECT_EQ(sort(Command("3\\1\\A\\A\\9\\2\\A\\I\\0")), (std::vector<int>{2, 1}));
}

TEST_F(ExternalSortTest, NoRecordWithStatusOneGivesCountZero) {
  input({{0, "A", 0, ""}, {2, "B", 0, ""}});
  EXPECT_EQ(sort(Command("3\\1\\A\\A\\0")), std::vector<int>{});
  EXPECT_EQ(status, kSortDone);
  EXPECT_EQ(count, 0);
}

TEST_F(ExternalSortTest, AMissingInputFailsAndLeavesNoOutput) {
  // Unlike a malformed command, a well-formed one with no input file removes the old output, so
  // stale record numbers cannot be taken for a result.
  files.put("C:OUT.DAT", "an old output");
  EXPECT_EQ(sort(Command("0")), std::vector<int>{});
  EXPECT_EQ(status, kSortInputMissing);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(files.exists("C:OUT.DAT"));
}

struct FullDiskCase {
  const char* name;
  const char* memory;
  int16_t status;
};

class FullDiskSortTest : public ExternalSortTest, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDiskSortTest, FailsWithoutLeavingAnyFile) {
  std::vector<Rec> records(2000, Rec{1, "X", 0, ""});
  input(records);
  // The input was stored directly in files, so the limit does not affect it. All 2000 records are
  // kept and need 4000 bytes of output, twice the room. With memory "1" the work file reaches the
  // limit first, which gives the other status.
  WatchedDisk disk(files, 2000);  // room for 1000 output numbers, or one small run
  p.os.files = &disk;
  status = ExternalSort(p, Command("3\\1\\A\\A\\0", "0", "1", GetParam().memory), count);
  EXPECT_EQ(status, GetParam().status);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(files.exists("C:OUT.DAT"));
  EXPECT_FALSE(files.exists("U1WRKF00.$$$"));
  EXPECT_FALSE(files.exists("U1WRKF01.$$$"));
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDiskSortTest,
                         ::testing::Values(FullDiskCase{"Output", "0", kSortOutputFailed},
                                           FullDiskCase{"WorkFile", "1", kSortWorkFileFailed}),
                         [](const ::testing::TestParamInfo<FullDiskCase>& param_info) { return param_info.param.name; });


// The sort's work files and its output on a shared directory: a link
// planted under one of their names is refused by name and nothing is written
// through it; a work file the shop left behind is made anew.
struct PlantedCase {
  const char* name;
  const char* planted;  // the name planted
  // Read only for the link cases. Work files are named without a drive and the output with "C:",
  // and the refusal message repeats that form.
  const char* shown;    // as the sort names it
  bool link;            // a link to a private file, else a file left by the shop
  const char* memory;   // "1": runs on work files
  int16_t status;
};
// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

class PlantedSortFileTest : public ::testing::TestWithParam<PlantedCase>, protected shop::testing::TestMachine {
 protected:
  // The process id keeps test processes running at the same time out of each other's directories,
  // and the first remove_all clears anything left under a reused id. Drive C maps to the shop
  // subdirectory, so the private file beside it is outside the drive. The host file system is
  // assigned after wire, so it replaces the in-memory one.
  PlantedSortFileTest() : dir(std::filesystem::temp_directory_path() / ("sort_planted_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "shop");
    host_env.set("SHOP_DRIVE_C", (dir / "shop").string());
    wire(p);
    p.os.files = &host;
  }
  ~PlantedSortFileTest() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;
  platform::MapEnvironment host_env;
  // Constructed from host_env, so it must stay declared after it; members are initialised in
  // declaration order.
  platform::HostFileSystem host{host_env};
  Program p;
};

TEST_P(PlantedSortFileTest, ALinkIsRefusedByNameAndALeftFileIsMadeAnew) {
  const PlantedCase& c = GetParam();
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += Bytes({1, std::to_string(101000 - i), 0, ""});
  std::ofstream(dir / "shop" / "IN.DAT", std::ios::binary) << bytes;
  std::ofstream(dir / "private") << "private";
  const std::filesystem::path planted = dir / "shop" / c.planted;
  if (c.link) {
    std::filesystem::create_symlink(dir / "private", planted);
  } else {
    std::ofstream(planted) << "left by a killed run";
  }
  int16_t count = -1;
  const int16_t status = ExternalSort(p, Command("3\\6\\A\\A\\0", "0", "1", c.memory), count);
  EXPECT_EQ(status, c.status);
  // Checked in all cases: had the sort written through the link, this content would have changed.
  EXPECT_EQ(testing::ReadBytes((dir / "private").string()), "private");
  if (c.link) {
    EXPECT_EQ(host.refusal().message(), std::string(c.shown) + " is a symbolic link: no shop file is opened through one");
  } else {
    EXPECT_EQ(count, 300);
    // The sort must succeed over the stale file. A leftover output now holds record numbers, and a
    // leftover work file has been replaced and then deleted.
    EXPECT_NE(testing::ReadBytes(planted.string()), "left by a killed run");
    EXPECT_FALSE(std::filesystem::exists(dir / "shop" / "U1WRKF00.$$$")) << "no work file left";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlantedSortFileTest,
    ::testing::Values(PlantedCase{"link as the first work file", "U1WRKF00.$$$", "U1WRKF00.$$$", true, "1", kSortWorkFileFailed},
                      PlantedCase{"link as the output", "OUT.DAT", "C:OUT.DAT", true, "0", kSortOutputFailed},
                      PlantedCase{"a work file left behind", "U1WRKF00.$$$", "", false, "1", kSortDone},
                      PlantedCase{"an output left behind", "OUT.DAT", "", false, "0", kSortDone}),
    test_names::Printed());

}  // namespace
}  // namespace shop::storage
