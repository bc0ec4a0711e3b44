#include "platform/chain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace shop::platform {
namespace {

// The regular-file test matters because a directory usually carries the execute bit too and would
// pass access alone.
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// The directory of the running executable; empty when it cannot be told.
std::string OwnDirectory() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? DirectoryOf(std::string(buf, static_cast<size_t>(n))) : std::string();
}

// The absolute directories of a PATH value in order. An empty or relative
// element stands for the current directory (or one below it), which is
// never searched.
std::vector<std::string> SplitSearchPath(const std::string& path) {
  std::vector<std::string> dirs;
  size_t start = 0;
  while (true) {
    const size_t colon = path.find(':', start);
    std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (dir.starts_with('/')) dirs.push_back(std::move(dir));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return dirs;
}

std::optional<std::string> Resolved(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::optional<std::string>(buf) : std::nullopt;
}

// How a user other than root and this one could change what is at path;
// empty when none could. Others may write a directory with the sticky bit:
// they cannot rename or remove what is not theirs there.
std::string OthersCanChange(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return path + " cannot be checked: " + std::strerror(errno);
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) return path + " belongs to another user";
  const bool others_write = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (others_write && !(S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX))) return "other users can write " + path;
  return {};
}

// The first way another user could change dir or a directory above it.
std::string OthersCanChangeFrom(std::string dir) {
  for (;; dir = DirectoryOf(dir)) {
    if (std::string why = OthersCanChange(dir); !why.empty()) return why;
    if (dir == "/") return {};
  }
}

}  // namespace

std::string UntrustedProgram(const std::string& path) {
  const std::optional<std::string> file = Resolved(path);
  const std::optional<std::string> found_in = Resolved(DirectoryOf(path));
  if (!file || !found_in) return path + " cannot be checked: " + std::strerror(errno);
  if (std::string why = OthersCanChange(*file); !why.empty()) return why;
  if (std::string why = OthersCanChangeFrom(DirectoryOf(*file)); !why.empty()) return why;
  return OthersCanChangeFrom(*found_in);  // where a link to it may lie
}

// The environment is held by reference, so it must outlive the chain.
ProcessChain::ProcessChain(const Environment& env, std::function<void()> before_replace)
    : env_(env), before_replace_(std::move(before_replace)) {}

FoundProgram ProcessChain::find(const std::string& name) {
  FoundProgram found;
  if (name.empty()) return found;
  std::vector<std::string> candidates;
  if (name.find('/') != std::string::npos) {
    candidates.push_back(name);
  } else {
    std::vector<std::string> dirs{OwnDirectory()};
    if (auto path = env_.get("PATH")) {
      for (auto& dir : SplitSearchPath(*path)) dirs.push_back(std::move(dir));
    }
    for (const auto& dir : dirs) {
      if (!dir.empty()) candidates.push_back(dir + (dir.ends_with('/') ? "" : "/") + name);
    }
  }
  for (const auto& candidate : candidates) {
    if (!IsExecutableFile(candidate)) continue;
    if (std::string why = UntrustedProgram(candidate); !why.empty()) {
      if (found.refused.empty()) found.refused = name + " in " + DirectoryOf(candidate) + " is not run: " + why;
      continue;
    }
    return {candidate, ""};
  }
  return found;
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

FoundProgram RecordingChain::find(const std::string& name) {
  lookups_.push_back(name);
  auto it = programs_.find(name);
  return it == programs_.end() ? FoundProgram{} : it->second;
}

Status RecordingChain::replace(const std::string& path, const std::vector<std::string>& argv) {
  // The call is recorded even when failReplace has set an error to return.
  calls_.push_back({path, argv});
  return failure_;
}

}  // namespace shop::platform
