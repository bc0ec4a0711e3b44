/*
 * Mixes calls to the ui layer with direct console writes and reads, and keeps no state of its own.
 */
#include "programs/physcnt/physcnt_screen.h"

#include "platform/console.h"
#include "ui/screen.h"
#include "values/print_mask.h"

namespace shop::physcnt {

void Bell(Program& p) { p.os.console->writeConsole(kBell); }

void WaitForAnyKey(Program& p) {
  int key = p.os.console->readKey();
  // An extended key arrives as 0 and then its code. Without the second read, that code would be
  // taken as the next key pressed.
  if (key == 0) key = p.os.console->readKey();
  if (key == platform::kKeyboardGone) throw platform::KeyboardGone();
}

void ShowFailure(Program& p, const std::string& detail, const std::string& message) {
  ui::ShowMessageBar(p, detail.substr(0, platform::kScreenCols - 2));
  ui::ShowErrorWaitEsc(p, message);
}

void PrintRecordLine(Program& p, int16_t row, const char* number_mask, int32_t n, const std::string& rest) {
  const frame::DisplayCodeSet& codes = p.shop.DisplayCodes;
  // The empty text only places the cursor; the console write below starts from there.
  ui::PrintAt(p, row, 2, "");
  p.os.console->writeConsole(codes.reverse + values::FormatWithMask(number_mask, {values::Decimal(n)}) + codes.normal +
                             rest);
}

}  // namespace shop::physcnt
