#pragma once
// F1: a one-screen help of the keys that work in the field or menu waiting
// for a key, over the screen, until Esc; the screen is put back after it.
#include <string>
#include <vector>

#include "ui/context.h"

namespace shop::ui {

// The help's lines: the keys of the key tables the mask enables, then what
// typing does in a field of the kind ("menu", or a field type as FieldEntry
// takes it: "A", "L", "K", "D", "PI", "I", "PF", "F" ...) and length.
std::vector<std::string> KeyHelpLines(const UiContext& p, const std::string& kind, int length);

// Shows them in a box and waits for Esc.
void ShowKeyHelp(UiContext& p, const std::string& kind, int length);

}  // namespace shop::ui
