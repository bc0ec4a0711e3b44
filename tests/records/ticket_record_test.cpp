/*
 * Checks how a ticket record is laid out in TICKETS.DAT, how it is written and read back, and
 * which index keys are built from it. Tests either fill p.records.TicketRecord, write it and look
 * at the raw bytes, or plant bytes in the in-memory file and read them into that same record. The
 * record is shared state: a read replaces it, and a failed read leaves it empty. Locking is tried
 * with a second station on the same lock table, and the rules for codes, sums, justification and
 * keys run as tables of cases.
 */
#include <algorithm>

#include "app/record_io.h"
#include "app/ticket_record.h"
#include "app/ticket_sort.h"

#include "storage/keyed_access.h"
#include "tests/case_name.h"
#include "tests/records/records_test_support.h"
#include "values/bcd.h"
#include "values/decimal_text.h"

namespace shop::app {
namespace {

using values::NumericValue;

// Each test starts with the ticket file open and no bytes in it, so its first write or storeRecord
// decides the file's size.
class TicketTest : public testing::RecordsTest {
 protected:
  // Runs after the base constructor, which has by then filled in the file directory entries and
  // attached the lock service.
  TicketTest() { OpenTicketFile(p); }

  // A record on file holding only the given bytes at the given offsets.
  void storeRecord(int n, const std::vector<std::pair<size_t, std::string>>& fields) {
    // Resizing zero-fills what is new and cuts off anything beyond record n. Record numbers start
    // at 1, so record 1 begins at byte 0 and record 2 at kTicketRecordSize.
    auto& data = bytes("TICKETS.DAT");
    data.resize(static_cast<size_t>(n) * kTicketRecordSize, 0);
    for (const auto& [offset, text] : fields) {
      std::copy(text.begin(), text.end(), data.begin() + static_cast<long>((n - 1) * kTicketRecordSize + offset));
    }
  }
  const frame::TicketRecordVars& t() const { return p.records.TicketRecord; }
};

// A record for whole-record comparisons. The two spare integers sit at the 16-bit limits, and the
// texts already have their full stored width, since padding added by the write would show up as a
// difference after the read.
frame::TicketRecordVars EveryFieldSet() {
  frame::TicketRecordVars t;
  t.record_status = 1;
  t.customer_code = "SMITHJ JOH";
  t.ticket_number = " 12345";
  t.customer_name = "SMITH, JOH";
  t.department = 7;
  t.drop_in_stamp = "0115961030";
  t.operator_number = -12;
  t.complete_stamp = "0117960915";
  t.spare_int_2 = 32767;
  t.spare_stamp = "SPARESTAMP";
  t.spare_int_3 = -32768;
  t.location = "   A12";
  t.spare_text = "SPARETXT";
  // Both signs, six full digits and a value far below one, so that positive and negative exponents
  // are used: .000125 is 0.125 x 10^-3.
  t.amount_1 = NumericValue("12.75");
  t.amount_2 = NumericValue("-3.5");
  t.amount_3 = NumericValue("999999");
  t.amount_4 = NumericValue(".000125");
  for (int16_t i = 0; i < frame::kItemLines; ++i) {
    frame::TicketItemLine& line = t.items[static_cast<size_t>(i)];
    // A different formula for each member makes a value taken from the wrong line or member stand
    // out: i = 3 gives 4, -3, 300, 9, 3.25, 5, 997.
    line = {static_cast<int16_t>(i + 1), static_cast<int16_t>(-i), static_cast<int16_t>(100 * i),
            static_cast<int16_t>(i * i), NumericValue(std::to_string(i) + ".25"), static_cast<int16_t>(i + 2),
            static_cast<int16_t>(1000 - i)};
  }
  // A read works this out from the item lines, so the expected record must already hold the sum.
  t.pieces = 65;  // 2 + 3 + ... + 11
  return t;
}

TEST_F(TicketTest, EveryFieldSurvivesAWriteAndARead) {
  p.records.TicketRecord = EveryFieldSet();
  ASSERT_TRUE(WriteTicket(p, 3).ok());
  // Emptied first, so that values left over from the write cannot pass for values read.
  ClearTicket(p);
  ASSERT_TRUE(ReadTicket(p, 3));
  // location "   A12" is not a number: it is stored, and read back, left-justified.
  frame::TicketRecordVars expected = EveryFieldSet();
  expected.location = "A12   ";
  EXPECT_EQ(t(), expected);
}

TEST_F(TicketTest, FieldsLieAtTheirOffsets) {
  p.records.TicketRecord = EveryFieldSet();
  ASSERT_TRUE(WriteTicket(p, 1).ok());
  const auto& d = bytes("TICKETS.DAT");
  // Writing record 1 makes the file exactly one record long. The assertion also keeps the fixed
  // offsets below inside the vector.
  ASSERT_EQ(d.size(), kTicketRecordSize);
  EXPECT_EQ(std::string(d.begin() + 2, d.begin() + 12), "SMITHJ JOH");
  EXPECT_EQ(std::string(d.begin() + 12, d.begin() + 18), " 12345");
  EXPECT_EQ(d[28], 7);
  EXPECT_EQ(d[40], 0xF4);  // -12, low byte first
  EXPECT_EQ(d[41], 0xFF);
  EXPECT_EQ(std::string(d.begin() + 66, d.begin() + 72), "A12   ");
  // 12.75 = 0.1275 x 10^2: exponent byte 66, digits 12 75 00.
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + 80, d.begin() + 84), (std::vector<uint8_t>{0x42, 0x12, 0x75, 0x00}));
  // item_pieces of line 3 at 96 + 32 + 12.
  EXPECT_EQ(d[140], 4);
}

