/*
 * Runs one input field, from its empty template to the answer in EntryResult. TakeKeys reads keys
 * through a KeySource and tries each as a special key while nothing is typed; after that
 * Acceptable and Capacity decide what may join Field::typed, and CellOf says where it shows. The
 * caller gets the raw typed text or the key's name, while the formatted value goes to the screen
 * alone. KeyTableMask, AutoAdvance and EchoInput are set by the caller for one entry and put back
 * to their defaults when it ends.
 */
#include "ui/field_entry.h"

#include <algorithm>

#include "platform/keymap.h"
#include "ui/key_help.h"
#include "ui/key_tables.h"
#include "values/decimal_text.h"
#include "values/justify.h"
#include "ui/screen.h"
#include "ui/video.h"

namespace shop::ui {
namespace {

// Upper limit on what a field takes, however large a len the caller passes.
constexpr int kMaxTyped = 65;
constexpr int kEnter = 13;
constexpr int kBackspace = 8;

enum class Kind { Text, YesNo, KeyOnly, Date, PositiveInteger, Integer, PositiveDecimal, Decimal, None };

// An unknown type becomes None, which has capacity 0: it takes no characters and ends on Enter or
// a special key.
Kind KindOf(const std::string& type) {
  if (type == "A") return Kind::Text;
  if (type == "L") return Kind::YesNo;
  if (type == "K") return Kind::KeyOnly;
  if (type == "D") return Kind::Date;
  if (type == "PI") return Kind::PositiveInteger;
  if (type == "I") return Kind::Integer;
  if (type == "PF" || type == "PR") return Kind::PositiveDecimal;
  if (type == "F" || type == "R") return Kind::Decimal;
  return Kind::None;
}

struct Field {
  Kind kind;
  int16_t col, row, len, dec;
  std::string typed;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsSigned(Kind k) { return k == Kind::Integer || k == Kind::Decimal; }
bool HasPoint(Kind k) { return k == Kind::PositiveDecimal || k == Kind::Decimal; }

// Characters the field holds when full; 0 for a field that never fills.
int Capacity(const Field& f) {
  // A negative len or dec counts as 0.
  const int len = std::max<int>(f.len, 0), dec = std::max<int>(f.dec, 0);
  int n = 0;
  switch (f.kind) {
    case Kind::Text:
    case Kind::YesNo:
    case Kind::PositiveInteger: n = len; break;
    case Kind::Date: n = 6; break;
    // The extra cells are for the sign and the point: a Decimal with len 5 and dec 2 holds 9
    // characters, "-12345.67". The sign counts towards full, so an Integer of len 4 holding "1234"
    // is not full at 5 and waits for Enter.
    case Kind::Integer: n = len + 1; break;
    case Kind::PositiveDecimal: n = len + dec + 1; break;
    case Kind::Decimal: n = len + dec + 2; break;
    case Kind::KeyOnly:
    case Kind::None: n = 0; break;
  }
  return std::min(n, kMaxTyped);
}

// The floor of 0 matters because a negative count cast to size_t would ask for an enormous string.
std::string Underscores(int n) { return std::string(static_cast<size_t>(std::max(n, 0)), '_'); }

std::string Template(const Field& f) {
  switch (f.kind) {
    case Kind::Date: return "__/__/__";
    case Kind::YesNo:
    case Kind::KeyOnly:
    case Kind::None: return "_";
    case Kind::Text:
    case Kind::PositiveInteger: return Underscores(f.len);
    case Kind::Integer: return Underscores(f.len + 1);
    case Kind::PositiveDecimal:
    case Kind::Decimal: {
      std::string t = Underscores(f.kind == Kind::Decimal ? f.len + 1 : f.len);
      if (f.dec > 0) t += "." + Underscores(f.dec);
      return t;
    }
  }
  return "_";
}

// A number typed so far: "-" only first, one "." at most, at most len digits
// before it and dec after it. A field without decimals takes no "." at all:
// its template has no cell for one, and "12." would show cut to "2.".
bool NumberShapeHolds(const Field& f, const std::string& text) {
  const auto point = text.find('.');
  if (point != std::string::npos && (!HasPoint(f.kind) || f.dec <= 0 || text.find('.', point + 1) != std::string::npos))
    return false;
  // The search starts at the second character, so a leading minus passes. Kinds without a sign
  // never get this far with one, as Acceptable refuses it first.
  if (text.find('-', 1) != std::string::npos) return false;
  const std::string whole = text.substr(0, point);
  const auto digits_before = std::count_if(whole.begin(), whole.end(), IsDigit);
  // Counts everything after the point, which by now can only be digits: in "12.34" the point is at
  // 2 and the size is 5, giving 2.
  const auto digits_after = point == std::string::npos ? 0 : static_cast<long>(text.size() - point - 1);
  // With len 3 and dec 2, "-123.45" holds while "1234" and "1.234" do not.
  return digits_before <= f.len && digits_after <= f.dec;
}

bool Acceptable(const Field& f, char ch) {
  const auto c = static_cast<unsigned char>(ch);
  const bool digit = IsDigit(ch);
  switch (f.kind) {
    case Kind::Text: return c >= 32 && c <= 125;
    case Kind::YesNo: return Upper(ch) == 'Y' || Upper(ch) == 'N';
    case Kind::Date:
    case Kind::PositiveInteger: return digit;
    case Kind::Integer:
    case Kind::PositiveDecimal:
    case Kind::Decimal:
      if (!digit && !(ch == '-' && IsSigned(f.kind)) && !(ch == '.' && HasPoint(f.kind))) return false;
      // Tests the text as it would be with the new character, so the typed text keeps a valid
      // shape after every key.
      return NumberShapeHolds(f, f.typed + ch);
    case Kind::KeyOnly:
    case Kind::None: return false;
  }
  return false;
}

// Screen column of typed character number n (1-based); a date skips its slashes.
int16_t CellOf(const Field& f, int n) {
  int col = f.col + n - 1;
  // With the field at column 10, digits 1 and 2 fall on 10 and 11, digit 3 on 13 and digit 5 on
  // 16; columns 12 and 15 hold the slashes.
  if (f.kind == Kind::Date) col += n >= 5 ? 2 : n >= 3 ? 1 : 0;
  return static_cast<int16_t>(col);
}

struct Key {
  std::string text;  // "27", "072"
  int code;
  bool extended;
};

class ConsoleKeys : public KeySource {
 public:
  explicit ConsoleKeys(platform::Console& console) : console_(console) {}
  int readKey() override { return console_.readKey(); }

