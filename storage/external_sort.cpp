/*
 * Sorts a file of fixed-length records by the keys in a command text and writes the record
 * numbers, not the records, in sorted order. ParseSortCommand turns the text into a SortCommand,
 * or into a status that names the bad field. Sorter then reads the input, filters it by the
 * conditions and turns each kept record into an entry whose bytes compare in key order. If the
 * entries fit the memory budget they are sorted and written straight out; otherwise sorted runs
 * are spilled to a work file and merged, with two work files taking turns when there are too many
 * runs for one merge. Work files are removed at the end of a run, and the output too when it
 * fails.
 */
#include "storage/external_sort.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <queue>

#include "platform/files.h"

namespace shop::storage {
namespace {

// --- the command text -------------------------------------------------------

// The command's fields by number: a malformed field's number is the status.
constexpr int16_t kFunction = 1;
constexpr int16_t kWorkTag = 2;
constexpr int16_t kTempDrive = 3;
constexpr int16_t kMemoryLimit = 4;
constexpr int16_t kInput = 5;
constexpr int16_t kOutput = 6;
constexpr int16_t kSkip = 7;
constexpr int16_t kRecordLength = 8;
constexpr int16_t kAskWorkDisk = 9;
constexpr int16_t kAskOutputDisk = 10;
constexpr int16_t kWorkDrive = 11;
constexpr int16_t kKeys = 12;
constexpr int16_t kConditionMode = 13;
constexpr int16_t kConditions = 14;

constexpr char kDefaultSeparator = '\\';
constexpr int kMaxKeyPosition = 8192;
constexpr int kMaxKeyLength = 255;
constexpr int kMaxSkip = 255;
constexpr int kMaxRecordLength = 32767;
constexpr size_t kMaxNumberDigits = 9;
constexpr size_t kMaxBaseName = 8;
constexpr size_t kMaxExtension = 3;

// The fields of a command text, taken one by one.
class Fields {
 public:
  // A first character below "0" replaces the default separator, so ",7,A" splits at commas. A
  // separator at the very end yields one more, empty field, which ParseInto reports as text after
  // the end. The fields are views, so the command text must outlive this object.
  explicit Fields(std::string_view text) {
    char separator = kDefaultSeparator;
    if (!text.empty() && text[0] < '0') {
      separator = text[0];
      text.remove_prefix(1);
    }
    for (size_t start = 0;;) {
      const size_t end = text.find(separator, start);
      fields_.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  bool take(std::string_view& field) {
    if (next_ >= fields_.size()) return false;
    field = fields_[next_++];
    return true;
  }
  bool allTaken() const { return next_ == fields_.size(); }

 private:
  std::vector<std::string_view> fields_;
  size_t next_ = 0;
};

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

bool ParseNumber(std::string_view text, long max, long& out) {
  // Nine digits stay below the limit of a 32-bit long, so the sum cannot overflow. On failure out
  // keeps its value.
  if (text.empty() || text.size() > kMaxNumberDigits) return false;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > max) return false;
  out = value;
  return true;
}

bool ParseInt(std::string_view text, long min, long max, int& out) {
  long value = 0;
  if (!ParseNumber(text, max, value) || value < min) return false;
  out = static_cast<int>(value);
  return true;
}

bool ParseSigned(std::string_view text, int16_t& out) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  long value = 0;
  // The limit depends on the sign because an int16_t reaches one further down: -32768 is accepted,
  // 32768 is not.
  if (!ParseNumber(text, negative ? 32768 : 32767, value)) return false;
  out = static_cast<int16_t>(negative ? -value : value);
  return true;
}

// "0" for the current drive, or a drive letter (upper-cased).
bool ParseDrive(std::string_view text, char& out) {
  if (text.size() != 1 || (text[0] != '0' && !IsLetter(text[0]))) return false;
  out = Upper(text[0]);
  return true;
}

bool ParseYesNo(std::string_view text, bool& out) {
  if (text.size() != 1 || (Upper(text[0]) != 'Y' && Upper(text[0]) != 'N')) return false;
  out = Upper(text[0]) == 'Y';
  return true;
}

// [drive:]name[.ext] with a name of 1 to 8 and an extension of up to 3
// characters that a DOS name can hold.
bool ParseFileName(std::string_view text, std::string& out) {
  std::string_view rest = text;
  if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
  const size_t dot = rest.find('.');
  // Without a dot find gives npos, and min then makes the whole rest the base name. "C:SORT.DAT"
  // has a base of 4 and an extension of 3.
  const size_t base = std::min(dot, rest.size());
  const size_t extension = dot == std::string_view::npos ? 0 : rest.size() - dot - 1;
  if (base > kMaxBaseName || extension > kMaxExtension) return false;
  if (!platform::ParseDosName(std::string(text), 'C')) return false;
  out = std::string(text);
  return true;
}

// Key and condition types: "A" and "I" are done; "H", "S" and "D" are known
// but not done.
int16_t ParseType(std::string_view text, char& out, int16_t field) {
  if (text.size() != 1) return field;
  const char type = Upper(text[0]);
  // Known but unsupported types are told apart from malformed ones: they give kSortUnsupported,
  // anything else the field number passed in by the caller.
  if (type == 'H' || type == 'S' || type == 'D') return kSortUnsupported;
  if (type != 'A' && type != 'I') return field;
  out = type;
  return kSortDone;
}

// Position, length and type of a key or condition, lying inside the record.
bool FitsRecord(int position, int length, char type, int record_length) {
  if (type == 'I' && length != 2) return false;
  // Positions count from 1, so a field at 5 of length 2 ends at 5 + 2 - 1 = 6 and just fits a
  // record of 6 bytes.
  return position + length - 1 <= record_length;
}

int16_t ParseKeys(Fields& f, int record_length, std::vector<SortKey>& keys) {
  std::string_view v;
  for (;;) {
    SortKey key;
    if (!f.take(v)) return kKeys;
    // A lone "0" ends the list and cannot be mistaken for a position, which starts at 1. It is
    // tested before the size, so a list with exactly kMaxSortKeys keys can still be closed. An
    // empty list is valid and leaves the records in input order.
    if (v == "0") return kSortDone;
    if (keys.size() == kMaxSortKeys || !ParseInt(v, 1, kMaxKeyPosition, key.position)) return kKeys;
    if (!f.take(v) || !ParseInt(v, 1, kMaxKeyLength, key.length)) return kKeys;
    if (!f.take(v) || v.size() != 1 || (Upper(v[0]) != 'A' && Upper(v[0]) != 'D')) return kKeys;
    key.descending = Upper(v[0]) == 'D';
    if (!f.take(v)) return kKeys;
    if (const int16_t typed = ParseType(v, key.type, kKeys); typed != kSortDone) return typed;
    if (!FitsRecord(key.position, key.length, key.type, record_length)) return kKeys;
    keys.push_back(key);
  }
}

int16_t ParseConditionValue(std::string_view text, SortCondition& c) {
  if (c.type == 'I') return ParseSigned(text, c.number) ? kSortDone : kConditions;
  if (text.size() > static_cast<size_t>(c.length)) return kConditions;
  c.text = std::string(text);
  // Padding to the full length lets Passes compare exactly as many bytes as the field has: "AB"
  // for a length of 4 matches only a field holding AB and two blanks.
  c.text.resize(static_cast<size_t>(c.length), ' ');
  return kSortDone;
}

// Each condition is six fields: R or D, position, length, type, L, E or G, and the value. The type
// and length must be known before the value, because ParseConditionValue reads it by them.
int16_t ParseConditions(Fields& f, int record_length, std::vector<SortCondition>& conditions) {
  std::string_view v;
  for (;;) {
    SortCondition c;
    if (!f.take(v)) return kConditions;
    if (v == "0") return kSortDone;
    if (conditions.size() == kMaxSortConditions || v.size() != 1) return kConditions;
    if (Upper(v[0]) != 'R' && Upper(v[0]) != 'D') return kConditions;
    c.drop = Upper(v[0]) == 'D';
    if (!f.take(v) || !ParseInt(v, 1, kMaxKeyPosition, c.position)) return kConditions;
    if (!f.take(v) || !ParseInt(v, 1, kMaxKeyLength, c.length)) return kConditions;
    if (!f.take(v)) return kConditions;
    if (const int16_t typed = ParseType(v, c.type, kConditions); typed != kSortDone) return typed;
    if (!FitsRecord(c.position, c.length, c.type, record_length)) return kConditions;
    if (!f.take(v) || v.size() != 1 || std::string_view("LEG").find(Upper(v[0])) == std::string_view::npos)
      return kConditions;
    c.comparison = Upper(v[0]);
    if (!f.take(v)) return kConditions;
    if (const int16_t valued = ParseConditionValue(v, c); valued != kSortDone) return valued;
    conditions.push_back(c);
  }
}

// Fields 1 to 11.
int16_t ParseFiles(Fields& f, SortCommand& c) {
  std::string_view v;
  long number = 0;
  if (!f.take(v) || v.size() != 1) return kFunction;
  if (v != "7") return kSortUnsupported;
  if (!f.take(v) || v.size() != 1 || !std::isalnum(static_cast<unsigned char>(v[0]))) return kWorkTag;
  c.work_tag = Upper(v[0]);
  if (!f.take(v) || !ParseDrive(v, c.temp_drive)) return kTempDrive;
  if (!f.take(v) || !ParseNumber(v, 999'999'999, number)) return kMemoryLimit;
  c.memory_limit_k = static_cast<uint32_t>(number);
  if (!f.take(v) || !ParseFileName(v, c.input)) return kInput;
  if (!f.take(v) || !ParseFileName(v, c.output)) return kOutput;
  if (!f.take(v) || !ParseInt(v, 0, kMaxSkip, c.skip)) return kSkip;
  // The record length has to be read before the keys and conditions, since both are checked
  // against it.
  if (!f.take(v) || !ParseInt(v, 1, kMaxRecordLength, c.record_length)) return kRecordLength;
  if (!f.take(v) || !ParseYesNo(v, c.ask_work_disk)) return kAskWorkDisk;
  if (!f.take(v) || !ParseYesNo(v, c.ask_output_disk)) return kAskOutputDisk;
  if (!f.take(v) || !ParseDrive(v, c.work_drive)) return kWorkDrive;
  return kSortDone;
}

int16_t ParseInto(std::string_view text, SortCommand& c) {
  Fields f(text);
  std::string_view v;
  if (const int16_t files = ParseFiles(f, c); files != kSortDone) return files;
  if (const int16_t keys = ParseKeys(f, c.record_length, c.keys); keys != kSortDone) return keys;
  if (!f.take(v) || !ParseYesNo(v, c.condition_mode)) return kConditionMode;
  if (const int16_t tests = ParseConditions(f, c.record_length, c.conditions); tests != kSortDone) return tests;
  if (!f.allTaken()) return kSortTextAfterEnd;
  // Sorter::keeps does not look at condition_mode and asks each condition to pass, so the mode is
  // accepted only where there is at most one condition to combine.
  if (c.condition_mode && c.conditions.size() > 1) return kSortUnsupported;
  return kSortDone;
}

// --- sorting ----------------------------------------------------------------

constexpr size_t kRecordNumberBytes = 4;
constexpr uint64_t kDefaultBudget = 64ull << 20;  // memory limit 0
constexpr size_t kInputChunk = 256 << 10;
constexpr size_t kWriteChunk = 64 << 10;
constexpr size_t kMaxFanIn = 256;

// A kept record as it is sorted: its keys brought to a form in which bytes
// compare as the keys do, then its record number, big-endian.
class EntryFormat {
 public:
  // The size is the sum of the key lengths plus 4: a 10-byte text key and a 2-byte integer key
  // make entries of 16 bytes.
  explicit EntryFormat(const SortCommand& c) : keys_(c.keys) {
    for (const SortKey& k : keys_) size_ += static_cast<size_t>(k.length);
    size_ += kRecordNumberBytes;
  }
  size_t size() const { return size_; }

