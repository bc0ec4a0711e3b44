#include "platform/keymap.h"

#include <array>

#include "platform/cp437.h"

namespace shop::platform {
namespace {

constexpr char32_t kEsc = 0x1B;
// Longer sequences are read to their end but are no key of the table.
constexpr size_t kLongestSequence = 32;

constexpr DosKey F(int n) { return Extended(static_cast<uint8_t>(n <= 10 ? kScanF1 + n - 1 : kScanF11 + n - 11)); }

// Key strings of the terminal descriptions. vt220 descriptions call
// ESC [ 1 ~ and ESC [ 4 ~ "find" and "select"; the keypad's 7 9 5 1 3
// without NumLock are a1 a3 b2 c1 c3.
constexpr std::array<KeyCapability, 31> kCapabilities = {{
    {"kcuu1", Extended(kScanUp)},    {"kcud1", Extended(kScanDown)}, {"kcub1", Extended(kScanLeft)},
    {"kcuf1", Extended(kScanRight)}, {"kpp", Extended(kScanPgUp)},   {"knp", Extended(kScanPgDn)},
    {"khome", Extended(kScanHome)},  {"kfnd", Extended(kScanHome)},  {"kend", Extended(kScanEnd)},
    {"kslt", Extended(kScanEnd)},    {"ka1", Extended(kScanHome)},   {"ka3", Extended(kScanPgUp)},
    {"kb2", Extended(kScanCentre)},  {"kc1", Extended(kScanEnd)},    {"kc3", Extended(kScanPgDn)},
    {"kich1", Extended(kScanIns)},   {"kdch1", Extended(kScanDel)},  {"kf1", F(1)},
    {"kf2", F(2)},                   {"kf3", F(3)},                  {"kf4", F(4)},
    {"kf5", F(5)},                   {"kf6", F(6)},                  {"kf7", F(7)},
    {"kf8", F(8)},                   {"kf9", F(9)},                  {"kf10", F(10)},
    {"kf11", F(11)},                 {"kf12", F(12)},
    {"kcbt", Extended(kScanShiftTab)}, {"kent", Plain(kCharEnter)},  // keypad Enter
}};

// What the terminals send, whatever their description says:
//   arrows    ESC [ A..D everywhere; ESC O A..D in application-cursor mode
//   Home      ESC O H / ESC [ H (xterm), ESC [ 1 ~ (tmux, screen, the Linux
//             console, PuTTY over SSH), ESC [ 7 ~ (rxvt)
//   End       ESC O F / ESC [ F (xterm), ESC [ 4 ~ (tmux, screen, Linux,
//             PuTTY), ESC [ 8 ~ (rxvt)
//   Ins, Del  ESC [ 2 ~, ESC [ 3 ~;  PgUp, PgDn  ESC [ 5 ~, ESC [ 6 ~
//   F1-F4     ESC O P..S (xterm, tmux, screen), ESC [ 11..14 ~ (rxvt,
//             PuTTY), ESC [ [ A..D (the Linux console, F5 ESC [ [ E)
//   F5-F10    ESC [ 15 ~, 17..21 ~
//   Shift-Tab ESC [ Z
constexpr std::array<KeySequence, 40> kExtraSequences = {{
    {"\033[A", Extended(kScanUp)},    {"\033OA", Extended(kScanUp)},    {"\033[B", Extended(kScanDown)},
    {"\033OB", Extended(kScanDown)},  {"\033[D", Extended(kScanLeft)},  {"\033OD", Extended(kScanLeft)},
    {"\033[C", Extended(kScanRight)}, {"\033OC", Extended(kScanRight)}, {"\033[1~", Extended(kScanHome)},
    {"\033[7~", Extended(kScanHome)}, {"\033[H", Extended(kScanHome)},  {"\033OH", Extended(kScanHome)},
    {"\033[4~", Extended(kScanEnd)},  {"\033[8~", Extended(kScanEnd)},  {"\033[F", Extended(kScanEnd)},
    {"\033OF", Extended(kScanEnd)},   {"\033[2~", Extended(kScanIns)},  {"\033[3~", Extended(kScanDel)},
    {"\033[5~", Extended(kScanPgUp)}, {"\033[6~", Extended(kScanPgDn)}, {"\033OP", F(1)},
    {"\033OQ", F(2)},                 {"\033OR", F(3)},                 {"\033OS", F(4)},
    {"\033[11~", F(1)},               {"\033[12~", F(2)},               {"\033[13~", F(3)},
    {"\033[14~", F(4)},               {"\033[[A", F(1)},                {"\033[[B", F(2)},
    {"\033[[C", F(3)},                {"\033[[D", F(4)},                {"\033[[E", F(5)},
    {"\033[15~", F(5)},               {"\033[17~", F(6)},               {"\033[18~", F(7)},
    {"\033[19~", F(8)},               {"\033[20~", F(9)},               {"\033[21~", F(10)},
    {"\033[Z", Extended(kScanShiftTab)},
}};

bool InParameters(char32_t ch) { return ch >= 0x20 && ch <= 0x3F; }
bool IsFinal(char32_t ch) { return ch >= 0x40 && ch <= 0x7E; }

}  // namespace

std::optional<DosKey> DosKeyForChar(char32_t ch) {
  switch (ch) {
    case 0: return Extended(kScanNul);
    case '\r':
    case '\n': return Plain(kCharEnter);
    case 8:
    case 127: return Plain(kCharBackspace);
    default: break;
  }
  if (ch < 32) return Plain(static_cast<uint8_t>(ch));  // Tab, Esc, Ctrl+letter
  if (auto code = UnicodeToCp437(ch)) return Plain(*code);
  return std::nullopt;
}

std::span<const KeyCapability> KeyCapabilities() { return kCapabilities; }

std::span<const KeySequence> ExtraKeySequences() { return kExtraSequences; }

KeyParser::KeyParser() {
  for (const KeySequence& seq : kExtraSequences) addSequence(seq.bytes, seq.key);
}

void KeyParser::addSequence(std::string_view bytes, DosKey key) {
  if (bytes.size() < 2 || bytes.size() > kLongestSequence || bytes[0] != '\033') return;
  table_.emplace(std::string(bytes), key);
}

std::optional<DosKey> KeyParser::take(char32_t ch) {
  if (!pending_.empty()) return takeInSequence(ch);
  if (ch == kEsc) {
    pending_.assign(1, '\033');
    return std::nullopt;
  }
  return DosKeyForChar(ch);
}

std::optional<DosKey> KeyParser::takeInSequence(char32_t ch) {
  if (pending_.size() == 1) {  // after ESC
    if (ch == '[' || ch == 'O') {
      pending_ += static_cast<char>(ch);
      return std::nullopt;
    }
    if (ch == kEsc) {
      alt_ = true;
      return std::nullopt;
    }
    if (ch >= 0x80) return endSequence(std::nullopt);  // Alt with a letter
    pending_ += static_cast<char>(ch);  // Alt with a character, or a key: ESC Tab is Shift+Tab on Linux
    return endSequence(lookUp());
  }
  const bool linux_function_key = pending_ == "\033[[";
  if (pending_ == "\033[" && ch == '[') {
    pending_ += '[';
    return std::nullopt;
  }
  if (!linux_function_key && InParameters(ch)) {
    if (pending_.size() < kLongestSequence) pending_ += static_cast<char>(ch);
    return std::nullopt;
  }
  if (IsFinal(ch) || (linux_function_key && InParameters(ch))) {
    pending_ += static_cast<char>(ch);
    return endSequence(lookUp());
  }
  endSequence(std::nullopt);  // broken off: the character is a key of its own
  return take(ch);
}

std::optional<DosKey> KeyParser::lookUp() const {
  auto found = table_.find(pending_);
  return found == table_.end() ? std::nullopt : std::optional<DosKey>(found->second);
}

std::optional<DosKey> KeyParser::timeOut() {
  if (pending_.empty()) return std::nullopt;
  return endSequence(pending_.size() == 1 ? std::optional<DosKey>(Plain(kCharEsc)) : std::nullopt);
}

std::optional<DosKey> KeyParser::endSequence(std::optional<DosKey> key) {
  const bool alt = alt_;
  pending_.clear();
  alt_ = false;
  return alt ? std::nullopt : key;
}

}  // namespace shop::platform
