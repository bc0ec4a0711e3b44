/*
 * Small keyboard and screen helpers built on the console and the shared ui routines. Key waits go
 * through WaitForKeyName, which turns raw key codes into a name, and a failure report blocks until
 * the operator answers it.
 */
#include "programs/physcnt/physcnt_screen.h"

#include <charconv>

#include "platform/console.h"
#include "platform/text.h"
#include "ui/field_entry.h"
#include "ui/key_tables.h"
#include "ui/screen.h"
#include "values/print_mask.h"

namespace shop::physcnt {

void Bell(Program& p) { p.os.console->writeConsole(kBell); }

bool WaitForAnyKey(Program& p) { return WaitForKeyName(p) == "ESC"; }

std::string WaitForKeyName(Program& p) {
  const auto read = [&p] {
    const int key = p.os.console->readKey();
    if (key == platform::kKeyboardGone) throw platform::KeyboardGone();
    return key;
  };
  const int key = read();
  // An extended key arrives as 0 and then a second code, so both are read here and neither is left
  // for the next wait; 0 then 59 is looked up as "059".
  const std::string text = key == 0 ? "0" + std::to_string(read()) : std::to_string(key);
  std::string name;
  int16_t found = 0;
  p.ui.KeyTableMask = "1";
  ui::LookupKeyName(p, text, name, found);
  p.ui.KeyTableMask.clear();
  if (found != 0) return name;
  return key == 0 ? std::string() : std::string(1, static_cast<char>(key));
}

void ShowFailure(Program& p, const std::string& detail, const std::string& message) {
  ui::ShowMessageBar(p, detail.substr(0, platform::kScreenCols - 2));
  ui::ShowErrorWaitEsc(p, message);
}

void PrintRecordLine(Program& p, int16_t row, const char* number_mask, int32_t n, const std::string& rest) {
  const frame::DisplayCodeSet& codes = p.shop.DisplayCodes;
  ui::PrintAt(p, row, 2, "");
  p.os.console->writeConsole(codes.reverse + values::FormatWithMask(number_mask, {values::Decimal(n)}) + codes.normal +
                             rest);
}

std::optional<int32_t> AskNumber(Program& p, const std::string& prompt, bool* escaped) {
  constexpr int16_t kDigits = 5;
  ui::ShowBottomLine(p, prompt);
  p.ui.KeyTableMask = "1";
  ui::FieldEntry(p, static_cast<int16_t>(prompt.size() + 2), 24, "PI", kDigits, 0);
  if (escaped) *escaped = p.ui.EntryResult == "ESC";
  const std::string typed = text::TrimBlanks(p.ui.EntryResult);
  int32_t n = 0;
  const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), n);
  // The whole text must parse, so "12A" gives nullopt, and so does the word ESC, which is why
  // escaped is a separate answer.
  if (typed.empty() || error != std::errc() || end != typed.data() + typed.size()) return std::nullopt;
  return n;
}

}  // namespace shop::physcnt