  void encode(const uint8_t* record, uint64_t number, uint8_t* out) const {
    for (const SortKey& k : keys_) {
      const uint8_t* field = record + k.position - 1;
      const size_t n = static_cast<size_t>(k.length);
      if (k.type == 'I') {
        // The low byte comes first in the record, so the bytes are swapped to compare from the
        // high end. With the sign flipped, -1 (FF FF) becomes 7F FF and sorts before 1 (01 00),
        // which becomes 80 01.
        out[0] = static_cast<uint8_t>(field[1] ^ 0x80);  // sign flipped: negatives first
        out[1] = field[0];
      } else {
        std::memcpy(out, field, n);
      }
      if (k.descending) {
        // Inverting the bytes reverses their order, so one ascending comparison serves both
        // directions. The record number below is not inverted, so records with equal keys stay in
        // input order even under a descending key.
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(~out[i]);
      }
      out += n;
    }
    for (size_t i = 0; i < kRecordNumberBytes; ++i) {
      out[i] = static_cast<uint8_t>(number >> (8 * (kRecordNumberBytes - 1 - i)));
    }
  }

  static uint64_t recordNumber(const uint8_t* entry_end) {
    const uint8_t* number = entry_end - kRecordNumberBytes;
    uint64_t n = 0;
    for (size_t i = 0; i < kRecordNumberBytes; ++i) n = (n << 8) | number[i];
    return n;
  }

