/*
 * Reads a byte stream in the language of a printer type and turns it into pages of positioned text
 * runs. feed() takes a character or code at a time: codes change the head (position, pitch,
 * styles, page length), and print() copies its state into the runs. A code cut off at the end of a
 * block waits in pending_ for the next feed(). A full page or a form feed hands the page to the
 * sink; finish() must be called to send the last one. Codes the language lacks are skipped and
 * their names collected.
 */
#include "print/print_render.h"

#include <algorithm>
#include <charconv>

#include "platform/cp437.h"

namespace shop::print {
namespace {

using platform::Cp437ToUnicode;

constexpr char kEsc = 27;
constexpr char kCr = 13, kLf = 10, kFf = 12;
constexpr double kPica = 10, kElite = 12, kPclCompressed = 16.66;
constexpr double kCondensedPica = 120.0 / 7, kCondensedElite = 20;
constexpr size_t kLongestCode = 64;  // longer parameter codes are dropped as they stand
constexpr int kType4UnitsPerLine = 8;  // page lengths in 1/48 inch

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsPclParameterLetter(char c) { return c >= '`' && c <= '~'; }  // lower case: the code goes on

// from_chars takes no leading plus, so it is stepped over. Reading stops at the first character
// that cannot belong to the number; text without a number gives 0.
double NumberIn(std::string_view text) {
  double value = 0;
  const char* begin = text.data();
  if (!text.empty() && text[0] == '+') ++begin;
  std::from_chars(begin, text.data() + text.size(), value);
  return value;
}

// The byte after ESC and n more, if all have come.
bool Has(std::string_view rest, size_t n) { return rest.size() >= n; }

// A type 4 code runs to its "$": its length, 0 while the "$" has not come.
size_t DollarEnded(std::string_view rest) {
  const size_t end = rest.find('$');
  // A "$" stands behind ESC and a letter, so a found one gives at least 3. That leaves 2 free to
  // mean "give up": the caller drops just those two bytes, and what follows is read afresh.
  if (end == std::string_view::npos) return rest.size() > kLongestCode ? 2 : 0;
  return end + 1;
}

bool Switch(char n) { return n == '1' || n == 1; }

}  // namespace

// In inches: pica gives 0.1, condensed pica 7 / 120, about 0.058, and wide doubles either.
double PrintHead::cell() const {
  double per_inch = pitch;
  if (condensed) per_inch = pitch >= kElite ? kCondensedElite : kCondensedPica;
  return (wide ? 2.0 : 1.0) / per_inch;
}

PrinterLanguage LanguageOfPrinterType(int printer_type) {
  switch (printer_type) {
    case 1: case 2: case 8: case 9: case 10: return PrinterLanguage::kDotMatrix;
    case 7: case 11: return PrinterLanguage::kPcl;
    case 4: case 5: return PrinterLanguage::kType4;
    case 3: case 6: return PrinterLanguage::kType6;
    default: return PrinterLanguage::kPlain;
  }
}

// Quotes open and close where printable bytes start and stop: ESC, "(", "s" and byte 7 give ESC
// "(s" CHR(7). A space counts as unprintable and reads CHR(32).
std::string CodeName(std::string_view code) {
  std::string name;
  bool quoted = false;
  for (char c : code) {
    const auto byte = static_cast<uint8_t>(c);
    const bool plain = byte > 32 && byte < 127;
    if (plain != quoted) name += quoted ? "\"" : (name.empty() ? "\"" : " \"");
    quoted = plain;
    if (plain) {
      name += c;
      continue;
    }
    if (!name.empty()) name += ' ';
    name += byte == 27 ? std::string("ESC") : "CHR(" + std::to_string(byte) + ")";
  }
  if (quoted) name += '"';
  return name;
}

PrinterInterpreter::PrinterInterpreter(int printer_type, PageSink sink)
    : language_(LanguageOfPrinterType(printer_type)), sink_(std::move(sink)) {}

void PrinterInterpreter::feed(std::string_view bytes) {
  std::string joined;
  if (!pending_.empty()) {
    joined = pending_ + std::string(bytes);
    pending_.clear();
    bytes = joined;
  }
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t taken = takeCode(bytes.substr(at));
    // 0 means the code is not complete. It is read again from its ESC when more bytes come, so the
    // handlers must not change head_ before they know the code is whole.
    if (taken == 0) {
      pending_ = bytes.substr(at);
      return;
    }
    at += taken;
  }
}

void PrinterInterpreter::finish() {
  // No more bytes can complete this code, so it is reported as unknown.
  if (!pending_.empty()) drop(pending_);
  pending_.clear();
  endPage();
}