// Each field read alone gives what the whole record's decoding gives, a
// telephone code trimmed as there.
TEST_F(TicketTest, FieldsReadAloneAsTheWholeRecordReadsThem) {
  // Both codes fill the ten stored bytes. Only the telephone code has blanks to lose, so only
  // there do the stored and the read form differ.
  for (const std::string code : {"SMITHJ JOH", " 5551234  "}) {
    p.records.TicketRecord = EveryFieldSet();
    p.records.TicketRecord.customer_code = code;
    ASSERT_TRUE(WriteTicket(p, 1).ok());
    const std::vector<uint8_t>& d = bytes("TICKETS.DAT");
    frame::TicketRecordVars whole;
    DecodeTicketRecord(d, whole);
    const TicketFields f(d);
    using TT = TicketText;
    const std::vector<std::pair<TicketText, const std::string*>> texts = {
        {TT::TicketNumber, &whole.ticket_number}, {TT::CustomerName, &whole.customer_name},
        {TT::DropInStamp, &whole.drop_in_stamp},  {TT::CompleteStamp, &whole.complete_stamp},
        {TT::SpareStamp, &whole.spare_stamp},     {TT::Location, &whole.location},
        {TT::SpareText, &whole.spare_text}};
    for (const auto& [field, value] : texts) {
      EXPECT_EQ(f.stored(field), *value);
      EXPECT_EQ(f.text(field), *value);
    }
    EXPECT_EQ(f.text(TT::CustomerCode), whole.customer_code);
    // stored() gives the ten bytes as they lie on file, where text() gives the trimmed code: "
    // 5551234  " against "5551234".
    EXPECT_EQ(f.stored(TT::CustomerCode), std::string(d.begin() + 2, d.begin() + 12));
    using TN = TicketNumber;
    const std::vector<std::pair<TicketNumber, int16_t>> numbers = {
        {TN::RecordStatus, whole.record_status}, {TN::Department, whole.department},
        {TN::OperatorNumber, whole.operator_number}, {TN::SpareInt2, whole.spare_int_2},
        {TN::SpareInt3, whole.spare_int_3}};
    for (const auto& [field, value] : numbers) EXPECT_EQ(f.number(field), value);
    using TA = TicketAmount;
    const std::vector<std::pair<TicketAmount, values::Decimal>> amounts = {
        {TA::Amount1, whole.amount_1}, {TA::Amount2, whole.amount_2}, {TA::Amount3, whole.amount_3},
        {TA::Amount4, whole.amount_4}};
    // storedAmount() hands out the amount still in its file coding, so it is decoded here before
    // the comparison.
    for (const auto& [field, value] : amounts) EXPECT_EQ(values::DecodeShortBcd(f.storedAmount(field)).value, value);
    EXPECT_EQ(f.pieces(), whole.pieces);
  }
}