 private:
  std::vector<SortKey> keys_;
  size_t size_ = 0;
};

int16_t Int16At(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

bool Passes(const SortCondition& c, const uint8_t* record) {
  const uint8_t* field = record + c.position - 1;
  int order = 0;
  if (c.type == 'I') {
    const int16_t value = Int16At(field);
    order = value < c.number ? -1 : value > c.number ? 1 : 0;
  } else {
    // The bytes compare as unsigned values over the padded length, with no folding of case.
    order = std::memcmp(field, c.text.data(), c.text.size());
  }
  const bool holds = c.comparison == 'L' ? order < 0 : c.comparison == 'G' ? order > 0 : order == 0;
  // A condition that keeps passes when the comparison holds, one that drops passes when it does
  // not: D with E and the value "X" rejects the records whose field is X.
  return holds != c.drop;
}

// Bytes appended to a file through a buffer; the first failure sticks.
class BufferedWriter {
 public:
  explicit BufferedWriter(platform::File& file) : file_(file) { buffer_.reserve(kWriteChunk); }
  void put(const uint8_t* bytes, size_t n) {
    buffer_.insert(buffer_.end(), bytes, bytes + n);
    if (buffer_.size() >= kWriteChunk) flush();
  }
  // After a failed write later bytes are thrown away and the result stays false, so callers may
  // ignore single puts but must test the last flush. That call is also what writes the remainder
  // still in the buffer.
  bool flush() {
    if (ok_ && !buffer_.empty()) {
      ok_ = file_.write(offset_, buffer_.data(), buffer_.size()).ok();
      offset_ += buffer_.size();
    }
    buffer_.clear();
    return ok_;
  }
  // Counts the bytes still in the buffer as well, so the start of a run can be noted before
  // anything before it has reached the file.
  uint64_t offset() const { return offset_ + buffer_.size(); }

 private:
  platform::File& file_;
  std::vector<uint8_t> buffer_;
  uint64_t offset_ = 0;
  bool ok_ = true;
};

// Where merged entries go: a run of a work file, or the output's record numbers.
class EntrySink {
 public:
  EntrySink(platform::File& file, size_t entry_size, bool numbers_only)
      : out_(file), entry_size_(entry_size), numbers_only_(numbers_only) {}
  void put(const uint8_t* entry) {
    if (!numbers_only_) {
      out_.put(entry, entry_size_);
      return;
    }
    const uint64_t n = EntryFormat::recordNumber(entry + entry_size_);
    // The output takes the low 16 bits of the record number, low byte first: record 300 is written
    // as 2C 01. Only this branch counts written_, so it stays 0 for runs.
    const uint8_t bytes[2] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
    out_.put(bytes, 2);
    ++written_;
  }
  bool finish() { return out_.flush(); }
  uint64_t offset() const { return out_.offset(); }
  uint64_t written() const { return written_; }

 private:
  BufferedWriter out_;
  size_t entry_size_;
  bool numbers_only_;
  uint64_t written_ = 0;
};

// A sorted run inside a work file.
struct Run {
  uint64_t offset = 0;
  uint64_t entries = 0;
};

// Reads one run back through a buffer of its own.
class RunReader {
 public:
  // The buffer holds a whole number of entries, at least one, and no more than the run has.
  // Nothing is read yet: refill() must be called once before current() gives an entry.
  RunReader(platform::File& file, const Run& run, size_t entry_size, size_t buffer_entries)
      : file_(file), next_(run.offset), left_(run.entries), entry_size_(entry_size),
        buffer_(entry_size * std::max<size_t>(1, std::min<uint64_t>(buffer_entries, run.entries))) {}
  // The current entry, or null at the end of the run (or on a read error).
  const uint8_t* current() const { return at_ < filled_ ? buffer_.data() + at_ : nullptr; }
  bool advance() {
    at_ += entry_size_;
    if (at_ < filled_) return true;
    return refill();
  }
  bool refill() {
    at_ = filled_ = 0;
    // The end of the run is not an error: the result is true and current() becomes null. False is
    // kept for a failed read, so callers have to look at both.
    if (left_ == 0) return true;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left_, buffer_.size() / entry_size_));
    size_t got = 0;
    // The run's length is known, so fewer bytes than asked for means a damaged work file and not a
    // normal end.
    if (!file_.read(next_, buffer_.data(), n * entry_size_, &got).ok() || got != n * entry_size_) {
      left_ = 0;
      return false;
    }
    next_ += got;
    left_ -= n;
    filled_ = got;
    return true;
  }

