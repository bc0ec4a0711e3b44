/*
 * Checks the reading and writing of comma-separated text with quoted fields, as a running stream
 * and in records of fixed length. Readers hand out one field after another, from a string or a
 * file, without telling where a line ended. Writers gather bytes in memory until these are
 * appended to a file or stored as a numbered record. Most expectations compare a drained list of
 * fields or the exact bytes written, and some written text is read back through the reader.
 */
#include "platform/seqtext.h"

#include <gtest/gtest.h>

#include <vector>

namespace shop::platform {
namespace {

using Fields = std::vector<std::string>;

// An empty field is still a value and does not end the loop. The end of the fields does not say
// why they ended, so a caller that must rule out a read error checks status() afterwards.
Fields Drain(SeqTextReader& reader) {
  Fields fields;
  while (auto f = reader.next()) fields.push_back(*f);
  return fields;
}

Fields ReadAll(const std::string& text) {
  SeqTextReader reader(text);
  return Drain(reader);
}

// Blanks and tabs before a field are skipped, but those after an unquoted one belong to it, so "
// 34 " gives "34 ". Whatever follows a closing quote is dropped up to the comma: "ab"cd,e gives ab
// and e. A line end closes even an open quote.
TEST(SeqTextReader, SplitsFieldsByTheReadingRules) {
  struct Case {
    std::string text;
    Fields fields;
  };
  // Two commas in a row hold an empty field, but a comma at the end of a line or of the text adds
  // none. Blank lines and zero bytes yield nothing, and \x1A ends the text. The literal is split
  // before "c" because a hex escape would take that letter as another digit. The length 7 keeps
  // the embedded zero bytes.
  const std::vector<Case> cases = {
      {"\"a\",\"b,c\"\r\n12, 34 ,x", {"a", "b,c", "12", "34 ", "x"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"   \"  x\"  ,\t y", {"  x", "y"}},
      {"\"ab\"cd,e", {"ab", "e"}},
      {"\"abc\r\ndef", {"abc", "def"}},
      {"\"abc", {"abc"}},
      {"a,,b", {"a", "", "b"}},
      {"a,\r\nb,", {"a", "b"}},
      {"\"\",x", {"", "x"}},
      {"\r\n\r\n a \r\n", {"a "}},
      {"a,b\x1A" "c", {"a", "b"}},
      {std::string("a\r\n\0\0 \0", 7), {"a"}},
      {"", {}},
      {" \r\n\t", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.text), c.fields) << c.text;
}

TEST(SeqTextReader, TakeReportsFewerFieldsThanExpected) {
  SeqTextReader reader("\"C\",248", "Kr1.Mas");
  std::string field;
  ASSERT_TRUE(reader.take(&field).ok());
  ASSERT_TRUE(reader.take(&field).ok());
  EXPECT_EQ(field, "248");
  // Unlike next(), take() makes a missing field an error, and the failed call does not count as a
  // field read.
  Status s = reader.take(&field);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.message(), "Kr1.Mas has fewer fields than expected");
  EXPECT_EQ(reader.fieldsRead(), 2u);
}

TEST(SeqTextReader, ReadsAFileAcrossBlocks) {
  std::string text;
  // About 35,000 bytes with entries of varying length, so block ends can fall inside a quoted
  // text, a number or a CR LF pair.
  for (int i = 0; i < 2000; ++i) text += "\"name " + std::to_string(i) + "\"," + std::to_string(i * 7) + "\r\n";
  MemoryFileSystem fs;
  fs.put("OPER.DAT", text);
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs.open("OPER.DAT", OpenMode::Read, &file).ok());
  SeqTextReader reader(*file);
  Fields fields = Drain(reader);
  EXPECT_EQ(fields, ReadAll(text));
  ASSERT_EQ(fields.size(), 4000u);
  // Entry i gives fields 2i and 2i + 1, so 3998 is the name in entry 1999.
  EXPECT_EQ(fields[3998], "name 1999");
  EXPECT_TRUE(reader.status().ok());
}

// A file whose reads fail after the first block.
class FailingFile : public File {
 public:
  Status read(uint64_t offset, void* buf, size_t n, size_t* got) override {
    // The first block is all x, without a comma or line end, so the field cannot be finished
    // without a second read, which fails.
    if (offset > 0) return Status::Error("cannot read BAD.DAT: I/O error", 5);
    std::fill_n(static_cast<char*>(buf), n, 'x');
    *got = n;
    return Status::Ok();
  }
  Status write(uint64_t, const void*, size_t) override { return Status::Ok(); }
  Status size(uint64_t* out) override { return *out = 0, Status::Ok(); }
  Status truncate(uint64_t) override { return Status::Ok(); }
  Status sync() override { return Status::Ok(); }
  const std::string& name() const override { return name_; }

