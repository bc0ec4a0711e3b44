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

// Where a program is looked up before the directories of PATH.
enum class SearchFirst {
  CurrentDirectory,  // the directory the program runs in
  OwnDirectory,      // the directory of the running executable
};

class Chain {
 public:
  virtual ~Chain() = default;
  // The path of the executable file `name` in the first directory, then in
  // each directory of PATH; nullopt when none holds it.
  virtual std::optional<std::string> find(const std::string& name, SearchFirst first) = 0;
  // Replaces the running process by path with argv (argv[0] included). It
  // returns only when the program could not be started (the real one has
  // then written the reason to stderr).
  virtual Status replace(const std::string& path, const std::vector<std::string>& argv) = 0;
};

// The real thing: executable regular files on the host, execv.
class ProcessChain : public Chain {
 public:
  // before_replace runs just before the process is replaced (the terminal is
  // restored there); it may be empty.
  ProcessChain(const Environment& env, std::function<void()> before_replace);
  std::optional<std::string> find(const std::string& name, SearchFirst first) override;
  Status replace(const std::string& path, const std::vector<std::string>& argv) override;
  void setBeforeReplace(std::function<void()> hook) { before_replace_ = std::move(hook); }

 private:
  const Environment& env_;
  std::function<void()> before_replace_;
};

// For tests: programs are names mapped to paths; a replace is recorded and
// returns (as a real one never does), or fails when told to.
class RecordingChain : public Chain {
 public:
  struct Call {
    std::string path;
    std::vector<std::string> argv;
  };
  void addProgram(const std::string& name, const std::string& path) { programs_[name] = path; }
  void failReplace(Status status) { failure_ = std::move(status); }

  std::optional<std::string> find(const std::string& name, SearchFirst first) override;
  Status replace(const std::string& path, const std::vector<std::string>& argv) override;

  const std::vector<Call>& calls() const { return calls_; }
  const std::vector<SearchFirst>& searches() const { return searches_; }

 private:
  std::map<std::string, std::string> programs_;
  std::vector<Call> calls_;
  std::vector<SearchFirst> searches_;
  Status failure_;
};

}  // namespace shop::platform