 private:
  platform::File& file_;
  uint64_t next_;
  uint64_t left_;
  size_t entry_size_;
  std::vector<uint8_t> buffer_;
  size_t at_ = 0;
  size_t filled_ = 0;
};

class Sorter {
 public:
  // The members are set in the order they are declared, which matters here: the capacity is worked
  // out from format_ and budget_. With 64 MB, 12-byte entries and 16-byte slots it is 67,108,864 /
  // 28 = 2,396,745 entries.
  Sorter(platform::FileSystem& files, const SortCommand& c)
      : files_(files), c_(c), format_(c), budget_(Budget(c)),
        run_capacity_(std::max<uint64_t>(2, budget_ / (format_.size() + sizeof(Slot)))) {}

  int16_t run() {
    int16_t status = gather();
    if (status == kSortDone) status = writeOutput();
    removeWorkFiles();
    // Removal is asked for after any failure, even when gather() stopped before the output was
    // opened, so no partial result is left under that name.
    if (status != kSortDone) static_cast<void>(files_.remove(c_.output));
    return status;
  }
  uint64_t written() const { return written_; }

 private:
  // An entry of the memory buffer: its first 8 bytes as a number, for speed.
  struct Slot {
    uint64_t head;
    uint32_t at;  // entry index in the buffer
  };

