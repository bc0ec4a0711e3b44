#pragma once
// A built program in a directory of its own that holds no menu program, so
// that leaving it ends it back to the shell (a program looks for the menu
// beside itself): a hard link to it, or a copy where none can be made, in a
// directory made once for the process and removed when the process ends.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace shop::testing {

inline std::string ProgramAlone(const std::string& program) {
  struct Directory {
    std::string path;
    Directory() {
      char pattern[] = "/tmp/shop-programs-XXXXXX";
      path = ::mkdtemp(pattern) != nullptr ? pattern : "";
    }
    ~Directory() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  };
  static const Directory dir;
  const std::filesystem::path alone = std::filesystem::path(dir.path) / std::filesystem::path(program).filename();
  if (!std::filesystem::exists(alone)) {
    std::error_code no_link;
    std::filesystem::create_hard_link(program, alone, no_link);
    if (no_link) std::filesystem::copy_file(program, alone);
  }
  return alone.string();
}

}  // namespace shop::testing
