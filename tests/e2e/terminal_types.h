#pragma once
// The terminal types that keys are tested under, for parameterised tests.
#include <gtest/gtest.h>

#include <string>

namespace shop::e2e {

inline const auto kTerminalTypes = ::testing::Values("xterm-256color", "tmux-256color", "screen", "linux");

// A terminal type as a test name: xterm_256color.
inline std::string TerminalTestName(const ::testing::TestParamInfo<const char*>& param) {
  std::string name = param.param;
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
}

}  // namespace shop::e2e