  static uint64_t Budget(const SortCommand& c) {
    // The limit is given in units of 1,024 bytes and can only lower the budget: 1,000 gives
    // 1,024,000 bytes, while 0 or a very large value gives 64 MB.
    return c.memory_limit_k == 0 ? kDefaultBudget : std::min<uint64_t>(uint64_t{c.memory_limit_k} << 10, kDefaultBudget);
  }

  std::string workName(const char* stem) const {
    // With work tag 3 and drive "0" the first work file is U3WRKF00.$$$, a full 8-character base
    // name, which leaves room for a tag of just one character.
    const std::string drive = c_.work_drive == '0' ? "" : std::string(1, c_.work_drive) + ":";
    return drive + "U" + c_.work_tag + stem + ".$$$";
  }

  // Reads the input, keeps what passes, and spills full buffers as runs.
  int16_t gather() {
    std::unique_ptr<platform::File> in;
    if (!files_.open(c_.input, platform::OpenMode::Read, &in).ok()) return kSortInputMissing;
    const size_t length = static_cast<size_t>(c_.record_length);
    // The chunk is rounded down to whole records, so that a record never straddles two reads: at
    // 100 bytes a record, 262,144 becomes 262,100.
    std::vector<uint8_t> chunk(std::max(length, kInputChunk / length * length));
    std::vector<uint8_t> record(length);
    uint64_t offset = 0, number = 0;
    for (;;) {
      size_t got = 0;
      if (!in->read(offset, chunk.data(), chunk.size(), &got).ok()) return kSortInputUnreadable;
      if (got == 0) break;
      offset += got;
      for (size_t at = 0; at < got; at += length) {
        const uint8_t* bytes = chunk.data() + at;
        if (at + length > got) {  // cut short at the end of the file
          // The missing tail is filled with zeros, so keys and conditions can read any position up
          // to the record length without meeting bytes of an earlier record.
          std::fill(record.begin(), record.end(), 0);
          std::memcpy(record.data(), bytes, got - at);
          bytes = record.data();
        }
        // The number goes up for skipped and rejected records too, so the output holds positions
        // in the input counted from 1. With a skip of 2, the first record that can be kept is
        // number 3.
        if (++number <= static_cast<uint64_t>(c_.skip) || !keeps(bytes)) continue;
        if (const int16_t added = add(bytes, number); added != kSortDone) return added;
      }
      if (got < chunk.size()) break;
    }
    return kSortDone;
  }

