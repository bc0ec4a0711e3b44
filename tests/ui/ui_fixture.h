#pragma once
// A program run on stand-in devices, with helpers to read the screen back.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "tests/support/test_machine.h"
#include "tests/ui/shop_key_tables.h"
#include "ui/key_tables.h"

namespace shop::ui::testing {

using TableEntries = std::vector<std::pair<std::string, std::string>>;

class UiTest : public ::testing::Test, protected shop::testing::TestMachine {
 protected:
  UiTest() { wire(p); }

  // Puts tables straight into KeyTables, table 1 first.
  void setKeyTables(const std::vector<TableEntries>& tables) {
    p.ui.KeyTables.count = static_cast<int16_t>(tables.size());
    p.ui.KeyTables.tables.clear();
    for (const auto& entries : tables) {
      auto& table = p.ui.KeyTables.tables.emplace_back();
      for (const auto& [text, name] : entries) table.push_back({text, name});
    }
  }
  // The tables of a new shop, loaded from their file.
  void setShopKeyTables() {
    files.put("KR3.MAS", kShopKeyTables);
    ReadKeyTables(p, "KR3.MAS");
  }

  const platform::VideoMemory& video() const { return console.video(); }
  // Characters of row, columns from to to (inclusive).
  std::string textAt(int row, int from, int to) const {
    return video().rowText(row).substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
  }
  uint8_t attrAt(int row, int col) const { return video().attrAt(row, col); }
  uint8_t charAt(int row, int col) const { return video().charAt(row, col); }

  Program p;
};

}  // namespace shop::ui::testing
