/*
 * Feeds good and spoiled set-up files to the loaders and checks the shop state they fill or the
 * message they end with. Each test starts from the valid files of the fixture and replaces the one
 * it is about, either before calling a single loader or before a whole start-up. A bad file must
 * end the program with exit code 1 and a message on row 10 that names it. The last tests cover the
 * number parser for fields and the release of a file's network claim after loading.
 */
#include "app/setup_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "app/key_tables.h"
#include "app/startup.h"
#include "storage/network.h"
#include "tests/case_name.h"
#include "tests/startup/shop_fixture.h"

namespace shop::app {
namespace {

using testing::ShopTest;

// The six fields of a station record and the twelve digits they must become, two for each field.
struct CodesCase {
  const char* record;
  const char* codes;
};
void PrintTo(const CodesCase& c, std::ostream* os) { *os << "codes " << c.codes; }

class StationCodes : public ShopTest, public ::testing::WithParamInterface<CodesCase> {};

TEST_P(StationCodes, AreSixCodesOfTwoDigits) {
  // One station is declared, so its codes stand in the second record; the first holds the count.
  setStations("1", {GetParam().record});
  LoadStationConfig(p);
  EXPECT_EQ(p.shop.ShopConfig[frame::kStationCodes], GetParam().codes);
}

// Blanks are trimmed, a short number gets a leading zero and an empty field counts as 00. The
// third record therefore reads 00, 07, 03, 99, 00, 08.
INSTANTIATE_TEST_SUITE_P(Records, StationCodes,
                         ::testing::Values(CodesCase{"\"1\",\" 5\",\"21\",0,0,0", "010521000000"},
                                           CodesCase{"1,0,0,0,21,0", "010000002100"},
                                           CodesCase{"\"\",\"07 \",3,99,\"\",8", "000703990008"}),
                         test_names::Printed());

struct ZipCase {
  const char* zip;
  const char* city_line;
};
void PrintTo(const ZipCase& c, std::ostream* os) {
  *os << "zip \"" << c.zip << "\"" << (c.zip[0] == ' ' ? " with blanks" : "");
}

class ShopCityLine : public ShopTest, public ::testing::WithParamInterface<ZipCase> {};

// City, two blanks, state, four blanks, zip code. Nine digits are split after the fifth, so
// 199014321 becomes 19901-4321. An empty zip code leaves the four blanks at the end of the line.
TEST_P(ShopCityLine, GivesANineDigitZipCodeItsDash) {
  files.put("KrB1.Mas", std::string("\"\",\"Shop\",\"\",\"\",\"  Dover \",\"DE\",\"") + GetParam().zip +
                            "\",\"555\"\r\n");
  LoadShopIdentity(p, frame::kShopIdentityFields);
  EXPECT_EQ(p.shop.ShopConfig[frame::kShopCityLine], GetParam().city_line);
}

INSTANTIATE_TEST_SUITE_P(Zips, ShopCityLine,
                         ::testing::Values(ZipCase{"19901", "Dover  DE    19901"},
                                           ZipCase{"199014321", "Dover  DE    19901-4321"},
                                           ZipCase{" 19901 ", "Dover  DE    19901"},
                                           ZipCase{"", "Dover  DE    "}),
                         test_names::Printed());

// Files that open as missing or failing.
class FailingOpenFiles : public platform::MemoryFileSystem {
 public:
  platform::Status open(const std::string& name, platform::OpenMode mode,
                        std::unique_ptr<platform::File>* out) override {
    // The file is refused with EACCES instead of being absent, so the loader has to report an open
    // error and not the message for a missing file.
    if (name == failing) return platform::Status::FromErrno("cannot open", name, EACCES);
    return MemoryFileSystem::open(name, mode, out);
  }
  // Compared letter for letter, unlike the lookup in the memory file system, so a case must spell
  // the name as start-up does: KrB1.MAS, not KrB1.Mas.
  std::string failing;
};

struct BadFileCase {
  const char* file;
  const char* content;  // nullptr: the file cannot be opened
  const char* message;
};
// The length tells apart cases that share a message, such as the two about record 2 of Kr2.Mas,
// which have 64 and 128 bytes.
void PrintTo(const BadFileCase& c, std::ostream* os) {
  *os << c.message << " (" << (c.content ? std::to_string(std::strlen(c.content)) + " bytes" : "open fails") << ")";
}

class BadSetUpFile : public ShopTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadSetUpFile, EndsWithAMessageNamingTheFile) {
  FailingOpenFiles failing_files;
  // The new file system starts empty. It gets copies of the valid files first, so that the one
  // spoiled below is the only fault start-up can meet.
  for (const char* name : {"Kr1.Mas", "Kr2.Mas", "KrB1.Mas", "KR3.MAS"}) {
    auto& bytes = files.bytes(name);
    failing_files.put(name, std::string(bytes.begin(), bytes.end()));
  }
  if (GetParam().content) {
    failing_files.put(GetParam().file, GetParam().content);
  } else {
    failing_files.failing = GetParam().file;
  }
  p.os.files = &failing_files;
  EXPECT_EQ(exitCodeOf([&] { RunStartUp(p, kPhyscntStartUp); }), 1);
  // Offset 9 counts from zero, so the message begins in column 10.
  EXPECT_EQ(row(10).find(GetParam().message), 9u) << row(10);
  // The menu program is still unset, which shows that start-up ended before it finished.
  EXPECT_TRUE(p.shop.MenuProgram.empty());
}

// The first 256 in the text is the record length of entry 2, because entry 1 has 248 and the other
// 256 comes later, in entry 13. The replacement goes in as it stands, so a text value must bring
// its own quotes.
std::string DirectoryWithLength(const std::string& length) {
  std::string text = testing::NewShopDirectory();
  size_t at = text.find("256");
  return text.replace(at, 3, length);
}

// The cases below keep only pointers into these strings, so the strings live at namespace scope
// and outlast them.
const std::string kBadLength = DirectoryWithLength("\"abc\"");
const std::string kNegativeLength = DirectoryWithLength("-256");
const std::string kZeroLength = DirectoryWithLength("0");
const std::string kShortLength = DirectoryWithLength("16");
// The comma in the search text makes it match the length field of entry 11. Only the two digits
// are replaced, and the comma stays.
std::string DirectoryWithOperatorLength(const std::string& length) {
  std::string text = testing::NewShopDirectory();
  return text.replace(text.find("40,"), 2, length);
}
const std::string kOperatorLength = DirectoryWithOperatorLength("128");
// The count promises two stations but no station record follows, so reading record 2 for station 1
// must fail.
const std::string kNoStationRecord = testing::StationRecord("2,\"x\",\"y\"");
// Station 1 has a record here, but with three of its six codes.
const std::string kShortStationRecord = kNoStationRecord + testing::StationRecord("1,0,0");
// The station record is valid, so the count is the only thing wrong.
const std::string kBadCount = testing::StationRecord("many,\"x\",\"y\"") + testing::StationRecord("1,0,0,0,0,0");

// A length that is a number must equal the size expected for that entry. Zero is refused for
// TICKETS.DAT, although the unused entries of the valid directory carry it. The file name appears
// in the message only once the length could be read as a number.
INSTANTIATE_TEST_SUITE_P(
    Files, BadSetUpFile,
    ::testing::Values(
        BadFileCase{"Kr1.Mas", "\"Customers\",\"C\",\"C\",\"\",248,\"CUSTOMER.DAT\",1\r\n",
                    "Kr1.Mas has fewer fields than expected"},
        BadFileCase{"Kr1.Mas", kBadLength.c_str(), "Kr1.Mas entry 2: record length \"abc\" is not a number"},
        BadFileCase{"Kr1.Mas", kNegativeLength.c_str(), "Kr1.Mas entry 2 (TICKETS.DAT): record length -256, not 256"},
        BadFileCase{"Kr1.Mas", kZeroLength.c_str(), "Kr1.Mas entry 2 (TICKETS.DAT): record length 0, not 256"},
        BadFileCase{"Kr1.Mas", kShortLength.c_str(), "Kr1.Mas entry 2 (TICKETS.DAT): record length 16, not 256"},
        BadFileCase{"Kr1.Mas", kOperatorLength.c_str(), "Kr1.Mas entry 11 (OPERATOR.DAT): record length 128, not 40"},
        BadFileCase{"Kr1.Mas", "\x00\x1a\xff", "Kr1.Mas has fewer fields than expected"},
        BadFileCase{"Kr1.Mas", nullptr, "cannot open Kr1.Mas"},
        BadFileCase{"Kr2.Mas", "", "Kr2.Mas record 1 has fewer fields than expected"},
        BadFileCase{"Kr2.Mas", kNoStationRecord.c_str(), "Kr2.Mas record 2 has fewer fields than expected"},
        BadFileCase{"Kr2.Mas", kShortStationRecord.c_str(), "Kr2.Mas record 2 has fewer fields than expected"},
        BadFileCase{"Kr2.Mas", kBadCount.c_str(), "Kr2.Mas: station count \"many\" is not a number"},
        BadFileCase{"Kr2.Mas", nullptr, "cannot open Kr2.Mas"},
        BadFileCase{"KrB1.Mas", "\"Owner\",\"Shop\"\r\n", "KrB1.MAS has fewer fields than expected"},
        BadFileCase{"KrB1.MAS", nullptr, "cannot open KrB1.MAS"}),
    test_names::Printed());

// The operator list of logical file 11 with the given entries.
class OperatorList : public ShopTest {
 protected:
  // The directory has to be loaded first, since its entry 11 tells the operator loader which file
  // to open.
  OperatorList() { LoadFileDirectory(p); }
  // The second argument must equal the number of records in the first. Empty names with number 0
  // fill the list up to the full count, because a shorter file is refused.
  void putOperators(const std::string& first_entries, int entries) {
    std::string text = first_entries;
    for (int i = entries + 1; i <= frame::kOperatorCount; ++i) text += "\"\",0\r\n";
    files.put("OPERATOR.DAT", text);
  }
};

TEST_F(OperatorList, GivesTheFirstFourCharactersOfTheFirstMatchingName) {
  // Number 7 is given twice: Maria comes before Marcus, so the lookup answers Mari. Jo is shorter
  // than four characters and comes back unpadded.
  putOperators("\"Maria\",7\r\n\"Jo\",12\r\n\"Marcus\",7\r\n", 3);
  LoadOperatorList(p);
  EXPECT_EQ(p.shop.OperatorNames[3], "Marcus");
  EXPECT_EQ(OperatorText(p, 7), "Mari");
  EXPECT_EQ(OperatorText(p, 12), "Jo");
  // A number that nobody has gives empty text, not an error.
  EXPECT_EQ(OperatorText(p, 99), "");
}

struct OperatorFault {
  const char* content;  // nullptr: no operator list
  const char* message;
};
void PrintTo(const OperatorFault& c, std::ostream* os) { *os << c.message; }

class BadOperatorList : public OperatorList, public ::testing::WithParamInterface<OperatorFault> {};

TEST_P(BadOperatorList, EndsWithAMessageNamingTheFile) {
  // The fixture supplies no operator list, so leaving it out is enough to make the file missing.
  if (GetParam().content) files.put("OPERATOR.DAT", GetParam().content);
  EXPECT_EQ(exitCodeOf([&] { LoadOperatorList(p); }), 1);
  EXPECT_EQ(row(10).find(GetParam().message), 9u) << row(10);
}

// Entries are checked as they are read: the last list is also too short, but the bad number in
// entry 2 is reported first.
INSTANTIATE_TEST_SUITE_P(
    Lists, BadOperatorList,
    ::testing::Values(OperatorFault{nullptr, "File C:OPERATOR.DAT Not Found"},
                      OperatorFault{"\"Ann\",1\r\n\"Bo\",2\r\n", "C:OPERATOR.DAT has fewer fields than expected"},
                      OperatorFault{"\"Ann\",1\r\n\"Bo\",\"two\"\r\n",
                                    "C:OPERATOR.DAT entry 2: operator number \"two\" is not a number"}),
    test_names::Printed());

struct NumberCase {
  const char* text;
  std::optional<int16_t> value;
};
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << "\"" << c.text << "\" is ";
  if (c.value) *os << *c.value;
  else *os << "refused";
}

class WholeNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(WholeNumber, ReadsBlankAsZeroAndRefusesAnythingButDigits) {
  EXPECT_EQ(frame::WholeNumberField(GetParam().text), GetParam().value);
}

// The values on both sides of the 16-bit limit show that 32767 is taken and 32768 refused. A
// number far too long is refused as well and does not wrap round to a small one. Blanks around the
// digits and a leading sign are accepted, but a sign alone is not a number.
INSTANTIATE_TEST_SUITE_P(Fields, WholeNumber,
                         ::testing::Values(NumberCase{"248", 248}, NumberCase{"  12 ", 12}, NumberCase{"", 0},
                                           NumberCase{"-5", -5}, NumberCase{"+7", 7}, NumberCase{"32767", 32767},
                                           NumberCase{"-32768", -32768}, NumberCase{"32768", std::nullopt},
                                           NumberCase{"99999999999", std::nullopt}, NumberCase{"12A", std::nullopt},
                                           NumberCase{"1.5", std::nullopt}, NumberCase{"-", std::nullopt}),
                         test_names::Printed());


TEST_F(ShopTest, LoadingKeyTablesReleasesTheFileOnTheNetwork) {
  ASSERT_EQ(storage::LogFile(p, "KR3.MAS"), storage::kNetDone);
  // Shows that the claim exists before loading, so the empty list afterwards proves that the
  // loader released it.
  ASSERT_EQ(p.net.logged_files.size(), 1u);
  LoadKeyTables(p, "KR3.MAS", 19);
  EXPECT_TRUE(p.net.logged_files.empty());
  EXPECT_EQ(p.ui.KeyTables.count, 10);
}

}  // namespace
}  // namespace shop::app