  bool keeps(const uint8_t* record) const {
    return std::all_of(c_.conditions.begin(), c_.conditions.end(),
                       [record](const SortCondition& c) { return Passes(c, record); });
  }

  int16_t add(const uint8_t* record, uint64_t number) {
    // The buffer is spilled only when another entry needs the room, so an input that fits exactly
    // still needs no work file.
    if (slots_.size() == run_capacity_) {
      if (const int16_t spilled = spillRun(); spilled != kSortDone) return spilled;
    }
    const size_t size = format_.size();
    const size_t at = entries_.size();
    entries_.resize(at + size);
    format_.encode(record, number, entries_.data() + at);
    // A slot holds an index and not a pointer, because entries_ may move in memory as it grows.
    // The index is right only while both vectors grow and are cleared together.
    slots_.push_back({Head(entries_.data() + at, size), static_cast<uint32_t>(slots_.size())});
    return kSortDone;
  }

  static uint64_t Head(const uint8_t* entry, size_t size) {
    uint64_t head = 0;
    // The first byte ends up highest, so comparing two heads as numbers gives the same order as
    // comparing the bytes. Entries shorter than 8 bytes are filled up with zeros.
    for (size_t i = 0; i < 8; ++i) head = (head << 8) | (i < size ? entry[i] : 0);
    return head;
  }

  void sortSlots() {
    const size_t size = format_.size();
    const uint8_t* base = entries_.data();
    std::sort(slots_.begin(), slots_.end(), [size, base](const Slot& a, const Slot& b) {
      if (a.head != b.head) return a.head < b.head;
      // Only the bytes behind the head are left to compare. The record number at the end of each
      // entry settles equal keys, so the unstable std::sort still keeps their input order.
      return size > 8 && std::memcmp(base + a.at * size + 8, base + b.at * size + 8, size - 8) < 0;
    });
  }

  const uint8_t* slotEntry(const Slot& s) const { return entries_.data() + s.at * format_.size(); }