// The one pass hands every record at the ticket's size, a last one cut short
// with its bytes on file and zero beyond.
TEST_F(TicketTest, OnePassHandsEveryRecordACutLastOneZeroBeyondTheFile) {
  p.records.TicketRecord = EveryFieldSet();
  ASSERT_TRUE(WriteTicket(p, 1).ok());
  ASSERT_TRUE(WriteTicket(p, 2).ok());
  constexpr size_t kHeld = 20;  // of record 2: up to its ticket number
  std::vector<uint8_t>& d = bytes("TICKETS.DAT");
  // The file is now 256 + 20 = 276 bytes. The ticket number at bytes 12 to 17 of record 2 survives
  // whole, which the last check relies on.
  d.resize(kTicketRecordSize + kHeld);
  std::vector<std::vector<uint8_t>> seen;
  // The bytes are copied inside the callback because a span does not own what it points to.
  ASSERT_TRUE(ReadEveryTicket(p, [&seen](std::span<const uint8_t> b) { seen.emplace_back(b.begin(), b.end()); }));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::vector<uint8_t>(d.begin(), d.begin() + kTicketRecordSize));
  ASSERT_EQ(seen[1].size(), kTicketRecordSize);
  EXPECT_TRUE(std::equal(d.begin() + kTicketRecordSize, d.end(), seen[1].begin()));
  EXPECT_TRUE(std::all_of(seen[1].begin() + kHeld, seen[1].end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(TicketFields(seen[1]).stored(TicketText::TicketNumber), EveryFieldSet().ticket_number);
}

struct CodeCase {
  std::string stored;
  std::string read;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// CodeCase.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.stored); }

class CustomerCodeTest : public TicketTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(CustomerCodeTest, TelephoneCodesLoseTheirBlanksNameCodesKeepThem) {
  storeRecord(1, {{2, GetParam().stored}});
  ASSERT_TRUE(ReadTicket(p, 1));
  EXPECT_EQ(t().customer_code, GetParam().read);
}

// The name code keeps its double blank and its trailing one. "55 SMITH  " starts with a number and
// loses its outer blanks, but keeps the one inside.
INSTANTIATE_TEST_SUITE_P(Codes, CustomerCodeTest,
                         ::testing::Values(CodeCase{"5551234   ", "5551234"}, CodeCase{"  5551234 ", "5551234"},
                                           CodeCase{"SMITH  JO ", "SMITH  JO "},
                                           CodeCase{"0000000ABC", "0000000ABC"},
                                           CodeCase{"55 SMITH  ", "55 SMITH"}),
                         test_names::NumberedPrinted());

struct PiecesCase {
  std::vector<int> pieces;
  int32_t total;
};
void PrintTo(const PiecesCase& c, std::ostream* os) {
  *os << "pieces";
  for (int n : c.pieces) *os << " " << n;
}

class PiecesTest : public TicketTest, public ::testing::WithParamInterface<PiecesCase> {};

TEST_P(PiecesTest, PiecesIsTheSumOfTheItemLines) {
  std::vector<std::pair<size_t, std::string>> fields;
  for (size_t i = 0; i < GetParam().pieces.size(); ++i) {
    const int n = GetParam().pieces[i];
    // Item line i starts at 96 + 16 * i and holds its pieces 12 bytes in, low byte first: 5000 is
    // 0x1388, stored as 88 13. The braces build a string of exactly two characters, so the zero
    // high byte of a small count is kept.
    fields.push_back({96 + 16 * i + 12, std::string{static_cast<char>(n & 0xff), static_cast<char>(n >> 8)}});
  }
  storeRecord(1, fields);
  ASSERT_TRUE(ReadTicket(p, 1));
  EXPECT_EQ(t().pieces, GetParam().total);
}

// With nothing stored, the zeroed lines add up to 0. In the third case the 100 stands in the tenth
// line, so a sum that stopped one line early would give 9, not 109.
INSTANTIATE_TEST_SUITE_P(Pieces, PiecesTest,
                         ::testing::Values(PiecesCase{{}, 0}, PiecesCase{{2, 3, 1}, 6},
                                           PiecesCase{{1, 1, 1, 1, 1, 1, 1, 1, 1, 100}, 109},
                                           // past 16 bits: ten lines of 5,000
                                           PiecesCase{std::vector<int>(10, 5000), 50000}),
                         test_names::Printed());

struct JustifyCase {
  std::string location;
  std::string ticket;
  std::string stored_location;
  std::string stored_ticket;
};
void PrintTo(const JustifyCase& c, std::ostream* os) {
  *os << "location " << ::testing::PrintToString(c.location) << " ticket " << ::testing::PrintToString(c.ticket);
}

class WriteJustifyTest : public TicketTest, public ::testing::WithParamInterface<JustifyCase> {};

TEST_P(WriteJustifyTest, LocationAndTicketAreJustifiedOnWriting) {
  p.records.TicketRecord.location = GetParam().location;
  p.records.TicketRecord.ticket_number = GetParam().ticket;
  ASSERT_TRUE(WriteTicket(p, 1).ok());
  const auto& d = bytes("TICKETS.DAT");
  EXPECT_EQ(std::string(d.begin() + 66, d.begin() + 72), GetParam().stored_location);
  EXPECT_EQ(std::string(d.begin() + 12, d.begin() + 18), GetParam().stored_ticket);
}

// A location that is a number goes to the right and other text to the left, and "0" is treated as
// text. The ticket number is trimmed and set to the right; one that is too long keeps its last six
// characters, so 1234567 becomes 234567.
INSTANTIATE_TEST_SUITE_P(Justify, WriteJustifyTest,
                         ::testing::Values(JustifyCase{"A12", "42", "A12   ", "    42"},
                                           JustifyCase{"12", " 42 ", "    12", "    42"},
                                           JustifyCase{"  0", "1234567", "0     ", "234567"},
                                           JustifyCase{"", "", "      ", "      "}),
                         test_names::Printed());

// A last record cut short reads what is on file; a record past the end is
// not read at all, and the reason names the file's count.
TEST_F(TicketTest, ShortRecordReadsTheBytesOnFileAndZeroBeyond) {
  storeRecord(1, {{0, std::string("\x01\x00", 2)}, {2, "5551234   "}, {66, "    12"}});
  // The location takes bytes 66 to 71, so its four blanks stay on file and the digits 12 are lost;
  // they read as two zero bytes, not as blanks.
  bytes("TICKETS.DAT").resize(70);  // cut inside the location
  ASSERT_TRUE(ReadTicket(p, 1));
  EXPECT_EQ(t().record_status, 1);
  EXPECT_EQ(t().customer_code, "5551234");
  EXPECT_EQ(t().location, std::string("    ", 4) + std::string(2, '\0'));
  EXPECT_TRUE(t().amount_1.isZero());
  EXPECT_EQ(t().pieces, 0);
  EXPECT_FALSE(ReadTicket(p, 2));
  // The failed read must not leave the values of record 1 behind.
  EXPECT_EQ(t(), frame::TicketRecordVars{});
  // The 70 bytes count as one record although it is incomplete. Record 400 lies past that count,
  // so the message gives the count; record 1 lies within it and gets the general message.
  EXPECT_EQ(app::UnreadRecordMessage(p, 2, 400, "Ticket"), "TICKETS.DAT Holds 1 Record; The Index Names Record 400");
  EXPECT_EQ(app::UnreadRecordMessage(p, 2, 1, "Ticket"), "Ticket Record 1 Cannot Be Read");
}

TEST_F(TicketTest, ReadingWithoutAnOpenFileFailsWithACleanRecord) {
  // Filled first, so that only a read that empties the record can satisfy the comparison below.
  p.records.TicketRecord = EveryFieldSet();
  storage::CloseRandomFile(p, 2);
  EXPECT_FALSE(ReadTicket(p, 1));
  EXPECT_EQ(t(), frame::TicketRecordVars{});
  EXPECT_FALSE(ReadTicket(p, 0));
}

TEST_F(TicketTest, WriteWaitsForTheRecordLockAndReleasesIt) {
  // Must match, letter for letter, the name WriteTicket locks for record 3; otherwise the write
  // would not wait and the check on waited would fail.
  const std::string name = "CTICKETS DAT0300";
  bool granted = false;
  ASSERT_TRUE(other_station.lockSet({name}, false, &granted).ok());
  ASSERT_TRUE(granted);
  bool waited = false;
  // Runs while the write waits. The file must still be empty, which shows that the lock is taken
  // before anything is written. Unlocking in here is what lets the write go on, as the test has no
  // second thread.
  server.onWait([&] {
    waited = true;
    EXPECT_TRUE(bytes("TICKETS.DAT").empty());
    ASSERT_TRUE(other_station.unlock(name).ok());
  });
  p.records.TicketRecord.ticket_number = "42";
  ASSERT_TRUE(WriteTicket(p, 3).ok());
  EXPECT_TRUE(waited);
  // Records 1 and 2 were not written but take up room before record 3: 3 x 256 = 768 bytes.
  EXPECT_EQ(bytes("TICKETS.DAT").size(), 3 * kTicketRecordSize);
  // The stations are numbered 1 and 2; 0 means that nobody holds the lock.
  EXPECT_EQ(server.holder(name), 0);
  EXPECT_TRUE(p.net.logged_records.empty());
}

struct KeysCase {
  int16_t mode;
  std::string expected;
};
void PrintTo(const KeysCase& c, std::ostream* os) { *os << "mode " << c.mode; }

class BuildTicketKeysTest : public TicketTest, public ::testing::WithParamInterface<KeysCase> {};

// The texts are passed as variables because BuildTicketKeys rewrites them in place, in upper case
// and at fixed width. It does so in mode 4 as well, which builds no key.
TEST_P(BuildTicketKeysTest, ComposesTheSelectedKeysAndNormalisesTheTexts) {
  std::string code = "smith";
  std::string ticket = "42";
  std::string name = "Smith, John Q";
  BuildTicketKeys(p, GetParam().mode, 1, code, ticket, name, 7);
  EXPECT_EQ(p.records.TicketKeys, GetParam().expected);
  EXPECT_EQ(code, "SMITH     ");
  EXPECT_EQ(ticket, "    42");
  EXPECT_EQ(name, "SMITH, JOH");
}

// Mode 0 joins the three keys with backslashes. After a leading 1, the first is the six-character
// ticket and the department, the second the ten-character code and the ticket (1 + 10 + 6 = 17),
// the third the ten-character name.
INSTANTIATE_TEST_SUITE_P(Modes, BuildTicketKeysTest,
                         ::testing::Values(KeysCase{0, "1    427\\1SMITH         42\\1SMITH, JOH"},
                                           KeysCase{1, "1    427"}, KeysCase{2, "1SMITH         42"},  // 17 characters
                                           KeysCase{3, "1SMITH, JOH"}, KeysCase{4, ""}),
                         test_names::Printed());

TEST_F(TicketTest, IndexKeysUseTheDepartmentAsSuffixAndLeaveTheRecord) {
  p.records.TicketRecord.customer_code = "5551234";
  p.records.TicketRecord.ticket_number = "901";
  p.records.TicketRecord.customer_name = "jones";
  p.records.TicketRecord.department = 3;
  // The keys hold padded, upper-case texts while the record must keep "jones" and "901" as
  // entered, so a copy is taken to compare with.
  const frame::TicketRecordVars before = t();
  EXPECT_EQ(TicketIndexKeys(p), "1   9013\\15551234      901\\1JONES     ");
  EXPECT_EQ(t(), before);
}

}  // namespace
}  // namespace shop::app
