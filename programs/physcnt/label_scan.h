#pragma once
// Labels read by a bar-code scanner that types like a keyboard, told from
// typing. A ticket label is 6 ticket digits, the department code digit, a
// letter, then Enter. Only keys that make such a whole label are a scan;
// any other keys are typing, each key going to the field it would have gone
// to typed, in order.
//
// What decides:
// - The shape, at any pace, at the ticket field: six digits that fill it,
//   then a digit, a letter and Enter. Typed, the digit would go to the
//   department field and the letter be refused there: no typing means
//   anything else by these keys.
// - The pace, where the shape cannot decide: at the bin field (six digits
//   fill it, and a digit, a letter and Enter make a ticket such as "5A") and
//   at the department field (two digits fill it, and the rest goes on to the
//   next line). There the keys are a label only when they came as a scanner
//   sends them: the first while the program waited for it, every next one
//   within kBurstGapMs (40 ms), one gap of up to kStallMs (300 ms) forgiven
//   when at least three others are fast. Key times are taken when the
//   program reads the keys, so after a hold-up (a stopped process, a slow
//   sync) keys typed meanwhile come at once; their first was not waited
//   for, so they are typing.
// - An Enter right after a field that filled itself is that field's Enter.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "ui/field_entry.h"

namespace shop::physcnt {

inline constexpr int kBurstGapMs = 40;
inline constexpr int kStallMs = 300;
inline constexpr int kEnterKey = 13;

// How long to wait for the key after keys that arrived at these times
// (oldest first) for them to go on as a scanner's burst; nullopt when they
// came as a person types.
std::optional<int> BurstWait(const std::vector<int64_t>& arrivals);

// A ticket label: 8 characters, the ticket number in 1 to 6, the department
// code 0 to 9 in 7, a letter A to Z in 8.
struct TicketLabel {
  std::string ticket;      // the number, right-justified in 6
  std::string department;  // the code "0" to "9"
};
// The label the text holds; nullopt for anything else (wrong length, no
// letter at the end, no digit for the department, no ticket number of at
// least 1 in digits).
std::optional<TicketLabel> ParseTicketLabel(std::string_view scan);

// One key as the entry read it.
struct EntryKey {
  int code = 0;
  std::optional<int64_t> at_ms;  // when it was read; nullopt: not timed
  bool waited = false;           // it came while the program waited for it
};
using KeyRun = std::vector<EntryKey>;

// The label a run of keys makes: the label's 8 characters, then Enter.
std::optional<TicketLabel> LabelOfKeys(const KeyRun& keys);
// Whether the run came as a scanner sends it (all of it so far).
bool AtScannerPace(const KeyRun& keys);

// The keys of the entry fields, read from the console and kept field by
// field, with keys read ahead and given back to be read again first.
class EntryKeys : public ui::KeySource {
 public:
  explicit EntryKeys(platform::Console& console) : console_(console) {}
  int readKey() override;

  // A field starts: its keys are kept from here.
  void startField() {
    field_.clear();
    took_enter_before_ = false;
  }
  const KeyRun& fieldKeys() const { return field_; }
  // The field's first key was an Enter that ended the field before.
  bool tookEnterBefore() const { return took_enter_before_; }
  // Reads on while the keys of the field go on as a burst, up to n more or
  // through an Enter; gives how many it read (kept with the field's).
  size_t readBurst(size_t n);
  // The last n keys of the field are read again, first.
  void giveBack(size_t n);
  // Waits for a key without taking it; throws platform::KeyboardGone.
  void awaitKey();
  // The field just read filled itself: an Enter next is its own.
  void enterEndsField() { enter_ends_field_ = true; }

 private:
  EntryKey take();
  platform::Console& console_;
  KeyRun field_;
  std::deque<EntryKey> given_back_;
  bool enter_ends_field_ = false;
  bool took_enter_before_ = false;
};

// SHOP_SCAN_LABELS=0 turns labels off (every key is typing); on otherwise.
bool LabelScanningOn(Program& p);

}  // namespace shop::physcnt
