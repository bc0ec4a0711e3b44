/*
 * Finds an executable and replaces the running process with it. A search runs through the starting
 * directory and then PATH, testing each candidate on the file system, and the path it gives is
 * what the caller passes on to replace. There the hook runs first and execv second, so code after
 * execv runs only on failure. The recording variant answers from its map and keeps a log of
 * searches and calls instead.
 */
#include "platform/chain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace shop::platform {
namespace {

// The regular-file test matters because a directory usually carries the execute bit too and would
// pass access alone.
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string CurrentDirectory() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

std::string OwnDirectory() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return CurrentDirectory();
  // readlink writes no terminating zero, so the string is built from the returned length.
  std::string exe(buf, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  // For "/prog" the slash is at 0 and one character is kept, giving "/" and not an empty name.
  return slash == std::string::npos ? CurrentDirectory() : exe.substr(0, slash == 0 ? 1 : slash);
}

// The directories of a PATH value in order; an empty element is the current
// directory, as the shell takes it.
std::vector<std::string> SplitSearchPath(const std::string& path) {
  std::vector<std::string> dirs;
  size_t start = 0;
  while (true) {
    size_t colon = path.find(':', start);
    std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    dirs.push_back(dir.empty() ? CurrentDirectory() : dir);
    // Testing after the push keeps a trailing empty element: "/bin:" gives "/bin" and the current
    // directory.
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return dirs;
}

}  // namespace

// The environment is held by reference, so it must outlive the chain.
ProcessChain::ProcessChain(const Environment& env, std::function<void()> before_replace)
    : env_(env), before_replace_(std::move(before_replace)) {}

std::optional<std::string> ProcessChain::find(const std::string& name, SearchFirst first) {
  if (name.empty()) return std::nullopt;
  // A name with a slash is taken as a path and tested alone, without any directory search.
  if (name.find('/') != std::string::npos) {
    return IsExecutableFile(name) ? std::optional<std::string>(name) : std::nullopt;
  }
  std::vector<std::string> dirs{first == SearchFirst::OwnDirectory ? OwnDirectory() : CurrentDirectory()};
  if (auto path = env_.get("PATH"); path && !path->empty()) {
    for (auto& dir : SplitSearchPath(*path)) dirs.push_back(std::move(dir));
  }
  for (const auto& dir : dirs) {
    std::string candidate = dir + (dir.ends_with('/') ? "" : "/") + name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

Status ProcessChain::replace(const std::string& path, const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // The pointers borrow from argv, which stays alive across execv; the null added below ends the
  // list.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  if (args.empty()) args.push_back(const_cast<char*>(path.c_str()));
  args.push_back(nullptr);
  if (before_replace_) before_replace_();
  ::execv(path.c_str(), args.data());
  // errno is taken here, before the output call below can change it.
  Status failed = Status::FromErrno("cannot start", path, errno);
  // The terminal is restored by now: the reason goes to the shell.
  std::fprintf(stderr, "%s\n", failed.message().c_str());
  return failed;
}

std::optional<std::string> RecordingChain::find(const std::string& name, SearchFirst first) {
  searches_.push_back(first);
  auto it = programs_.find(name);
  if (it == programs_.end()) return std::nullopt;
  return it->second;
}

Status RecordingChain::replace(const std::string& path, const std::vector<std::string>& argv) {
  // The call is recorded even when failReplace has set an error to return.
  calls_.push_back({path, argv});
  return failure_;
}

}  // namespace shop::platform
