/*
 * Cuts a received wand transmission into scans, pairs them into table entries and checks each
 * entry. FindTransmission must run first: it sets the type, the scan count and the read position
 * in the WandReceiveState, which WandGetOne then uses up scan by scan. ReadScans drives that loop
 * until the count reaches 0 and only then checks the entries. An entry whose error is still empty
 * can go through SavedRecord to become a physical record.
 */
#include "programs/physcnt/wand_transmission.h"

#include <algorithm>

#include "platform/text.h"
#include "values/decimal_text.h"
#include "values/justify.h"

namespace shop::physcnt {
namespace {

constexpr uint8_t kTypeOneLetter = 'I';
constexpr uint8_t kTypeTwoLetter = '[';
constexpr uint8_t kHeaderEnd = '^';
constexpr size_t kTypeTwoLead = 2;       // bytes between "[" and the header
constexpr size_t kAfterHeaderEnd = 9;    // "^" and the 8 bytes after it
constexpr size_t kAfterTerminator = 3;   // type 2: bytes after each ETB
constexpr size_t kTicketScan = 8;
constexpr int16_t kBinWidth = 6;
constexpr int16_t kTicketWidth = 8;
constexpr int16_t kSavedWidth = 6;
constexpr size_t kDepartmentAt = 6;      // the 7th character
const values::Decimal kLowestBin(1);
const values::Decimal kHighestBin(9999);
const values::Decimal kLowestTicket(1);
constexpr const char* kNoTicket = "None=0";

uint8_t Terminator(int16_t wand_type) { return wand_type == kWandTypeTwo ? kEtb : kCr; }

// The first position from `from` on that holds one of the bytes, or end.
size_t FindFirst(const WandReceiveState& w, size_t from, std::initializer_list<uint8_t> bytes) {
  const auto begin = w.buffer.begin();
  const auto end = begin + static_cast<std::ptrdiff_t>(w.received);
  // A byte that is not found is reported as received, so callers compare the result with received
  // before they read the byte at that position.
  if (from >= w.received) return w.received;
  return static_cast<size_t>(
      std::find_if(begin + static_cast<std::ptrdiff_t>(from), end,
                   [&](uint8_t b) { return std::find(bytes.begin(), bytes.end(), b) != bytes.end(); }) -
      begin);
}

std::string Text(const WandReceiveState& w, size_t from, size_t to, size_t limit) {
  if (from >= to) return {};
  const size_t length = std::min(to - from, limit);
  return std::string(w.buffer.begin() + static_cast<std::ptrdiff_t>(from),
                     w.buffer.begin() + static_cast<std::ptrdiff_t>(from + length));
}

// The header and where the scans start.
size_t ReadHeader(const WandReceiveState& w, size_t letter, std::string& header) {
  if (w.wand_type == kWandTypeOne) {
    // The search starts at the letter itself, so a type 1 header keeps its "I". When the ETX comes
    // before any CR, the result is the ETX position and no scans are counted.
    const size_t end = FindFirst(w, letter, {kCr, kEtx});
    header = Text(w, letter, end, kHeaderWidth);
    return end < w.received && w.buffer[end] == kCr ? end + 1 : end;
  }
  const size_t from = letter + 1 + kTypeTwoLead;
  const size_t end = FindFirst(w, from, {kHeaderEnd, kEtx});
  header = Text(w, from, end, kHeaderWidth);
  // Returning received + 1 puts the start past any possible end, which FindTransmission takes as
  // no transmission. The same happens when the 9 bytes skipped here run beyond the data.
  return end < w.received && w.buffer[end] == kHeaderEnd ? end + kAfterHeaderEnd : w.received + 1;
}

// Justified as RightJustify mode 2 does: a text of value 0 becomes "0".
std::string RightJustifiedValue(const std::string& text, int16_t width) {
  int16_t mode = 2, w = width, unused = 0;
  std::string out = text;
  values::RightJustify(mode, w, unused, out);
  return out;
}

std::string RightJustifiedText(const std::string& text, int16_t width) {
  int16_t mode = 1, w = width, unused = 0;
  std::string out = text;
  values::RightJustify(mode, w, unused, out);
  return out;
}

std::string LastUpper(const std::string& text) {
  return text.empty() ? std::string() : text::UpperCase(text.substr(text.size() - 1));
}

bool IsDigit(const std::string& c) { return c.size() == 1 && c[0] >= '0' && c[0] <= '9'; }
bool IsLetter(const std::string& c) { return c.size() == 1 && c[0] >= 'A' && c[0] <= 'Z'; }

// A bin ending in anything but a digit reads as the value of its first 6
// characters; otherwise as its number, which must lie in 1 to 9999.
bool CheckBin(ScanEntry& entry) {
  if (!IsDigit(LastUpper(entry.location))) {
    entry.location = RightJustifiedValue(entry.location.substr(0, kBinWidth), kBinWidth);
    entry.error = "Bin? " + entry.location;
    return false;
  }
  const values::Decimal bin = values::NumericValue(entry.location);
  // The location is rewritten before the range test, so an error shows the number rather than the
  // raw scan: "0042" becomes 42 and passes, "10000" fails.
  entry.location = RightJustifiedValue(values::DecimalText(bin), kBinWidth);
  if (bin <= kHighestBin && bin >= kLowestBin) return true;
  entry.error = "Bin? " + entry.location;
  return false;
}

ScanEntry EntryOf(const std::string& bin, const std::string& ticket) {
  // Right-justifying puts the digits of a short ticket in fixed places: "1234B" gets 3 blanks in
  // front, so its 7th character is the 4 and its first 6 hold 123.
  return {text::TrimBlanks(bin), RightJustifiedValue(ticket.substr(0, kTicketScan), kTicketWidth), ""};
}

}  // namespace

void FindTransmission(WandReceiveState& w, std::string& header, int16_t& total) {
  w.wand_type = kNoTransmission;
  w.remaining = 0;
  w.read_position = 0;
  w.cut = false;
  header.clear();
  // Bytes after the first ETX are dropped here, so none of the searches below can run on into
  // them.
  if (const size_t etx = FindFirst(w, 0, {kEtx}); etx < w.received) w.received = etx + 1;
  const size_t stx = FindFirst(w, 0, {kStx});
  if (stx + 1 >= w.received) return;
  const uint8_t letter = w.buffer[stx + 1];
  if (letter != kTypeOneLetter && letter != kTypeTwoLetter) return;
  w.wand_type = letter == kTypeOneLetter ? kWandTypeOne : kWandTypeTwo;
  const size_t start = ReadHeader(w, stx + 1, header);

  // Receiving stops at the first ETX, so a complete transmission ends in it.
  const bool ended = w.received > 0 && w.buffer[w.received - 1] == kEtx;
  const size_t end = ended ? w.received - 1 : w.received;
  const uint8_t terminator = Terminator(w.wand_type);
  int16_t count = 0;
  for (size_t i = start; i < end; ++i) {
    if (w.buffer[i] == kNotReceived) return static_cast<void>(w.wand_type = kNoTransmission);
    if (w.buffer[i] == terminator) ++count;
  }
  // By now wand_type and header may be filled, but remaining is still 0 and total untouched, so a
  // later ReadScans gives an empty table.
  if (start > end || (!ended && w.received < kWandBufferSize)) return static_cast<void>(w.wand_type = kNoTransmission);
  // Two ETBs and the closing ETX make 3 scans. In a cut buffer two ETBs make 2, and the unfinished
  // rest is not counted.
  if (ended && w.wand_type == kWandTypeTwo) ++count;  // the record the ETX ends
  w.cut = !ended;
  w.read_position = start;
  w.remaining = count;
  total = count;
}

void WandGetOne(WandReceiveState& w, std::string& field, int16_t& remaining) {
  // The count is lowered without a test, so callers must make sure that remaining is above 0
  // first, as ReadScans does.
  remaining = --w.remaining;
  const size_t from = std::min(w.read_position, w.received);
  const size_t end = FindFirst(w, from, {Terminator(w.wand_type), kEtx});
  size_t to = end;
  if (w.wand_type == kWandTypeTwo && to > from) --to;  // the check character
  field = Text(w, from, to, kScanWidth);
  field.resize(kScanWidth, ' ');
  // For type 2, a 3-character scan at 0 has its check character at 3 and its ETB at 4, so the next
  // scan starts at 4 + 1 + 3 = 8.
  size_t next = end + 1;
  if (w.wand_type == kWandTypeTwo) next += kAfterTerminator;
  w.read_position = std::min(next, w.received);
}

void WandGetTwo(WandReceiveState& w, std::string& first, std::string& second, int16_t& remaining) {
  WandGetOne(w, first, remaining);
  WandGetOne(w, second, remaining);
}

ScanTable ReadScans(WandReceiveState& w, int16_t method) {
  ScanTable table;
  int16_t remaining = w.remaining;
  while (remaining > 0) {
    std::string bin(kScanWidth, ' '), ticket(kScanWidth, ' ');
    if (method == kFixedLocationMethod) {
      WandGetOne(w, ticket, remaining);
    } else if (remaining == 1) {
      WandGetOne(w, bin, remaining);
      // This text ends in "0" and not in a letter, so a lone bin that passes its own test is still
      // marked with a ticket error.
      ticket = kNoTicket;
    } else {
      WandGetTwo(w, bin, ticket, remaining);
    }
    table.push_back(EntryOf(bin, ticket));
  }
  for (ScanEntry& entry : table) CheckScan(entry, method);
  return table;
}

void CheckScan(ScanEntry& entry, int16_t method) {
  // A bin error ends the check, so it is not overwritten by a ticket error. A pass leaves error as
  // it was: clear it before checking a corrected entry again.
  if (method != kFixedLocationMethod && !CheckBin(entry)) return;
  if (!IsLetter(LastUpper(entry.ticket)))
    entry.error = "Tk?" + entry.ticket;
  else if (!IsDigit(DepartmentCode(entry)))
    entry.error = "Dpt?" + entry.ticket;
  else if (values::NumericValue(entry.ticket.substr(0, kSavedWidth)) < kLowestTicket)
    entry.error = "Tk0?" + entry.ticket;
}

int16_t ErrorCount(const ScanTable& table) {
  return static_cast<int16_t>(std::count_if(table.begin(), table.end(), [](const ScanEntry& e) { return !e.error.empty(); }));
}

std::string DepartmentCode(const ScanEntry& entry) {
  return entry.ticket.size() > kDepartmentAt ? entry.ticket.substr(kDepartmentAt, 1) : std::string();
}

PhysicalRecord SavedRecord(const ScanEntry& entry) {
  // Going through the number drops leading zeros: the ticket "0001234B" is saved as 123,
  // right-justified in 6, with department 4.
  const values::Decimal number = values::NumericValue(entry.ticket.substr(0, kSavedWidth));
  return {RightJustifiedText(entry.location, kSavedWidth), RightJustifiedText(values::DecimalText(number), kSavedWidth),
          DepartmentCode(entry)};
}

}  // namespace shop::physcnt
