#pragma once
// --help and --version of the full-screen tools: answered on standard
// output before the screen is taken, so that a shell user is never dropped
// into a full-screen program by asking what it is.
#include <cstdio>
#include <cstring>
#include <optional>

namespace shop::tools {

// The exit status to end with at once, or nothing when the program is to
// start: 0 after --help or --version, 2 (usage on standard error) after any
// other argument.
inline std::optional<int> AnswerInfoOptions(int argc, char** argv, const char* usage, const char* version) {
  if (argc < 2) return std::nullopt;
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (argc == 2 && !std::strcmp(argv[1], "--version")) {
    std::puts(version);
    return 0;
  }
  std::fprintf(stderr, "%s: unknown argument %s\n%s", argv[0], argv[1], usage);
  return 2;
}

}  // namespace shop::tools
