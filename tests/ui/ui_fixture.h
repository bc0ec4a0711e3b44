#pragma once
// A program run on stand-in devices, with helpers to read the screen back.
#include <gtest/gtest.h>

#include <string>

#include "frame/program.h"

namespace shop::ui::testing {

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    p.os.env = &env;
    p.os.files = &files;
    p.os.clock = &clock;
    p.os.console = &console;
  }

  const platform::VideoMemory& video() const { return console.video(); }
  // Characters of row, columns from to to (inclusive).
  std::string textAt(int row, int from, int to) const {
    return video().rowText(row).substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
  }
  uint8_t attrAt(int row, int col) const { return video().attrAt(row, col); }
  uint8_t charAt(int row, int col) const { return video().charAt(row, col); }

  platform::MapEnvironment env;
  platform::MemoryFileSystem files;
  platform::FixedClock clock;
  platform::VirtualConsole console;
  Program p;
};

}  // namespace shop::ui::testing
