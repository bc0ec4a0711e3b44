#pragma once
// Sequential text and text records, the suite's text file forms.
//
// Sequential text, as read here:
// - A field ends at a comma, at a line end (CR LF, LF or CR alone) or at the
//   end of the text. A Ctrl-Z (the DOS end-of-file mark) ends the text.
// - Blanks (space, tab, NUL) and line ends before a field are skipped: leading
//   blanks are not part of a field, a blank line holds no field, and a comma at
//   the end of a line does not make an empty field. Two commas in a row do.
// - A field that starts with a double quote runs to the next double quote and
//   may hold commas and blanks. Whatever follows the closing quote up to the
//   next comma or line end is dropped. A line end or the end of the text before
//   the closing quote ends the field there.
// - Any other field runs up to its comma or line end; trailing blanks stay.
//
// As written here: fields separated by commas, each entry ended by CR LF,
// texts in double quotes, numbers plain. A double quote inside a text is
// written as an apostrophe, and a CR, LF or Ctrl-Z as a blank, so that every
// reader of the suite gets the text back as one field.
//
// Text records: record n of a file of record length L is the L bytes at
// offset (n - 1) x L and holds its fields as sequential text from its first
// byte. Written records are the fields, CR LF, and blanks up to L.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/status.h"

namespace shop::platform {

// Reads the fields of sequential text one after another, from bytes in memory
// or from a file read in blocks. A damaged text never makes it fail: it gives
// what the rules above make of the bytes, then reports the end.
class SeqTextReader {
 public:
  // Over bytes in memory; name is used in messages.
  explicit SeqTextReader(std::string text, std::string name = "text");
  // Over a whole file from its first byte. The file must outlive the reader.
  explicit SeqTextReader(File& file);

  // The next field, or nullopt when no more fields exist (or a read error
  // ended the text: see status()).
  std::optional<std::string> next();
  // Like next(), but the end of the fields is an error Status:
  // "<name> has fewer fields than expected".
  Status take(std::string* field);

  // A read error of the file, once one has ended the text.
  const Status& status() const { return status_; }
  size_t fieldsRead() const { return fields_read_; }

 private:
  int peek();  // the next byte, or -1 at the end of the text
  void advance() { ++pos_; }
  bool refill();
  void skipLeading();
  void readQuoted(std::string* field);
  void readPlain(std::string* field);
  void skipToSeparator();

  std::string buffer_;
  size_t pos_ = 0;
  File* file_ = nullptr;
  uint64_t file_offset_ = 0;
  bool ended_ = false;
  std::string name_;
  Status status_;
  size_t fields_read_ = 0;
};

// Collects fields as sequential text.
class SeqTextWriter {
 public:
  // A text field in double quotes.
  void text(std::string_view value);
  // A number, written plain: its decimal text without blanks. Characters that
  // would end the field (comma, quote, line ends) are left out.
  void number(std::string_view decimal_text);
  void number(int64_t value);
  // Ends the entry with CR LF; the next field starts a new line.
  void endEntry();

  const std::string& bytes() const { return bytes_; }
  void clear();
  // Appends what was collected at the end of the file, then starts over.
  Status appendTo(File& file);

 private:
  void separate();
  std::string bytes_;
  bool at_entry_start_ = true;
};

// A file of fixed-length text records, numbered from 1.
class TextRecordFile {
 public:
  // The file must outlive this object.
  TextRecordFile(File& file, size_t record_length);

  // A reader over record n: its bytes as far as the file holds them (a record
  // cut short by the end of the file gives the fields of its first part; one
  // past the end gives none). Never reads beyond the record. Error when n is
  // below 1, the record length is 0, or the file cannot be read.
  Status read(int64_t n, std::optional<SeqTextReader>* out);
  // Writes record n whole: the fields collected in `fields` (one entry, not
  // ended), CR LF, blanks up to the record length. Error, and nothing written,
  // when they do not fit.
  Status write(int64_t n, const SeqTextWriter& fields);

  size_t recordLength() const { return length_; }

 private:
  Status checkRecordNumber(int64_t n) const;
  File& file_;
  size_t length_;
};

}  // namespace shop::platform