  int16_t openWork(int which) {
    if (work_[which]) return kSortDone;
    const std::string name = workName(which == 0 ? "WRKF00" : "WRKF01");
    if (!files_.open(name, platform::OpenMode::CreateWork, &work_[which]).ok()) return kSortWorkFileFailed;
    files_.holdAsWork(name);
    return kSortDone;
  }

  // The memory buffer, sorted, as one more run of work file 0.
  int16_t spillRun() {
    // The work file is created at the first spill, so a sort that fits in memory never opens one.
    if (!run_sink_) {
      if (const int16_t opened = openWork(0); opened != kSortDone) return opened;
      run_sink_ = std::make_unique<EntrySink>(*work_[0], format_.size(), false);
    }
    sortSlots();
    // The offset must be taken before the entries are put, as it marks where this run begins.
    // Write errors are not seen here; they come out when closeRuns finishes the sink.
    runs_.push_back({run_sink_->offset(), slots_.size()});
    for (const Slot& s : slots_) run_sink_->put(slotEntry(s));
    slots_.clear();
    entries_.clear();
    return kSortDone;
  }

  // The last run spilled and the memory buffer given back for the merge.
  int16_t closeRuns() {
    if (!slots_.empty()) {
      if (const int16_t spilled = spillRun(); spilled != kSortDone) return spilled;
    }
    const bool written = run_sink_->finish();
    run_sink_.reset();
    // The swap really releases the memory, where clear() would keep it, because the merge spends
    // the same budget again on its read buffers.
    std::vector<uint8_t>().swap(entries_);
    std::vector<Slot>().swap(slots_);
    return written ? kSortDone : kSortWorkFileFailed;
  }

  int16_t writeOutput() {
    std::unique_ptr<platform::File> out;
    if (!files_.open(c_.output, platform::OpenMode::CreateWork, &out).ok()) return kSortOutputFailed;
    files_.holdAsWork(c_.output);  // the program removes it when the report is done
    EntrySink sink(*out, format_.size(), true);
    // No runs means that all kept entries are still in memory. If no record was kept, the output
    // is created empty and the count is 0.
    if (runs_.empty()) {
      sortSlots();
      for (const Slot& s : slots_) sink.put(slotEntry(s));
    } else {
      if (const int16_t closed = closeRuns(); closed != kSortDone) return closed;
      if (const int16_t merged = mergeAll(sink); merged != kSortDone) return merged;
    }
    if (!sink.finish()) return kSortOutputFailed;
    written_ = sink.written();
    return kSortDone;
  }

  // Limits the runs merged at once so that each can buffer about 16 entries, within 2 to 256: a
  // budget of 65,536 bytes and 32-byte entries allow 128 runs.
  size_t fanIn() const { return std::clamp<size_t>(budget_ / (format_.size() * 16), 2, kMaxFanIn); }

  // Merges runs of work file `from` into sink; false on a read error.
  bool mergeRuns(int from, const std::vector<Run>& runs, EntrySink& sink) {
    const size_t size = format_.size();
    const size_t buffer_entries = std::max<size_t>(1, budget_ / runs.size() / size);
    std::vector<RunReader> readers;
    readers.reserve(runs.size());
    for (const Run& r : runs) {
      readers.emplace_back(*work_[from], r, size, buffer_entries);
      if (!readers.back().refill()) return false;
    }
    const auto later = [&readers, size](size_t a, size_t b) {
      const int order = std::memcmp(readers[a].current(), readers[b].current(), size);
      // priority_queue puts the greatest element on top, so ordering by "later" brings up the
      // smallest entry.
      return order > 0;
    };
    std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heap(later);
    for (size_t i = 0; i < readers.size(); ++i) {
      if (readers[i].current()) heap.push(i);
    }
    while (!heap.empty()) {
      const size_t i = heap.top();
      // The reader leaves the heap before it advances, because the comparison looks at its current
      // entry. It goes back only if it still has one, so a null entry is never compared.
      heap.pop();
      sink.put(readers[i].current());
      if (!readers[i].advance()) return false;
      if (readers[i].current()) heap.push(i);
    }
    return true;
  }

