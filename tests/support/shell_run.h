#pragma once
// Shell command lines and files for tests: a command's exit status and its
// standard output (standard error as the line redirects it), a file's bytes.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace shop::testing {

struct ShellResult {
  int exit_code = -1;  // -1 when it could not run or a signal ended it
  std::string out;
};

inline ShellResult RunShell(const std::string& command) {
  ShellResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
  const int status = ::pclose(pipe);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The command's standard output, whatever its exit status.
inline std::string CommandOutput(const std::string& command) { return RunShell(command).out; }

// The whole file; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace shop::testing
