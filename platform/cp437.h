#pragma once
// Code page 437, the PC's character set: video memory holds its bytes, the
// terminal shows their Unicode equivalents.
#include <cstdint>
#include <optional>
#include <string>

namespace shop::platform {

// The glyph of a byte as the PC shows it: 0 and 255 as blanks, 1 to 31 and
// 127 as the PC's symbols (smileys, card suits, arrows ...), 128 to 254 as
// accented letters, box drawing, blocks, Greek and maths signs.
char32_t Cp437ToUnicode(uint8_t ch);

// The glyph as UTF-8 text.
std::string Cp437ToUtf8(uint8_t ch);

// A character of the basic plane as UTF-8 text.
std::string Utf8Of(char32_t u);

// A plain-ASCII stand-in for terminals without Unicode: accented letters as
// their base letter, lines as '-', '|' and '+', blocks as '#'.
char Cp437ToAscii(uint8_t ch);

// The VT100 line-drawing letter ('l' top-left corner, 'q' horizontal line
// ...) that stands for a line, corner, tee, block or shade character on a
// terminal without Unicode (double lines become single ones); 0 for any
// other character.
char Cp437ToAcsLetter(uint8_t ch);

// The byte that shows the Unicode character (a key typed as é gives 130);
// nullopt when code page 437 has no such character.
std::optional<uint8_t> UnicodeToCp437(char32_t code);

}  // namespace shop::platform
