/*
 * Exercises program lookup along PATH, the ownership and permission checks on what it finds, and
 * replacement of the running process. The programs are real files in a scratch tree, while PATH
 * comes from an in-memory environment that a test sets before it calls find. A lookup answers with
 * a path when a program was taken, and with a refusal text when one was found but turned down. A
 * replacement that succeeds does not return, so that test runs it in a forked child.
 */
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

// Temporary directories a, b and cwd, each able to hold programs. The
// program looked up is none that lies beside the test itself.
class ProcessChainTest : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time apart. Tests within one process
  // reuse the name, which works because the destructor removes the tree.
  ProcessChainTest() {
    root_ = fs::temp_directory_path() / ("chain_test_" + std::to_string(::getpid()));
    for (const char* dir : {"a", "b", "cwd"}) fs::create_directories(root_ / dir);
  }
  ~ProcessChainTest() override {
    // Leave the tree before removing it, or the process would stand in a deleted directory and
    // later calls for the current path would fail.
    if (!old_cwd_.empty()) fs::current_path(old_cwd_);
    fs::remove_all(root_);
  }

  std::string dir(const char* name) const { return (root_ / name).string(); }
  // The default mode 0700 gives group and others no write access, whatever the umask. The
  // temporary stream closes at the end of its statement, so the text is written before a mode such
  // as 0400 takes the write bit away.
  void putProgram(const char* in, const char* name, fs::perms perms = fs::perms::owner_all) {
    fs::path path = root_ / in / name;
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, perms);
  }
  void enterCwd() {
    old_cwd_ = fs::current_path();
    fs::current_path(root_ / "cwd");
  }

  // Declared before chain, which is built from it: members are initialised in order of
  // declaration.
  MapEnvironment env;
  ProcessChain chain{env, nullptr};

 private:
  fs::path root_;
  fs::path old_cwd_;
};

TEST_F(ProcessChainTest, FindsTheFirstExecutableOnThePath) {
  // Readable but with no execute bit, so not even root could run it and the lookup must go on to
  // b.
  putProgram("a", "T$MENU", fs::perms::owner_read);
  putProgram("b", "T$MENU");
  env.set("PATH", dir("a") + ":" + dir("b"));
  EXPECT_EQ(chain.find("T$MENU").path, dir("b") + "/T$MENU");
  EXPECT_EQ(chain.find("t$menu").path, std::nullopt);
}

// A file of that name in the shop directory could be anyone's: the current
// directory is never searched, nor an empty or relative element of PATH.
TEST_F(ProcessChainTest, NeverLooksInTheCurrentDirectory) {
  putProgram("cwd", "T$MENU");
  enterCwd();
  // The empty element, the dot and ../cwd all lead to the program just put there, so a lookup that
  // followed one of them would find it. The refusal text stays empty too: such elements are passed
  // over, not reported.
  env.set("PATH", ":.:cwd:../cwd");
  EXPECT_EQ(chain.find("T$MENU").path, std::nullopt);
  EXPECT_EQ(chain.find("T$MENU").refused, "");
  putProgram("b", "T$MENU");
  env.set("PATH", ".:" + dir("b"));
  EXPECT_EQ(chain.find("T$MENU").path, dir("b") + "/T$MENU");
}

TEST_F(ProcessChainTest, SkipsDirectoriesAndMissesWhatIsNowhere) {
  // A directory usually carries execute bits, so a check of the permission alone would take it for
  // a program.
  fs::create_directory(fs::path(dir("a")) / "T$MENU");
  env.set("PATH", dir("a"));
  EXPECT_EQ(chain.find("T$MENU").path, std::nullopt);
}

TEST_F(ProcessChainTest, LooksBesideTheRunningExecutable) {
  fs::path self = fs::read_symlink("/proc/self/exe");
  env.set("PATH", dir("a"));
  EXPECT_EQ(chain.find(self.filename().string()).path, self.string());
}

