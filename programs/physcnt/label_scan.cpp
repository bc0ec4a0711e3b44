#include "programs/physcnt/label_scan.h"

#include <algorithm>

#include "frame/record_codec.h"
#include "platform/console.h"
#include "ui/field_entry.h"

namespace shop::physcnt {
namespace {

constexpr int kEnter = 13;
constexpr size_t kLabelLength = 8;
constexpr size_t kTicketDigits = 6;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The arrival times of the last n keys read, oldest first; nullopt when the
// console does not time them.
std::optional<std::vector<int64_t>> LastArrivals(const platform::Console& console, size_t n) {
  std::vector<int64_t> times(n);
  for (size_t back = 0; back < n; ++back) {
    const std::optional<int64_t> t = console.keyTime(back);
    if (!t) return std::nullopt;
    times[n - 1 - back] = *t;
  }
  return times;
}

// Adds the keys of a scan that ran past its field, up to its Enter (not
// kept); false when a pause longer than a stall came first.
bool TakeRestOfScan(Program& p, std::string& scan) {
  platform::Console& console = *p.os.console;
  while (console.keyWithin(kStallMs)) {
    const int key = console.readKey();
    if (key == platform::kKeyboardGone) throw platform::KeyboardGone();
    if (key == kEnter) return true;
    if (scan.size() <= kLongestScan) scan.push_back(static_cast<char>(key));
  }
  return false;
}

}  // namespace

std::optional<int> BurstWait(const std::vector<int64_t>& arrivals) {
  if (arrivals.size() < 2) return std::nullopt;
  size_t slow = 0;
  for (size_t i = 1; i < arrivals.size(); ++i) {
    const int64_t gap = arrivals[i] - arrivals[i - 1];
    if (gap > kStallMs) return std::nullopt;
    if (gap > kBurstGapMs) ++slow;
  }
  const size_t fast = arrivals.size() - 1 - slow;
  constexpr size_t kFastAroundStall = 3;
  if (slow > 1 || (slow == 1 && fast < kFastAroundStall)) return std::nullopt;
  return slow == 0 && fast >= kFastAroundStall ? kStallMs : kBurstGapMs;
}

std::optional<TicketLabel> ParseTicketLabel(std::string_view scan) {
  if (scan.size() != kLabelLength || !IsLetter(scan[7]) || !IsDigit(scan[6])) return std::nullopt;
  const std::string_view digits = scan.substr(0, kTicketDigits);
  if (!std::all_of(digits.begin(), digits.end(), IsDigit)) return std::nullopt;
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return std::nullopt;  // ticket 0
  return TicketLabel{frame::RightJustified(std::string(digits.substr(first)), kTicketDigits), std::string(1, scan[6])};
}

FieldRead ReadEntryField(Program& p, bool scanning, int16_t col, int16_t row, const std::string& type, int16_t len) {
  platform::Console& console = *p.os.console;
  const uint64_t before = console.keysRead();
  p.ui.KeyTableMask = "1";
  ui::FieldEntry(p, col, row, type, len, 0);
  if (p.ui.EntryResult == "ESC") return {FieldRead::Kind::kEsc, {}};
  FieldRead read;
  read.text = std::string_view(p.ui.EntryResult);
  const auto width = static_cast<size_t>(len);
  // Only a field filled by its keys alone, without Enter, Backspace or a key
  // it refused, can be the start of a scan.
  if (!scanning || read.text.size() != width || console.keysRead() - before != width) return read;
  const std::optional<std::vector<int64_t>> arrivals = LastArrivals(console, width);
  const std::optional<int> wait = arrivals ? BurstWait(*arrivals) : std::nullopt;
  if (!wait || !console.keyWithin(*wait)) return read;
  read.kind = FieldRead::Kind::kScan;
  read.scanEnded = TakeRestOfScan(p, read.text);
  return read;
}

bool LabelScanningOn(Program& p) { return p.os.env->getOr("SHOP_SCAN_LABELS", "1") != "0"; }

}  // namespace shop::physcnt
