#include "platform/chain.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "tests/support/child_watchdog.h"

namespace shop::platform {
namespace {

namespace fs = std::filesystem;

// Temporary directories a, b and cwd, each able to hold programs.
class ProcessChainTest : public ::testing::Test {
 protected:
  ProcessChainTest() {
    root_ = fs::temp_directory_path() / ("chain_test_" + std::to_string(::getpid()));
    for (const char* dir : {"a", "b", "cwd"}) fs::create_directories(root_ / dir);
  }
  ~ProcessChainTest() override {
    if (!old_cwd_.empty()) fs::current_path(old_cwd_);
    fs::remove_all(root_);
  }

  std::string dir(const char* name) const { return (root_ / name).string(); }
  void putProgram(const char* in, const char* name, fs::perms perms = fs::perms::owner_all) {
    fs::path path = root_ / in / name;
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, perms);
  }
  void enterCwd() {
    old_cwd_ = fs::current_path();
    fs::current_path(root_ / "cwd");
  }

  MapEnvironment env;
  ProcessChain chain{env, nullptr};

 private:
  fs::path root_;
  fs::path old_cwd_;
};

TEST_F(ProcessChainTest, FindsTheFirstExecutableOnThePath) {
  putProgram("a", "E$KOR", fs::perms::owner_read);
  putProgram("b", "E$KOR");
  env.set("PATH", dir("a") + ":" + dir("b"));
  EXPECT_EQ(chain.find("E$KOR", SearchFirst::CurrentDirectory), dir("b") + "/E$KOR");
  EXPECT_EQ(chain.find("e$kor", SearchFirst::CurrentDirectory), std::nullopt);
}

TEST_F(ProcessChainTest, LooksInTheCurrentDirectoryBeforeThePath) {
  putProgram("b", "E$KOR");
  putProgram("cwd", "E$KOR");
  env.set("PATH", dir("b"));
  enterCwd();
  EXPECT_EQ(chain.find("E$KOR", SearchFirst::CurrentDirectory), fs::current_path().string() + "/E$KOR");
}

TEST_F(ProcessChainTest, SkipsDirectoriesAndMissesWhatIsNowhere) {
  fs::create_directory(fs::path(dir("a")) / "E$KOR");
  env.set("PATH", dir("a"));
  EXPECT_EQ(chain.find("E$KOR", SearchFirst::CurrentDirectory), std::nullopt);
}

TEST_F(ProcessChainTest, LooksBesideTheRunningExecutable) {
  fs::path self = fs::read_symlink("/proc/self/exe");
  env.set("PATH", dir("a"));
  EXPECT_EQ(chain.find(self.filename().string(), SearchFirst::OwnDirectory), self.string());
}

TEST_F(ProcessChainTest, ReplaceRunsTheHookThenTheProgramWithItsArguments) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    shop::testing::ArmChildWatchdog();
    ProcessChain replacing(env, [] { ::setenv("HOOK_RAN", "yes", 1); });
    static_cast<void>(replacing.replace("/bin/sh", {"sh", "-c", "test \"$HOOK_RAN\" = yes && exit 7"}));
    ::_exit(99);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST_F(ProcessChainTest, ReplaceReportsAProgramThatCannotStart) {
  int hooks = 0;
  ProcessChain failing(env, [&] { ++hooks; });
  Status started = failing.replace(dir("a") + "/E$KOR", {"E$KOR"});
  EXPECT_FALSE(started.ok());
  EXPECT_EQ(started.err(), ENOENT);
  EXPECT_NE(started.message().find("E$KOR"), std::string::npos);
  EXPECT_EQ(hooks, 1);
}

}  // namespace
}  // namespace shop::platform
