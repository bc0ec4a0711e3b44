#pragma once
// Golden printer output: the printed bytes, control codes included, kept in a
// file beside the test. A mismatch shows a diff of the visible lines and
// writes the actual bytes next to the golden (NAME.actual);
// SHOP_UPDATE_GOLDEN=1 rewrites the golden instead (read it line by line
// before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace shop::testing {

// Control bytes shown as <ESC>, <0F> and so on; lines split at LF.
inline std::vector<std::string> VisibleLines(const std::string& bytes) {
  std::vector<std::string> lines(1);
  for (unsigned char c : bytes) {
    if (c == '\n') {
      lines.emplace_back();
    } else if (c == 0x1b) {
      lines.back() += "<ESC>";
    } else if (c < 0x20 || c >= 0x7f) {
      static const char* kHex = "0123456789ABCDEF";
      lines.back() += std::string("<") + kHex[c >> 4] + kHex[c & 15] + ">";
    } else {
      lines.back() += static_cast<char>(c);
    }
  }
  return lines;
}

inline std::string LineDiff(const std::string& expected, const std::string& actual) {
  const auto want = VisibleLines(expected), got = VisibleLines(actual);
  std::ostringstream out;
  const size_t n = std::max(want.size(), got.size());
  int shown = 0;
  for (size_t i = 0; i < n && shown < 40; ++i) {
    const std::string w = i < want.size() ? want[i] : "(none)";
    const std::string g = i < got.size() ? got[i] : "(none)";
    if (w == g) continue;
    out << "line " << i + 1 << "\n  golden: " << w << "\n  actual: " << g << "\n";
    ++shown;
  }
  return out.str();
}

// Compares bytes with the golden file at path (under the source tree).
inline void ExpectGolden(const std::string& path, const std::string& actual) {
  const char* update = std::getenv("SHOP_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "no golden " << path << " (SHOP_UPDATE_GOLDEN=1 writes it)";
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (expected == actual) return;
  std::ofstream(path + ".actual", std::ios::binary) << actual;
  ADD_FAILURE() << "printer output differs from " << path << " (actual in " << path << ".actual)\n"
                << LineDiff(expected, actual);
}

}  // namespace shop::testing