 private:
  std::string name_ = "BAD.DAT";
};

TEST(SeqTextReader, AReadErrorEndsTheFieldsAndIsReported) {
  FailingFile file;
  SeqTextReader reader(file);
  std::string field;
  // The x bytes already read must not be passed off as a complete field.
  Status s = reader.take(&field);
  EXPECT_EQ(s.message(), "cannot read BAD.DAT: I/O error");
  EXPECT_FALSE(reader.status().ok());
}

TEST(SeqTextWriter, WritesQuotedTextsPlainNumbersAndCrLfEntries) {
  SeqTextWriter w;
  w.text("CUSTOMER.DAT");
  w.number(int64_t{248});
  // A number given as text loses the blanks around it.
  w.number(" -12.5 ");
  w.endEntry();
  // Inner double quotes become single ones, and CR and LF become a blank each, so a text cannot
  // end its own field or entry. Such a text does not read back exactly as it was given.
  w.text("say \"hi\", bye\r\n");
  w.text("");
  w.endEntry();
  EXPECT_EQ(w.bytes(), "\"CUSTOMER.DAT\",248,-12.5\r\n\"say 'hi', bye  \",\"\"\r\n");
  EXPECT_EQ(ReadAll(w.bytes()), (Fields{"CUSTOMER.DAT", "248", "-12.5", "say 'hi', bye  ", ""}));
}

TEST(SeqTextWriter, AppendsToAFileAndStartsOver) {
  MemoryFileSystem fs;
  fs.put("KR1.MAS", "\"x\"\r\n");
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs.open("KR1.MAS", OpenMode::ReadWrite, &file).ok());
  SeqTextWriter w;
  w.number(int64_t{1});
  w.number(int64_t{2});
  ASSERT_TRUE(w.appendTo(*file).ok());
  EXPECT_TRUE(w.bytes().empty());
  // No comma comes before the 3, because the append emptied the writer and this number is the
  // first in it again. No entry was ended either, so the file runs on as 1,23.
  w.number(int64_t{3});
  ASSERT_TRUE(w.appendTo(*file).ok());
  const auto& bytes = fs.bytes("KR1.MAS");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "\"x\"\r\n1,23");
}

struct TextRecordTest : ::testing::Test {
  MemoryFileSystem fs;
  std::unique_ptr<File> file;
  TextRecordTest() { EXPECT_TRUE(fs.open("KR2.MAS", OpenMode::ReadWriteCreate, &file).ok()); }

  // A failed read is recorded and gives an empty list, the same result as a record without fields.
  Fields record(TextRecordFile& records, int64_t n) {
    std::optional<SeqTextReader> reader;
    EXPECT_TRUE(records.read(n, &reader).ok()) << n;
    return reader ? Drain(*reader) : Fields{};
  }
  std::string content() {
    const auto& b = fs.bytes("KR2.MAS");
    return std::string(b.begin(), b.end());
  }
};

TEST_F(TextRecordTest, WrittenRecordsReadBackAndArePaddedWithBlanks) {
  TextRecordFile records(*file, 16);
  SeqTextWriter w;
  w.text("AB");
  w.number(int64_t{12});
  ASSERT_TRUE(records.write(1, w).ok());
  w.clear();
  w.number(int64_t{1});
  w.number(int64_t{21});
  // Records count from 1, so record 3 of length 16 starts at byte 32 and the file grows to 48.
  ASSERT_TRUE(records.write(3, w).ok());
  // The text takes 9 bytes with a CR LF that the record write adds itself, and 7 blanks fill it up
  // to 16.
  EXPECT_EQ(content().substr(0, 16), "\"AB\",12\r\n       ");
  EXPECT_EQ(content().size(), 48u);
  EXPECT_EQ(record(records, 1), (Fields{"AB", "12"}));
  EXPECT_EQ(record(records, 2), Fields{});  // the gap, zero bytes
  EXPECT_EQ(record(records, 3), (Fields{"1", "21"}));
  EXPECT_EQ(record(records, 4), Fields{});  // past the end
}

TEST_F(TextRecordTest, ARecordNeverReadsBeyondItsLengthOrTheFile) {
  // Record 1 is the first 10 bytes and stops after the C, whose open quote ends with the record.
  // Record 2 has only 8 bytes: its first two quotes make an empty field, D and its quote are
  // dropped up to the comma, and E follows.
  fs.put("KR2.MAS", "\"A\",\"B\",\"C\"\"D\",\"E\"");
  ASSERT_TRUE(fs.open("KR2.MAS", OpenMode::ReadWrite, &file).ok());
  TextRecordFile records(*file, 10);
  EXPECT_EQ(record(records, 1), (Fields{"A", "B", "C"}));  // the quote runs on into record 2
  EXPECT_EQ(record(records, 2), (Fields{"", "E"}));        // short: what the file holds
}

TEST_F(TextRecordTest, BadRecordNumbersLengthsAndOverlongRecordsAreErrors) {
  TextRecordFile records(*file, 8);
  SeqTextWriter w;
  w.text("TOO LONG");
  // Eight letters, two quotes and CR LF make 12 bytes. The record is refused before anything is
  // written, so the file stays empty.
  Status s = records.write(1, w);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.message(), "KR2.MAS record 1: 12 bytes do not fit a record of 8");
  EXPECT_EQ(content(), "");
  std::optional<SeqTextReader> reader;
  EXPECT_FALSE(records.read(0, &reader).ok());
  // The byte offset of this record, (n - 1) * 8, would not fit in 64 bits.
  EXPECT_FALSE(records.read(INT64_MAX, &reader).ok());
  TextRecordFile no_length(*file, 0);
  EXPECT_FALSE(no_length.read(1, &reader).ok());
  EXPECT_FALSE(reader.has_value());
}

}  // namespace
}  // namespace shop::platform