// A program another user could have put in place or changed is not run:
// its file, the directories above it and the directory it is found in must
// be root's or this user's and writable by no one else; a sticky directory
// keeps others from replacing a file that is not theirs.
TEST_F(ProcessChainTest, RefusesAProgramAnotherUserCouldHaveChangedAndNamesWhy) {
  constexpr uid_t kOther = 61201;
  // Giving a file to another user takes root, so the ownership cases are skipped for everyone
  // else.
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    mode_t dir_mode;
    mode_t file_mode;
    bool other_owns_dir, other_owns_file;
    std::string why;  // empty: taken
  };
  const std::string d = dir("a");
  // The setgid bit in 02775 protects nothing, unlike the sticky bit in 01777, and even the sticky
  // bit does not excuse a file that belongs to someone else.
  const Case cases[] = {
      {"private directory", 0755, 0755, false, false, ""},
      {"group-writable directory", 02775, 0755, false, false, "other users can write " + d},
      {"world-writable directory", 0777, 0755, false, false, "other users can write " + d},
      {"sticky world-writable directory", 01777, 0755, false, false, ""},
      {"group-writable file", 0755, 0775, false, false, "other users can write " + d + "/T$MENU"},
      {"another user's file", 0755, 0755, false, true, d + "/T$MENU belongs to another user"},
      {"another user's file in a sticky directory", 01777, 0755, false, true, d + "/T$MENU belongs to another user"},
      {"another user's directory", 0755, 0755, true, false, d + " belongs to another user"},
  };
  putProgram("a", "T$MENU");
  putProgram("b", "T$MENU");
  for (const Case& c : cases) {
    if ((c.other_owns_dir || c.other_owns_file) && !root) continue;
    // Both owners and both modes are set anew for each case, so none inherits from the one before.
    // A group of -1 leaves the group as it is.
    ASSERT_EQ(::chown(d.c_str(), c.other_owns_dir ? kOther : ::geteuid(), static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chown((d + "/T$MENU").c_str(), c.other_owns_file ? kOther : ::geteuid(), static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(d.c_str(), c.dir_mode), 0);
    ASSERT_EQ(::chmod((d + "/T$MENU").c_str(), c.file_mode), 0);
    env.set("PATH", d);
    const FoundProgram alone = chain.find("T$MENU");
    // This gives the bare reason; find puts the program name and the directory in front of it.
    EXPECT_EQ(UntrustedProgram(d + "/T$MENU"), c.why) << c.name;
    if (c.why.empty()) {
      EXPECT_EQ(alone.path, d + "/T$MENU") << c.name;
      continue;
    }
    EXPECT_EQ(alone.path, std::nullopt) << c.name;
    EXPECT_EQ(alone.refused, "T$MENU in " + d + " is not run: " + c.why) << c.name;
    // A refusal does not end the search: the copy in b is still reached.
    env.set("PATH", d + ":" + dir("b"));
    EXPECT_EQ(chain.find("T$MENU").path, dir("b") + "/T$MENU") << c.name << ": a sound one further on is taken";
  }
  ASSERT_EQ(::chown(d.c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chmod(d.c_str(), 0755), 0);
}

TEST_F(ProcessChainTest, ADirectoryAboveOrALinkedFileMustBeSoundToo) {
  const fs::path shared = fs::path(dir("a")) / "shared";
  fs::create_directories(shared / "bin");
  putProgram("b", "T$MENU");
  fs::copy_file(fs::path(dir("b")) / "T$MENU", shared / "bin" / "T$MENU");
  // Set explicitly because the umask trims the mode of a newly created directory. The reason must
  // name shared, although the program lies one level further down in bin.
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  env.set("PATH", (shared / "bin").string());
  EXPECT_EQ(chain.find("T$MENU").refused, "T$MENU in " + (shared / "bin").string() + " is not run: other users can write " +
                                             shared.string());
  fs::create_directories(fs::path(dir("cwd")) / "links");
  fs::create_symlink(shared / "bin" / "T$MENU", fs::path(dir("cwd")) / "links" / "T$MENU");
  env.set("PATH", dir("cwd") + "/links");
  EXPECT_EQ(chain.find("T$MENU").path, std::nullopt) << "a link from a sound directory to a file others can replace";
  // With the target's directory closed to others the same link is accepted, and the result is the
  // link's own path, not that of its target.
  ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
  EXPECT_EQ(chain.find("T$MENU").path, dir("cwd") + "/links/T$MENU");
}

TEST_F(ProcessChainTest, ReplaceRunsTheHookThenTheProgramWithItsArguments) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    shop::testing::ArmChildWatchdog();
    ProcessChain replacing(env, [] { ::setenv("HOOK_RAN", "yes", 1); });
    // Exit code 7 needs both the hook's variable in the new program's environment and the
    // arguments passed on intact. A hook that did not run gives the shell's 1, and a replace that
    // returns gives 99.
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
  Status started = failing.replace(dir("a") + "/T$MENU", {"T$MENU"});
  EXPECT_FALSE(started.ok());
  EXPECT_EQ(started.err(), ENOENT);
  EXPECT_NE(started.message().find("T$MENU"), std::string::npos);
  // The hook has already run by the time the failed start is reported, so a caller that gets an
  // error back must reckon with its effects.
  EXPECT_EQ(hooks, 1);
}

}  // namespace
}  // namespace shop::platform
