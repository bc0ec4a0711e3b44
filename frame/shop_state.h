#pragma once
// What start-up fills: SystemDate, ShopConfig, FileDirectory, MenuProgram,
// DisplayCodes; and the operator list, read when a report begins. Set once,
// read everywhere.
#include <array>
#include <cstdint>
#include <string>

namespace shop::frame {

// ShopConfig entries with a name of their own.
inline constexpr int kShopTelephone = 0;
inline constexpr int kShopName = 1;
inline constexpr int kShopCityLine = 5;
inline constexpr int kStationCount = 6;    // StationCount, as text
inline constexpr int kStationNumber = 7;   // StationNumber: " 1" ... "20"
inline constexpr int kStationCodes = 8;    // StationCodes: six two-digit codes
inline constexpr int kShopConfigSize = 17;

// Entries of the operator list (1 to 40; entry 0 unused).
inline constexpr int kOperatorCount = 40;

// The console's control texts and the double-line box characters.
struct DisplayCodeSet {
  std::string bell;     // character 7
  std::string bold;     // ESC "[1m"
  std::string reverse;  // ESC "[1m" ESC "[7m"
  std::string normal;   // ESC "[m"
  std::array<uint8_t, 11> box{};  // 185, 186, 187, 188, 200, 201, 202, 203, 204, 205, 206
};

struct ShopState {
  std::string SystemDate;  // MM/DD/YY
  std::array<std::string, kShopConfigSize> ShopConfig;
  // Kr1.Mas: entry J (1 to 20) describes logical file J; fields 1 to 6 are
  // data drive, index drive, (kept), record length, file name, indexed flag.
  std::array<std::array<std::string, 8>, 22> FileDirectory;
  std::string MenuProgram;
  DisplayCodeSet DisplayCodes;
  std::array<std::string, kOperatorCount + 1> OperatorNames;
  std::array<int16_t, kOperatorCount + 1> OperatorNumbers{};
};

}  // namespace shop::frame