size_t PrinterInterpreter::takeCode(std::string_view rest) {
  const auto ch = static_cast<uint8_t>(rest[0]);
  if (ch == kEsc) return takeEscape(rest);
  if (ch >= 32 && ch != 127) {
    print(ch < 128 ? static_cast<char32_t>(ch) : Cp437ToUnicode(ch));
    return 1;
  }
  if (!takeControl(ch)) drop(rest.substr(0, 1));
  return 1;
}

// True when the byte was taken; the assignments inside the returns set the mode and yield true. A
// carriage return stays on its line, so text can be printed over text; a line feed keeps x unless
// it ends the page.
bool PrinterInterpreter::takeControl(uint8_t ch) {
  switch (ch) {
    case kCr: head_.x = 0; return true;
    case kLf: lineFeed(); return true;
    case kFf: endPage(); return true;
    default: break;
  }
  const bool dot_matrix = language_ == PrinterLanguage::kDotMatrix;
  if ((dot_matrix || language_ == PrinterLanguage::kType6) && ch == 15) return head_.condensed = true;
  if (dot_matrix && ch == 18) return !(head_.condensed = false);
  if (language_ != PrinterLanguage::kType4) return false;
  switch (ch) {
    case 1: return head_.wide = true;
    case 2: return !(head_.wide = false);
    case 29: head_.pitch = kPica; return true;
    case 30: head_.pitch = kElite; return true;
    case 31: head_.pitch = kPclCompressed; return true;
    default: return false;
  }
}

size_t PrinterInterpreter::takeEscape(std::string_view rest) {
  if (!Has(rest, 2)) return 0;
  switch (language_) {
    case PrinterLanguage::kDotMatrix: return takeDotMatrixEscape(rest);
    case PrinterLanguage::kPcl: return takePclEscape(rest);
    case PrinterLanguage::kType4: return takeType4Escape(rest);
    case PrinterLanguage::kType6: return takeType6Escape(rest);
    case PrinterLanguage::kPlain: break;
  }
  drop(rest.substr(0, 2));
  return 2;
}

size_t PrinterInterpreter::takeDotMatrixEscape(std::string_view rest) {
  switch (rest[1]) {
    case ':': case 'M': head_.pitch = kElite; return 2;
    case 'P': head_.pitch = kPica; return 2;
    case 'E': head_.bold = true; return 2;
    case 'F': head_.bold = false; return 2;
    case 'W':
      if (!Has(rest, 3)) return 0;
      head_.wide = Switch(rest[2]);
      return 3;
    case '-':
      if (!Has(rest, 3)) return 0;
      head_.underline = Switch(rest[2]);
      return 3;
    case 'C': {
      if (!Has(rest, 3)) return 0;
      if (rest[2] != 0) {
        head_.page_lines = static_cast<uint8_t>(rest[2]);
        return 3;
      }
      if (!Has(rest, 4)) return 0;  // ESC C NUL n: n inches
      // 11 inches give 66 lines; 0 inches still give 1.
      head_.page_lines = std::max(1, kLinesPerInch * static_cast<uint8_t>(rest[3]));
      return 4;
    }
    default: drop(rest.substr(0, 2)); return 2;
  }
}

// ESC, a group character, a parameter letter, then values each ended by a
// letter, lower case while the code goes on ("ESC (s0p12h10v0s0b8T"); or
// ESC ( and a symbol set ("ESC (8U").
size_t PrinterInterpreter::takePclEscape(std::string_view rest) {
  const char group = rest[1];
  if (group != '(' && group != '&' && group != '*' && group != ')') {
    drop(rest.substr(0, 2));
    return 2;
  }
  if (!Has(rest, 3)) return 0;
  const char kind = rest[2];
  // A lower-case kind comes before the first value; otherwise, as in ESC (8U, the value starts
  // right after the group.
  size_t at = IsPclParameterLetter(kind) ? 3 : 2;
  bool known = at == 3 || group == '(';  // a symbol set is taken as it is
  // Changes gather in a copy and reach head_ only when every part is known: in ESC &l66p2X the 66
  // is read, but X is unknown, so the whole code is dropped and the page length stays.
  PrintHead changed = head_;
  for (;;) {
    const size_t start = at;
    while (at < rest.size() && (IsDigit(rest[at]) || rest[at] == '.' || rest[at] == '+' || rest[at] == '-')) ++at;
    if (at >= rest.size()) {
      if (rest.size() <= kLongestCode) return 0;
      drop(rest.substr(0, 2));
      return 2;
    }
    const char letter = rest[at];
    const bool last = !IsPclParameterLetter(letter);
    const double value = NumberIn(rest.substr(start, at - start));
    // Upper case stands for both forms, so 12h inside a code and 12H at its end set the same
    // pitch.
    const char what = static_cast<char>(last ? letter : letter - 32);
    ++at;
    if (group == '(' && kind == 's') {
      if (what == 'H' && value > 0) changed.pitch = value;
      if (what == 'B') changed.bold = value > 0;
    } else if (group == '&' && kind == 'l' && what == 'P' && value >= 1) {
      changed.page_lines = static_cast<int>(value);
    } else if (group == '&' && kind == 'd' && (what == 'D' || what == '@')) {
      changed.underline = what == 'D';
    } else if (!(group == '(' && (kind == 's' || IsDigit(kind)))) {
      known = false;
    }
    if (last) break;
  }
  if (!known) {
    drop(rest.substr(0, at));
    return at;
  }
  head_.pitch = changed.pitch;
  head_.bold = changed.bold;
  head_.underline = changed.underline;
  head_.page_lines = changed.page_lines;
  return at;
}

