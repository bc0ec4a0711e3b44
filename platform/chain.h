#pragma once
// Replacing the running program by another one, as DOS chaining did: the
// program is looked up, then started in the place of the running process;
// nothing comes back.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/status.h"

namespace shop::platform {

// A program looked up: the file to run, or why none was taken.
struct FoundProgram {
  std::optional<std::string> path;
  // When path is empty: why a file found under the name was not taken
  // (other users could have put it there); empty when none was found.
  std::string refused;
};

class Chain {
 public:
  virtual ~Chain() = default;
  // The executable file `name` beside the running program, else in the
  // first directory of PATH that holds one. Never the current directory:
  // a file is taken only where no user but root and this one could have
  // put it or changed it.
  virtual FoundProgram find(const std::string& name) = 0;
  // Replaces the running process by path with argv (argv[0] included). It
  // returns only when the program could not be started (the real one has
  // then written the reason to stderr).
  virtual Status replace(const std::string& path, const std::vector<std::string>& argv) = 0;
};

// Why the program at path must not be run, empty when it may: the file, the
// directory it is found in and every directory above the file itself (links
// resolved) must be owned by root or this user and writable by no one else,
// except a directory with the sticky bit, where others cannot rename or
// remove what is not theirs.
std::string UntrustedProgram(const std::string& path);

// The real thing: executable regular files on the host, execv.
class ProcessChain : public Chain {
 public:
  // before_replace runs just before the process is replaced (the terminal is
  // restored there); it may be empty.
  ProcessChain(const Environment& env, std::function<void()> before_replace);
  FoundProgram find(const std::string& name) override;
  Status replace(const std::string& path, const std::vector<std::string>& argv) override;
  void setBeforeReplace(std::function<void()> hook) { before_replace_ = std::move(hook); }

 private:
  const Environment& env_;
  std::function<void()> before_replace_;
};

// For tests: programs are names mapped to paths (or to a refusal); a
// replace is recorded and returns (as a real one never does), or fails when
// told to.
class RecordingChain : public Chain {
 public:
  struct Call {
    std::string path;
    std::vector<std::string> argv;
  };
  void addProgram(const std::string& name, const std::string& path) { programs_[name] = {path, ""}; }
  void refuseProgram(const std::string& name, const std::string& why) { programs_[name] = {std::nullopt, why}; }
  void failReplace(Status status) { failure_ = std::move(status); }

  FoundProgram find(const std::string& name) override;
  Status replace(const std::string& path, const std::vector<std::string>& argv) override;

  const std::vector<Call>& calls() const { return calls_; }
  // The names looked up, in order.
  const std::vector<std::string>& lookups() const { return lookups_; }

 private:
  std::map<std::string, FoundProgram> programs_;
  std::vector<Call> calls_;
  std::vector<std::string> lookups_;
  Status failure_;
};

}  // namespace shop::platform
