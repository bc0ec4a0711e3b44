#include "ui/field_entry.h"

#include "tests/case_name.h"
#include "tests/ui/ui_fixture.h"
#include "ui/video.h"

namespace shop::ui {
namespace {

using testing::UiTest;

class FieldEntryTest : public UiTest {
 protected:
  FieldEntryTest() { setShopKeyTables(); }
};

constexpr int16_t kCol = 10, kRow = 5;

struct EntryCase {
  const char* type;
  int16_t len, dec;
  const char* keys;
  const char* result;  // EntryResult
  const char* shown;   // the field's cells afterwards, from its column
  size_t keys_left;    // keys not read: the field ended by itself
};
// The keys as a person names them: text in quotes, Enter, Ctrl+A.
std::string KeyNames(const std::string& keys) {
  std::string names, text;
  auto end_text = [&] {
    if (!text.empty()) names += " \"" + text + "\"";
    text.clear();
  };
  for (char key : keys) {
    if (key >= ' ' && key != 127) {
      text += key;
      continue;
    }
    end_text();
    names += key == '\r' ? std::string(" Enter") : " Ctrl+" + std::string(1, static_cast<char>(key + '@'));
  }
  end_text();
  return names;
}

void PrintTo(const EntryCase& c, std::ostream* os) {
  *os << "type " << c.type << " " << c.len << "." << c.dec << " keys" << KeyNames(c.keys);
}

class FieldTypes : public FieldEntryTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(FieldTypes, AcceptsOnlyWhatTheTypeAllowsAndShowsTheValueFormatted) {
  const EntryCase& c = GetParam();
  console.type(c.keys);
  p.ui.KeyTableMask = "1";
  FieldEntry(p, kCol, kRow, c.type, c.len, c.dec);
  EXPECT_EQ(p.ui.EntryResult, c.result);
  EXPECT_EQ(textAt(kRow, kCol, kCol + static_cast<int>(std::string(c.shown).size()) - 1), c.shown);
  EXPECT_EQ(console.pendingKeys(), c.keys_left);
  EXPECT_EQ(attrAt(kRow, kCol), 0x0F);
  EXPECT_EQ(console.cursorCol(), kCol);  // back on the field's first column
}

INSTANTIATE_TEST_SUITE_P(
    AllTypes, FieldTypes,
    ::testing::Values(
        EntryCase{"A", 6, 0, "abcdefX", "abcdef", "abcdef", 1},    // full: ends by itself
        EntryCase{"A", 6, 0, "ab c\r", "ab c", "ab c  ", 0},        // Enter ends early, padded
        EntryCase{"A", 4, 0, "a~\x01}\r", "a}", "a}  ", 0},         // "~" and control keys refused
        EntryCase{"A", 1, 0, "zq", "z", "z", 1},
        EntryCase{"L", 1, 0, "xay", "Y", "Y", 0},                   // only Y or N, upper-cased
        EntryCase{"L", 1, 0, "n", "N", "N", 0},
        EntryCase{"D", 6, 0, "12\r3196", "123196", "12/31/96", 0},  // Enter before six digits ignored
        EntryCase{"D", 6, 0, "0x1/0a19\x0f" "9", "010199", "01/01/99", 0},
        EntryCase{"PI", 3, 0, "\r", "", "  0", 0},                  // empty shows a lone 0
        EntryCase{"PI", 3, 0, "-7.\r", "7", "  7", 0},
        EntryCase{"PI", 3, 0, "1234", "123", "123", 1},
        EntryCase{"I", 3, 0, "-123", "-123", "-123", 0},            // len + 1 with the sign: full
        EntryCase{"I", 3, 0, "12-3\r", "123", " 123", 0},           // "-" only first
        EntryCase{"I", 3, 0, "1234\r", "123", " 123", 0},           // at most len digits
        EntryCase{"F", 3, 2, "1.2.345\r", "1.23", "   1.23", 0},    // second "." and third decimal refused
        EntryCase{"F", 3, 2, "-123.45", "-123.45", "-123.45", 0},
        EntryCase{"R", 3, 0, "-5.\r", "-5", "  -5", 0},              // no point without decimals
        EntryCase{"PF", 3, 1, "-12.34\r", "12.3", " 12.3", 0},
        EntryCase{"PR", 3, 1, "123.45", "123.4", "123.4", 1},
        EntryCase{"PF", 2, 2, ".5\r", ".5", " 0.50", 0}),
    test_names::Printed());

TEST_F(FieldEntryTest, TemplatesShowTheFieldsShape) {
  const struct {
    const char* type;
    int16_t len, dec;
    const char* shown;
  } cases[] = {{"A", 5, 0, "_____ "}, {"L", 1, 0, "_ "},   {"K", 1, 0, "_ "},
               {"D", 6, 0, "__/__/__ "}, {"I", 3, 0, "____ "}, {"PF", 3, 2, "___.__ "},
               {"F", 3, 2, "____.__ "}, {"F", 3, 0, "____ "}, {"PI", 2, 0, "__ "}};
  for (const auto& c : cases) {
    ClearToEnd(p, 1, 1);
    console.type("\x1b");
    p.ui.KeyTableMask = "1";
    FieldEntry(p, kCol, kRow, c.type, c.len, c.dec);
    EXPECT_EQ(textAt(kRow, kCol, kCol + static_cast<int>(std::string(c.shown).size()) - 1), c.shown) << c.type;
    EXPECT_EQ(p.ui.EntryResult, "ESC");
  }
}

TEST_F(FieldEntryTest, EscEndsTheFieldOnlyBeforeItsFirstCharacter) {
  console.type("a\x1b\b\x1b");
  p.ui.KeyTableMask = "1";
  FieldEntry(p, kCol, kRow, "A", 5, 0);
  EXPECT_EQ(p.ui.EntryResult, "ESC");
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(textAt(kRow, kCol, kCol + 4), "_____");  // the typed "a" was taken back
}

TEST_F(FieldEntryTest, ExtendedKeysOutsideTheTablesAreIgnored) {
  console.typeExtended(72);  // Up: not in table 1
  console.type("ab");
  console.typeExtended(72);
  console.type("\r");
  p.ui.KeyTableMask = "1";
  FieldEntry(p, kCol, kRow, "A", 5, 0);
  EXPECT_EQ(p.ui.EntryResult, "ab");
}

TEST_F(FieldEntryTest, KeyFieldEndsOnlyOnATableKey) {
  console.type("x\r\b");
  console.typeExtended(80);
  p.ui.KeyTableMask = "0001";
  FieldEntry(p, kCol, kRow, "K", 1, 0);
  EXPECT_EQ(p.ui.EntryResult, "CR");
  EXPECT_EQ(console.pendingKeys(), 3u);  // "\b" and Down not read
}

TEST_F(FieldEntryTest, DateDigitsSkipTheSlashesAndBackspaceRestoresTheCell) {
  console.type("123");
  console.type("\b");
  console.type("\x1b");  // not special once typed: ignored
  p.ui.KeyTableMask = "1";
  console.type("4596");
  FieldEntry(p, kCol, kRow, "D", 6, 0);
  EXPECT_EQ(p.ui.EntryResult, "124596");
  EXPECT_EQ(textAt(kRow, kCol, kCol + 7), "12/45/96");
}

TEST_F(FieldEntryTest, DateBackspaceAfterTheThirdDigitPutsTheUnderscoreRightOfTheSlash) {
  console.type("123\b");  // then the script runs out while the field waits
  EXPECT_THROW(FieldEntry(p, kCol, kRow, "D", 6, 0), platform::KeyboardGone);
  EXPECT_EQ(textAt(kRow, kCol, kCol + 7), "12/__/__");
  EXPECT_EQ(console.cursorCol(), kCol + 3);
}

TEST_F(FieldEntryTest, RowTwentyFourIsDrawnAndReadOnRowTwentyFive) {
  console.type("7\r");
  FieldEntry(p, 20, 24, "PI", 2, 0);
  EXPECT_EQ(textAt(25, 20, 21), " 7");
  EXPECT_EQ(textAt(24, 20, 21), std::string(2, '\0'));
  EXPECT_EQ(console.cursorRow(), 25);
}

TEST_F(FieldEntryTest, WithoutEchoNothingTypedIsShownAndTheNextFieldEchoesAgain) {
  p.ui.EchoInput = kFalse;
  p.ui.AutoAdvance = kFalse;
  console.type("4567\r");
  FieldEntry(p, kCol, kRow, "PI", 3, 0);
  EXPECT_EQ(p.ui.EntryResult, "456");  // full, but waits for Enter
  EXPECT_EQ(textAt(kRow, kCol, kCol + 2), "___");
  EXPECT_EQ(p.ui.EchoInput, kTrue);
  EXPECT_EQ(p.ui.AutoAdvance, kTrue);
  EXPECT_TRUE(p.ui.KeyTableMask.empty());

  console.type("8\r");
  FieldEntry(p, kCol, kRow, "PI", 3, 0);
  EXPECT_EQ(textAt(kRow, kCol, kCol + 2), "  8");
}

TEST_F(FieldEntryTest, AGoneKeyboardEndsTheEntry) {
  console.type("ab");
  EXPECT_THROW(FieldEntry(p, kCol, kRow, "A", 5, 0), platform::KeyboardGone);
  console.type(std::string(1, '\0'));  // an extended key cut off after its 0
  EXPECT_THROW(FieldEntry(p, kCol, kRow, "A", 5, 0), platform::KeyboardGone);
}

}  // namespace
}  // namespace shop::ui
