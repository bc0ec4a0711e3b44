/*
 * Splits comma-separated text into fields, builds such text, and lays it out in fixed-length
 * records. The reader takes every byte through peek(), which calls for another block when the
 * buffer is used up, and next() decides from one byte of lookahead how a field is read. The writer
 * gathers fields in memory until they are appended to a file or written as a record.
 * TextRecordFile turns a record number into an offset and hands a record back as a reader over its
 * own bytes.
 */
#include "platform/seqtext.h"

#include <cerrno>
#include <cstdint>

namespace shop::platform {

namespace {

constexpr size_t kBlockSize = 4096;
constexpr int kEndOfFileMark = 26;  // Ctrl-Z

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == 0; }
bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }
// The -1 of peek() counts as an end too, so loops built on this also stop at the end of the text.
bool EndsField(int c) { return c < 0 || c == ',' || IsLineEnd(c); }

// A byte a written text field cannot carry as it is.
char WrittenTextChar(char c) {
  if (c == '"') return '\'';
  if (IsLineEnd(c) || c == kEndOfFileMark) return ' ';
  return c;
}

bool BreaksNumber(char c) { return c == ' ' || c == ',' || c == '"' || IsLineEnd(c) || c == kEndOfFileMark; }

}  // namespace

SeqTextReader::SeqTextReader(std::string text, std::string name)
    : buffer_(std::move(text)), name_(std::move(name)) {}

SeqTextReader::SeqTextReader(File& file) : file_(&file), name_(file.name()) {}

bool SeqTextReader::refill() {
  if (!file_ || !status_.ok()) return false;
  std::string block(kBlockSize, '\0');
  size_t got = 0;
  status_ = file_->read(file_offset_, block.data(), block.size(), &got);
  if (!status_.ok() || got == 0) return false;
  file_offset_ += got;
  // peek() calls this only when pos_ has reached the end of the buffer, so nothing unread is
  // dropped and the buffer stays about one block long.
  buffer_.erase(0, pos_);
  pos_ = 0;
  buffer_.append(block, 0, got);
  return true;
}

int SeqTextReader::peek() {
  if (ended_) return -1;
  if (pos_ >= buffer_.size() && !refill()) {
    ended_ = true;
    return -1;
  }
  // Bytes from 0x80 up must come out as 128 to 255; a negative char could be taken for the -1 that
  // means the end.
  unsigned char c = static_cast<unsigned char>(buffer_[pos_]);
  if (c == kEndOfFileMark) {
    ended_ = true;
    return -1;
  }
  return c;
}

void SeqTextReader::skipLeading() {
  for (int c = peek(); IsBlank(c) || IsLineEnd(c); c = peek()) advance();
}

void SeqTextReader::readQuoted(std::string* field) {
  advance();  // the opening quote
  // A line end is left unread here; the skipLeading() of the next field passes it.
  for (int c = peek(); c >= 0 && c != '"' && !IsLineEnd(c); c = peek()) {
    field->push_back(static_cast<char>(c));
    advance();
  }
  if (peek() == '"') {
    advance();
    skipToSeparator();
  }
}

void SeqTextReader::readPlain(std::string* field) {
  for (int c = peek(); !EndsField(c); c = peek()) {
    field->push_back(static_cast<char>(c));
    advance();
  }
}

void SeqTextReader::skipToSeparator() {
  while (!EndsField(peek())) advance();
}

std::optional<std::string> SeqTextReader::next() {
  skipLeading();
  int c = peek();
  if (c < 0) return std::nullopt;
  std::string field;
  if (c == '"')
    readQuoted(&field);
  else
    readPlain(&field);
  // One comma at most is taken, so "a,,b" gives "a", an empty field and "b".
  if (peek() == ',') advance();
  if (!status_.ok()) return std::nullopt;  // a field cut by a read error is no field
  ++fields_read_;
  return field;
}

Status SeqTextReader::take(std::string* field) {
  auto value = next();
  if (value) {
    *field = std::move(*value);
    return Status::Ok();
  }
  if (!status_.ok()) return status_;
  return Status::Error(name_ + " has fewer fields than expected");
}

void SeqTextWriter::separate() {
  if (!at_entry_start_) bytes_ += ',';
  at_entry_start_ = false;
}

void SeqTextWriter::text(std::string_view value) {
  separate();
  bytes_ += '"';
  for (char c : value) bytes_ += WrittenTextChar(c);
  bytes_ += '"';
}

void SeqTextWriter::number(std::string_view decimal_text) {
  separate();
  // Dropped characters do not split the number: "1,234" is written as 1234.
  for (char c : decimal_text)
    if (!BreaksNumber(c)) bytes_ += c;
}

void SeqTextWriter::number(int64_t value) { number(std::to_string(value)); }

void SeqTextWriter::endEntry() {
  bytes_ += "\r\n";
  at_entry_start_ = true;
}

void SeqTextWriter::clear() {
  bytes_.clear();
  at_entry_start_ = true;
}

Status SeqTextWriter::appendTo(File& file) {
  Status s = file.append(bytes_.data(), bytes_.size());
  if (s.ok()) clear();
  return s;
}

TextRecordFile::TextRecordFile(File& file, size_t record_length) : file_(file), length_(record_length) {}

Status TextRecordFile::checkRecordNumber(int64_t n) const {
  if (length_ == 0) return Status::Error(file_.name() + ": record length 0", EINVAL);
  // The division keeps n * length_ within int64_t, so the offsets in read() and write() cannot
  // overflow.
  if (n < 1 || static_cast<uint64_t>(n) > static_cast<uint64_t>(INT64_MAX) / length_)
    return Status::Error(file_.name() + ": no record " + std::to_string(n), EINVAL);
  return Status::Ok();
}

Status TextRecordFile::read(int64_t n, std::optional<SeqTextReader>* out) {
  Status s = checkRecordNumber(n);
  if (!s.ok()) return s;
  std::string bytes(length_, '\0');
  size_t got = 0;
  s = file_.read(static_cast<uint64_t>(n - 1) * length_, bytes.data(), bytes.size(), &got);
  if (!s.ok()) return s;
  // Without this cut, the NUL filler of a short record would end up in its last unquoted field.
  bytes.resize(got);
  out->emplace(std::move(bytes), file_.name() + " record " + std::to_string(n));
  return Status::Ok();
}

Status TextRecordFile::write(int64_t n, const SeqTextWriter& fields) {
  Status s = checkRecordNumber(n);
  if (!s.ok()) return s;
  // CR LF counts towards the length: a record of 10 bytes has room for 8 bytes of fields.
  std::string record = fields.bytes() + "\r\n";
  if (record.size() > length_)
    return Status::Error(file_.name() + " record " + std::to_string(n) + ": " + std::to_string(record.size()) +
                             " bytes do not fit a record of " + std::to_string(length_),
                         EOVERFLOW);
  record.resize(length_, ' ');
  return file_.write(static_cast<uint64_t>(n - 1) * length_, record.data(), record.size());
}

}  // namespace shop::platform
