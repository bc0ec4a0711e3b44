#pragma once
// Prompted field entry: a template at a position, keys taken one by one,
// only the characters the field's type allows, Backspace and Enter, an end
// by itself when full, and the typed value or the name of the special key
// that ended the entry left in EntryResult.
#include <cstdint>
#include <string>

#include "ui/context.h"

namespace shop::ui {

// Field types: "A" text, "L" Y/N, "K" special key only, "D" MMDDYY date,
// "PI" positive integer, "I" integer, "PF"/"PR" positive decimal, "F"/"R"
// decimal. Row 24 is read on row 25. Reads keys from the console; throws
// platform::KeyboardGone when the keyboard is gone.
void FieldEntry(UiContext& p, int16_t col, int16_t row, const std::string& type, int16_t len, int16_t dec);

// Where a field's keys come from when not straight from the console: a
// caller that looks at keys before or after the field gives them here, one
// byte at a time as the console does (platform::kKeyboardGone at the end).
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual int readKey() = 0;
};
// The same entry, its keys read from keys.
void FieldEntry(UiContext& p, int16_t col, int16_t row, const std::string& type, int16_t len, int16_t dec,
                KeySource& keys);

}  // namespace shop::ui
