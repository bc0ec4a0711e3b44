#include "programs/physcnt/physcnt_screen.h"

#include "platform/console.h"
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

}  // namespace shop::physcnt