 private:
  platform::Console& console_;
};

// Turns the end of the keyboard into an exception, so the key loops need no exit of their own for
// it.
int ReadByte(KeySource& keys) {
  const int c = keys.readKey();
  if (c == platform::kKeyboardGone) throw platform::KeyboardGone();
  return c;
}

Key ReadKeyText(KeySource& keys) {
  const int c = ReadByte(keys);
  if (c != 0) return {std::to_string(c), c, false};
  // A zero byte announces an extended key whose scan code follows. The "0" put in front keeps the
  // key texts apart: scan code 72 gives "072", the letter H gives "72".
  const int scan = ReadByte(keys);
  return {"0" + std::to_string(scan), scan, true};
}

void AcceptCharacter(UiContext& p, Field& f, char ch) {
  f.typed += f.kind == Kind::YesNo ? Upper(ch) : ch;
  const int n = static_cast<int>(f.typed.size());
  const int16_t cell = CellOf(f, n);
  // With echo off an empty text is printed at the cell, so the character counts without being
  // shown.
  if (p.ui.EchoInput)
    PrintAt(p, f.row, cell, std::string(1, f.typed.back()));
  else
    PrintAt(p, f.row, cell, "");
  // After the second and fourth digit the slash is written again in the next cell, which the
  // following digit skips.
  if (f.kind == Kind::Date && (n == 2 || n == 4)) PrintAt(p, f.row, static_cast<int16_t>(cell + 1), "/");
  if (n == Capacity(f)) PrintAt(p, f.row, cell, "");
}

void RemoveCharacter(UiContext& p, Field& f) {
  // The cell is worked out before the character is removed, since it depends on the length. The
  // typed text must not be empty; TakeKeys checks that.
  const int16_t cell = CellOf(f, static_cast<int>(f.typed.size()));
  PrintAt(p, f.row, cell, "_");
  PrintAt(p, f.row, cell, "");
  f.typed.pop_back();
}

// Takes keys until the entry ends; returns true when a special key ended it,
// its name in name.
bool TakeKeys(UiContext& p, Field& f, const std::string& type, KeySource& keys, std::string& name) {
  for (;;) {
    const Key key = ReadKeyText(keys);
    // Special keys are looked up only while the field is empty. An Enter named by a key table then
    // returns its name "CR", whereas after typing it simply ends the entry.
    if (f.typed.empty()) {
      // Reset for each key, because the lookup leaves found unchanged on a miss.
      int16_t found = kFalse;
      LookupKeyName(p, key.text, name, found);
      if (found) return true;
    }
    if (key.extended && key.code == platform::kScanF1) {  // unless a key table names it
      ShowKeyHelp(p, p.ui.in_menu ? "menu" : type, f.len);
      continue;
    }
    // Other extended keys are dropped here; otherwise scan code 72 would be typed as an H. A
    // KeyOnly field goes no further and ends by a named key alone.
    if (key.extended || f.kind == Kind::KeyOnly) continue;
    if (key.code == kEnter) {
      // FormattedValue cuts a date at fixed places, so Enter is ignored until all six digits are
      // there.
      if (f.kind == Kind::Date && f.typed.size() < 6) continue;
      return false;
    }
    if (key.code == kBackspace) {
      if (!f.typed.empty()) RemoveCharacter(p, f);
      continue;
    }
    const int capacity = Capacity(f);
    // Keys beyond capacity are swallowed, which matters when AutoAdvance is off and a full field
    // stays open for Backspace or Enter.
    if (static_cast<int>(f.typed.size()) >= capacity || !Acceptable(f, static_cast<char>(key.code))) continue;
    AcceptCharacter(p, f, static_cast<char>(key.code));
    if (p.ui.AutoAdvance && static_cast<int>(f.typed.size()) == capacity) return false;
  }
}

std::string Justified(const std::string& value, int width, bool left) {
  int16_t mode = left ? 1 : 2, w = static_cast<int16_t>(width), number = 0;
  // A copy, since the justify routines change their text argument in place.
  std::string text = value;
  (left ? values::LeftJustify : values::RightJustify)(mode, w, number, text);
  return text;
}

std::string Formatted(const std::string& value, int width, int16_t decimals) {
  std::string text;
  int16_t w = static_cast<int16_t>(width);
  values::Decimal number = values::NumericValue(value);
  values::FormatDecimal(text, w, decimals, number);
  return text;
}

// The value as shown once the entry has ended.
std::string FormattedValue(const Field& f) {
  const std::string& v = f.typed;
  switch (f.kind) {
    // Needs the six digits TakeKeys insists on: "010203" becomes "01/02/03".
    case Kind::Date: return v.substr(0, 2) + "/" + v.substr(2, 2) + "/" + v.substr(4, 2);
    case Kind::Text: return f.len > 1 ? Justified(v, f.len, true) : v;
    case Kind::PositiveInteger: return Justified(v, f.len, false);
    case Kind::Integer: return Justified(v, f.len + 1, false);
    // Signed kinds get a width of len + 1 and the others len, the same cells Template drew before
    // the point.
    case Kind::Decimal: return f.dec > 0 ? Formatted(v, f.len + 1, f.dec) : Justified(v, f.len + 1, false);
    case Kind::PositiveDecimal: return f.dec > 0 ? Formatted(v, f.len, f.dec) : Justified(v, f.len, false);
    case Kind::YesNo:
    case Kind::KeyOnly:
    case Kind::None: return v;
  }
  return v;
}

void ShowValue(UiContext& p, const Field& f) {
  SetColour(p, kColourText);
  PrintAt(p, f.row, f.col, FormattedValue(f));
}

}  // namespace

void FieldEntry(UiContext& p, int16_t col, int16_t row, const std::string& type, int16_t len, int16_t dec) {
  ConsoleKeys keys(*p.os.console);
  FieldEntry(p, col, row, type, len, dec, keys);
}

void FieldEntry(UiContext& p, int16_t col, int16_t row, const std::string& type, int16_t len, int16_t dec,
                KeySource& keys) {
  p.ui.EntryResult.clear();
  Field f{KindOf(type), col, row == 24 ? int16_t{25} : row, len, dec, {}};
  SetColour(p, kColourText);
  PrintAt(p, f.row, f.col, Template(f));
  PrintAt(p, f.row, f.col, "");

  std::string name;
  if (TakeKeys(p, f, type, keys, name)) {
    p.ui.EntryResult = name;
  } else {
    // The text as typed, without padding: "5" in a wide number field is returned as "5" though it
    // is shown justified. With echo off the value is not shown here either.
    p.ui.EntryResult = f.typed;
    if (p.ui.EchoInput) ShowValue(p, f);
    PrintAt(p, f.row, f.col, "");
  }
  // These settings last for one entry, so a caller that loops has to set them again each time, as
  // MenuSelect does.
  p.ui.KeyTableMask.clear();
  p.ui.AutoAdvance = kTrue;
  p.ui.EchoInput = kTrue;
}

}  // namespace shop::ui