size_t PrinterInterpreter::takeType4Escape(std::string_view rest) {
  switch (rest[1]) {
    case 'b': head_.bold = true; return 2;
    case 'c': head_.bold = false; return 2;
    case 'L': case 'f': break;
    default: drop(rest.substr(0, 2)); return 2;
  }
  const size_t length = DollarEnded(rest);
  if (length <= 2) {
    if (length == 2) drop(rest.substr(0, 2));
    return length;
  }
  // Cuts off ESC, the letter and the "$". In the example the first number is 528, and 528 / 8 sets
  // 66 lines. For a page length, a value under 8 is ignored, as it would give 0 lines.
  const std::string_view fields = rest.substr(2, length - 3);  // ",528,527,"
  const double first = NumberIn(fields.substr(fields.empty() || fields[0] != ',' ? 0 : 1));
  if (rest[1] == 'f') {
    head_.underline = first != 0;
  } else if (first >= kType4UnitsPerLine) {
    head_.page_lines = static_cast<int>(first) / kType4UnitsPerLine;
  }
  return length;
}

size_t PrinterInterpreter::takeType6Escape(std::string_view rest) {
  switch (rest[1]) {
    case '2':
      if (!Has(rest, 3)) return 0;
      head_.page_lines = std::max(1, static_cast<int>(static_cast<uint8_t>(rest[2])));
      return 3;
    case '6': head_.pitch = kPica; head_.condensed = false; return 2;
    case 'C': head_.wide = true; return 2;
    case 'Z': head_.wide = false; return 2;
    case '7': head_.bold = true; return 2;
    case '9': head_.bold = false; return 2;
    case 'U': head_.underline = true; return 2;
    case 'V': head_.underline = false; return 2;
    default: drop(rest.substr(0, 2)); return 2;
  }
}

void PrinterInterpreter::print(char32_t ch) {
  const double cell = head_.cell();
  PrintedRun* last = page_.runs.empty() ? nullptr : &page_.runs.back();
  // Comparing doubles exactly works here because x was set from end() after the last character. A
  // carriage return or a changed mode breaks the match and starts a new run.
  const bool continues = last && last->line == head_.line && last->cell == cell && last->bold == head_.bold &&
                         last->underline == head_.underline && last->wide == head_.wide && last->end() == head_.x;
  if (!continues) {
    page_.runs.push_back({head_.line, head_.x, cell, head_.bold, head_.underline, head_.wide, {}});
    last = &page_.runs.back();
  }
  last->text += ch;
  head_.x = last->end();
}

void PrinterInterpreter::lineFeed() {
  if (++head_.line >= head_.page_lines) endPage();
}

void PrinterInterpreter::endPage() {
  page_.page_lines = head_.page_lines;
  // A page of plain spaces is not sent, so a form feed right after a full page adds no empty one.
  // Underlined spaces leave a visible stroke and count as print.
  const bool printed = std::any_of(page_.runs.begin(), page_.runs.end(), [](const PrintedRun& r) {
    return r.text.find_first_not_of(U' ') != std::u32string::npos || r.underline;
  });
  if (printed && sink_) sink_(page_);
  // Only the runs and the position start over; pitch, styles and page length carry on to the next
  // page.
  page_.runs.clear();
  head_.line = 0;
  head_.x = 0;
}

void PrinterInterpreter::drop(std::string_view code) {
  std::string name = CodeName(code);
  // A name is listed once, in the order first met.
  if (std::find(unknown_.begin(), unknown_.end(), name) == unknown_.end()) unknown_.push_back(std::move(name));
}

InterpretedJob InterpretPrinterJob(std::string_view bytes, int printer_type) {
  InterpretedJob job;
  // The page is copied because the interpreter clears its runs once the sink returns.
  PrinterInterpreter interpreter(printer_type, [&](const PrintedPage& page) { job.pages.push_back(page); });
  interpreter.feed(bytes);
  interpreter.finish();
  job.unknown_codes = interpreter.unknownCodes();
  return job;
}

}  // namespace shop::print
