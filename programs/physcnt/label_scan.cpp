/*
 * Tells a scanned ticket label from typing by the shape of the keys and by their timing. EntryKeys
 * records each key with its read time and whether the program had to wait for it; the free
 * functions judge such a run, and readBurst uses them to read ahead. Keys that turn out to be
 * typing go back through giveBack and are read again with their first timing.
 */
#include "programs/physcnt/label_scan.h"

#include <algorithm>

#include "frame/record_codec.h"
#include "platform/console.h"

namespace shop::physcnt {
namespace {

constexpr size_t kLabelLength = 8;
constexpr size_t kTicketDigits = 6;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The read times of the keys; nullopt when one was not timed.
std::optional<std::vector<int64_t>> TimesOf(const KeyRun& keys) {
  std::vector<int64_t> times;
  for (const EntryKey& key : keys) {
    if (!key.at_ms) return std::nullopt;
    times.push_back(*key.at_ms);
  }
  return times;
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
  // Times 0, 10, 20, 30 have three fast gaps and no slow one, so the next key may take 300 ms.
  // With 230 added the one stall is used up and the wait is 40 again; 0, 200 alone gives nullopt.
  return slow == 0 && fast >= kFastAroundStall ? kStallMs : kBurstGapMs;
}

std::optional<TicketLabel> ParseTicketLabel(std::string_view scan) {
  if (scan.size() != kLabelLength || !IsLetter(scan[7]) || !IsDigit(scan[6])) return std::nullopt;
  const std::string_view digits = scan.substr(0, kTicketDigits);
  if (!std::all_of(digits.begin(), digits.end(), IsDigit)) return std::nullopt;
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return std::nullopt;  // ticket 0
  // "0012345A" gives ticket "  1234" and department "5".
  return TicketLabel{frame::RightJustified(std::string(digits.substr(first)), kTicketDigits), std::string(1, scan[6])};
}

std::optional<TicketLabel> LabelOfKeys(const KeyRun& keys) {
  if (keys.size() != kLabelLength + 1 || keys.back().code != kEnterKey) return std::nullopt;
  std::string text;
  for (size_t i = 0; i < kLabelLength; ++i) {
    // Codes outside 1 to 127 would change their meaning in the cast to char.
    if (keys[i].code <= 0 || keys[i].code > 127) return std::nullopt;
    text.push_back(static_cast<char>(keys[i].code));
  }
  return ParseTicketLabel(text);
}

bool AtScannerPace(const KeyRun& keys) {
  if (keys.empty() || !keys.front().waited) return false;
  const std::optional<std::vector<int64_t>> times = TimesOf(keys);
  // A single key has no gaps, so BurstWait cannot judge it; it passes for now.
  return times && (times->size() == 1 || BurstWait(*times).has_value());
}

EntryKey EntryKeys::take() {
  if (!given_back_.empty()) {
    const EntryKey key = given_back_.front();
    given_back_.pop_front();
    return key;
  }
  EntryKey key;
  // Must be asked before readKey, which takes the key away.
  key.waited = !console_.keyWithin(0);
  key.code = console_.readKey();
  if (key.code != platform::kKeyboardGone) key.at_ms = console_.keyTime(0);
  return key;
}

int EntryKeys::readKey() {
  EntryKey key = take();
  if (enter_ends_field_) {
    enter_ends_field_ = false;
    if (key.code == kEnterKey) {
      took_enter_before_ = true;
      key = take();
    }
  }
  if (key.code != platform::kKeyboardGone) field_.push_back(key);
  return key.code;
}

size_t EntryKeys::readBurst(size_t n) {
  size_t read = 0;
  while (read < n && AtScannerPace(field_) && field_.back().code != kEnterKey) {
    const std::optional<int> wait = BurstWait(*TimesOf(field_));
    // A lone key gives no wait, so reading ahead needs two keys in the field. Keys given back need
    // no waiting.
    if (!wait || (given_back_.empty() && !console_.keyWithin(*wait))) break;
    field_.push_back(take());
    ++read;
  }
  return read;
}

void EntryKeys::giveBack(size_t n) {
  n = std::min(n, field_.size());
  // Put in front as a block, so they come again in their first order.
  given_back_.insert(given_back_.begin(), field_.end() - static_cast<std::ptrdiff_t>(n), field_.end());
  field_.resize(field_.size() - n);
}

void EntryKeys::awaitKey() {
  if (!given_back_.empty()) return;
  // Through readKey, an Enter owed to the field before is dropped and the wait goes on.
  if (readKey() == platform::kKeyboardGone) throw platform::KeyboardGone();
  giveBack(1);
}

bool LabelScanningOn(Program& p) { return p.os.env->getOr("SHOP_SCAN_LABELS", "1") != "0"; }

}  // namespace shop::physcnt
