#pragma once

namespace shop::ui::testing {

// The key table file of a new shop: ten tables.
inline constexpr const char* kShopKeyTables =
    "10\r\n1,1,0,9,1,0,3,0,0,0\r\n"
    "27,\"ESC\"\r\n"
    "43,\"PLUS\"\r\n"
    "9,\"TAB\"\r\n13,\"CR\"\r\n32,\"SPCBR\"\r\n072,\"UP\"\r\n073,\"PGUP\"\r\n"
    "075,\"LFT\"\r\n077,\"RHT\"\r\n080,\"DOWN\"\r\n081,\"PGDN\"\r\n"
    "45,\"MINUS\"\r\n"
    "42,\"STAR\"\r\n43,\"PLUS\"\r\n45,\"HYPHEN\"\r\n";

}  // namespace shop::ui::testing
