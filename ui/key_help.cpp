/*
 * Lays a help box over the screen, waits for Esc and puts the screen back. KeyHelpLines builds the
 * text from the key tables that KeyTableMask enables, putting names into words through KeyWords
 * and adding what typing does from TypingOf. ShowKeyHelp draws those lines between saving and
 * restoring the video memory and the colour attribute. It has to be called while the field's mask
 * is still set, as the mask decides which keys are listed.
 */
#include "ui/key_help.h"

#include <algorithm>
#include <map>

#include "ui/screen.h"
#include "ui/video.h"

namespace shop::ui {
namespace {

constexpr int kEsc = 27;
constexpr int16_t kTop = 4, kLeft = 10, kWidth = 60;
constexpr size_t kTableLines = 14;  // with the last three, the box fits the screen

const std::map<std::string, std::string>& KeyWords() {
  static const std::map<std::string, std::string> words = {
      {"ESC", "Esc      leave, or go back"},     {"CR", "Enter    choose or take what is typed"},
      {"TAB", "Tab      choose"},                {"SPCBR", "Space    choose"},
      {"UP", "Up       the line above"},         {"DOWN", "Down     the line below"},
      {"LFT", "Left     back"},                  {"RHT", "Right    on"},
      {"PGUP", "PgUp     the page before"},       {"PGDN", "PgDn     the next page"},
      {"PLUS", "+        continue"},              {"MINUS", "-        go on (the printer is ready)"},
      {"HYPHEN", "-        choose"},               {"STAR", "*        choose"},
      {"F1", "F1       this help"},
  };
  return words;
}

// Kind "K" and unknown kinds fall through to the last line, as neither takes typed characters.
std::string TypingOf(const std::string& kind, int length) {
  const std::string n = std::to_string(length);
  if (kind == "menu") return "an item's first letter or digit chooses it";
  if (kind == "A") return "type up to " + n + " characters; Backspace rubs out";
  if (kind == "L") return "type Y or N";
  if (kind == "D") return "type the date as MMDDYY; Backspace rubs out";
  if (kind == "PI" || kind == "I") return "type a number of up to " + n + " digits";
  if (kind == "PF" || kind == "PR" || kind == "F" || kind == "R") return "type an amount; Backspace rubs out";
  return "only the keys above";
}

}  // namespace

std::vector<std::string> KeyHelpLines(const UiContext& p, const std::string& kind, int length) {
  std::vector<std::string> lines;
  const std::string& mask = p.ui.KeyTableMask;
  // Character t of the mask stands for table t, and anything but '0' enables it. Mask characters
  // beyond the loaded tables are passed over.
  for (size_t t = 0; t < mask.size() && t < p.ui.KeyTables.tables.size(); ++t) {
    if (mask[t] == '0') continue;
    for (const auto& entry : p.ui.KeyTables.tables[t]) {
      const auto known = KeyWords().find(entry.key_name);
      // A key name without wording is shown as it is; the test below keeps a key found in several
      // tables to one line.
      const std::string line = known != KeyWords().end() ? known->second : entry.key_name;
      if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
    }
  }
  // Cut before the closing lines are added, so those always appear.
  lines.resize(std::min<size_t>(lines.size(), kTableLines));
  const bool enter_named = std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Enter", 0) == 0; });
  // A "K" field ignores a plain Enter, so none is promised for it; for other kinds the line is
  // left out when a table already gave one.
  if (kind != "K" && !enter_named) lines.push_back(kind == "menu" ? "Enter    choose the lit item" : "Enter    take what is typed");
  lines.push_back(TypingOf(kind, length));
  lines.push_back("F1       this help; Esc leaves it");
  return lines;
}

void ShowKeyHelp(UiContext& p, const std::string& kind, int length) {
  const platform::VideoMemory saved = p.os.console->video();
  const uint8_t attribute = p.ui.attribute;
  std::vector<std::string> lines = KeyHelpLines(p, kind, length);
  // Text starts two rows below the top, and a blank row and the border follow it. At most 14 + 3
  // lines give 4 + 17 + 3 = 24.
  const auto bottom = static_cast<int16_t>(kTop + lines.size() + 3);
  SetColour(p, kColourBar);
  p.os.console->video().clear(kTop, kLeft, bottom, kLeft + kWidth, p.ui.attribute);
  DrawBox(p, kTop, kLeft, bottom, kLeft + kWidth, kFalse);
  PrintAtColour(p, static_cast<int16_t>(kTop + 1), kLeft + 2, "Keys that work here", kColourBar);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Cut to 57 characters from column 12, a line ends at column 68 at the latest, clear of the
    // border at 70.
    PrintAtColour(p, static_cast<int16_t>(kTop + 2 + i), kLeft + 2, lines[i].substr(0, kWidth - 3), kColourBar);
  }
  for (int key = 0; key != kEsc;) {
    key = p.os.console->readKey();
    if (key == platform::kKeyboardGone) throw platform::KeyboardGone();
    // Read and dropped, so that a scan code of 27 is not taken for Esc.
    if (key == 0) (void)p.os.console->readKey();  // an extended key's second byte
  }
  p.os.console->video() = saved;
  p.ui.attribute = attribute;
}

}  // namespace shop::ui
