#pragma once
// What start-up fills: SystemDate, ShopConfig, FileDirectory, MenuProgram, DisplayCodes.
#include <array>
#include <string>

namespace shop::frame {

struct ShopState {
  // Kr1.Mas: entry J (1 to 20) describes logical file J; fields 1 to 6 are
  // data drive, index drive, (kept), record length, file name, indexed flag.
  std::array<std::array<std::string, 8>, 22> FileDirectory;
};

}  // namespace shop::frame