  // Passes over the work files until one merge can reach the sink.
  int16_t mergeAll(EntrySink& sink) {
    int from = 0;
    const size_t fan_in = fanIn();
    // With 600 runs and a fan-in of 256, one pass merges groups of 256, 256 and 88 into 3 runs,
    // and the last merge sends those to the sink.
    while (runs_.size() > fan_in) {
      const int to = 1 - from;
      // openWork returns at once for a file that is already open, so the old one is closed first
      // to have it created anew for this pass.
      work_[to].reset();
      if (const int16_t opened = openWork(to); opened != kSortDone) return opened;
      EntrySink pass(*work_[to], format_.size(), false);
      std::vector<Run> merged;
      for (size_t first = 0; first < runs_.size(); first += fan_in) {
        const std::vector<Run> group(runs_.begin() + static_cast<std::ptrdiff_t>(first),
                                     runs_.begin() + static_cast<std::ptrdiff_t>(std::min(first + fan_in, runs_.size())));
        Run run{pass.offset(), 0};
        for (const Run& r : group) run.entries += r.entries;
        if (!mergeRuns(from, group, pass)) return kSortWorkFileFailed;
        merged.push_back(run);
      }
      // The pass must be flushed before the files change roles, as the next merge reads these runs
      // back from the file.
      if (!pass.finish()) return kSortWorkFileFailed;
      runs_ = std::move(merged);
      from = to;
    }
    return mergeRuns(from, runs_, sink) ? kSortDone : kSortWorkFileFailed;
  }

  void removeWorkFiles() {
    for (int which = 0; which < 2; ++which) {
      if (!work_[which]) continue;
      // The file is closed before it is removed. One that was never opened is passed over, so its
      // name is left alone.
      work_[which].reset();
      static_cast<void>(files_.remove(workName(which == 0 ? "WRKF00" : "WRKF01")));
    }
  }

  platform::FileSystem& files_;
  const SortCommand& c_;
  EntryFormat format_;
  uint64_t budget_;
  uint64_t run_capacity_;
  std::vector<uint8_t> entries_;
  std::vector<Slot> slots_;
  std::vector<Run> runs_;
  std::unique_ptr<platform::File> work_[2];
  std::unique_ptr<EntrySink> run_sink_;  // work file 0 while runs are spilled
  uint64_t written_ = 0;
};

}  // namespace

SortParse ParseSortCommand(std::string_view text) {
  SortParse result;
  result.status = ParseInto(text, result.command);
  // A failed parse may have filled part of the command, so callers get a default one rather than
  // half of the fields.
  if (result.status != kSortDone) result.command = SortCommand{};
  return result;
}

std::string SortWorkTag(int station) {
  // A station outside 0 to 35 gives at least two characters, such as "36" or "-1", which the
  // parser refuses as a bad work tag.
  if (station < 0 || station > 35) return std::to_string(station);
  return std::string(1, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[station]);
}

int16_t ExternalSort(StorageContext& p, const std::string& command, int16_t& count) {
  count = 0;
  // The sorter keeps a reference to the parsed command, so this result has to live until the sort
  // is over.
  const SortParse parsed = ParseSortCommand(command);
  if (parsed.status != kSortDone) return parsed.status;
  try {
    Sorter sorter(*p.os.files, parsed.command);
    const int16_t status = sorter.run();
    // The count keeps its low 16 bits in a signed type: 40,000 records come back as -25536 and
    // have to be read as unsigned. After any failure it stays 0.
    if (status == kSortDone) count = static_cast<int16_t>(static_cast<uint16_t>(sorter.written() & 0xFFFF));
    return status;
  } catch (const std::bad_alloc&) {
    static_cast<void>(p.os.files->remove(parsed.command.output));
    return kSortOutOfMemory;
  }
}

}  // namespace shop::storage
