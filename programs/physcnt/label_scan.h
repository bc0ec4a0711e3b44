#pragma once
// Labels read by a bar-code scanner that types like a keyboard: its
// characters and Enter come within milliseconds of each other, far faster
// than a person types. The entry fields take keys as ever; a field whose
// keys came as such a burst and go on past the field's width is a scan,
// taken whole, never split across fields.
//
// The rule. Keys of a burst follow each other within kBurstGapMs (40 ms; a
// scanner takes a few ms a character, a person 80 ms and more from key to
// key, and 40 ms only now and then on two keys rolled together). A link
// may hold back one character and let the rest come at once: one gap of up
// to kStallMs (300 ms) is forgiven when at least three others are fast. A
// full field whose keys all came so, and whose next key follows within
// the same bounds, is a scan: it runs on to its Enter, or ends at the first
// gap longer than kStallMs (a scan without Enter, refused). A person's six
// keys never come with four gaps of 40 ms; their run ends where the field
// is full and the next key goes to the next field, as ever. A burst that
// fits its field (a bin label, or text sent by a program) is taken as
// typed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"

namespace shop::physcnt {

inline constexpr int kBurstGapMs = 40;
inline constexpr int kStallMs = 300;
inline constexpr size_t kLongestScan = 32;

// How long to wait for the key after a full field whose keys arrived at
// these times (oldest first) for it to be a scan; nullopt when they came as
// a person types.
std::optional<int> BurstWait(const std::vector<int64_t>& arrivals);

// A ticket label: 8 characters, the ticket number in 1 to 6, the department
// code 0 to 9 in 7, a letter A to Z in 8.
struct TicketLabel {
  std::string ticket;      // the number, right-justified in 6
  std::string department;  // the code "0" to "9"
};
// The label a scan holds; nullopt for anything else (wrong length, no
// letter at the end, no digit for the department, no ticket number of at
// least 1 in digits).
std::optional<TicketLabel> ParseTicketLabel(std::string_view scan);

// One field of the entry row.
struct FieldRead {
  enum class Kind { kTyped, kEsc, kScan };
  Kind kind = Kind::kTyped;
  std::string text;  // as typed, or the whole scan (valid or not)
  bool scanEnded = true;  // a scan came with its Enter
};

// FieldEntry of the field under key table 1, then, when scanning is on and
// the field's keys make a burst that runs past it, the rest of the scan.
FieldRead ReadEntryField(Program& p, bool scanning, int16_t col, int16_t row, const std::string& type, int16_t len);

// SHOP_SCAN_LABELS=0 turns scanning off; it is on otherwise.
bool LabelScanningOn(Program& p);

}  // namespace shop::physcnt
