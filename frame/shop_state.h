#pragma once
// What start-up fills: SystemDate, ShopConfig, FileDirectory, MenuProgram, DisplayCodes.
namespace shop::frame {

struct ShopState {};

}  // namespace shop::frame
