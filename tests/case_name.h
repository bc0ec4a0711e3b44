#pragma once
// Parameterised tests name their cases after the case's printed form (its
// PrintTo), so that test names and failures show the case as text, never as
// the bytes of a struct.
#include <gtest/gtest.h>

#include <string>

namespace shop::test_names {

inline bool IsNameCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The text as a test name: letters and digits kept, a minus sign before a
// number spelt "minus", every run of anything else one underscore, none at
// either end; "none" when nothing is left.
inline std::string FromText(const std::string& text) {
  std::string name;
  bool gap = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool minus = text[i] == '-' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9' &&
                       (i == 0 || !IsNameCharacter(text[i - 1]));
    if (!minus && !IsNameCharacter(text[i])) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += minus ? std::string("minus") : std::string(1, text[i]);
  }
  return name.empty() ? "none" : name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P: the case as printed.
struct Printed {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return FromText(::testing::PrintToString(info.param));
  }
};

// The same after the case's number, for tables whose cases differ only in
// blanks or other marks that a name cannot hold.
struct NumberedPrinted {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return std::to_string(info.index) + "_" + Printed()(info);
  }
};

}  // namespace shop::test_names
