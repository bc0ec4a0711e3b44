// scripts/setup.sh on a machine made of stand-in commands: which packages are
// there, whether apt-get works, whether the user is root. apt-get and sudo
// write what they are asked into a log, so a test sees every install tried.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/e2e/tmux_session.h"
#include "tests/support/shell_run.h"

namespace shop::e2e {
namespace {

namespace fs = std::filesystem;

// Runs the real setup.sh against a directory of small shell scripts that play the machine's
// commands, and checks its exit status, its output and the installs it asked for. Each SetupCase
// describes one machine and what is expected of it; makeMachine() turns it into scripts,
// runSetup() runs setup.sh with that directory as its whole PATH, and log() reads back the calls.
// The machine has to be made before the run.
enum class Apt { kInstalls, kOffline, kNone };

struct SetupCase {
  const char* name;
  const char* list;                   // the argument of setup.sh
  std::vector<std::string> missing;   // commands and pkg-config modules not there
  Apt apt;
  bool root;
  bool sudo;
  int status;
  std::vector<std::string> output;    // what setup.sh writes: all of it when it succeeds, else parts
  const char* log;                    // apt-get and sudo calls
};
// GoogleTest calls this to print the parameter, so a failure shows the case's name and not the
// bytes of the struct.
void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

// The log is compared whole, so a changed option or order of the apt-get calls in setup.sh has to
// be changed here too.
const char* const kUpdateAndInstallTmux =
    "apt-get update -qq\n"
    "apt-get install -y -qq tmux\n";

// Cases that need nothing installed have an apt-get that fails and an empty log, so even one
// attempt shows. When offline, the log stops at update: install must not be tried after it fails.
// Names in missing are commands or modules, while the output names packages: gtest becomes
// libgtest-dev.
const SetupCase kCases[] = {
    {"AllThereReachesNoNetwork", "test", {}, Apt::kOffline, true, true, 0, {}, ""},
    {"BuildNeedsNoTestPackage", "build", {"tmux", "gtest", "gmock"}, Apt::kOffline, true, true, 0, {}, ""},
    {"AMissingOneIsInstalledQuietly", "test", {"tmux"}, Apt::kInstalls, true, true, 0,
     {"setup: installing tmux\n"}, kUpdateAndInstallTmux},
    {"NotRootGoesThroughSudo", "test", {"tmux"}, Apt::kInstalls, false, true, 0, {"setup: installing tmux\n"},
     "sudo\napt-get update -qq\nsudo\napt-get install -y -qq tmux\n"},
    {"OfflineShowsAptAndNamesThePackages", "test", {"tmux", "gtest"}, Apt::kOffline, true, true, 1,
     {"Temporary failure resolving 'deb.debian.org'",
      "install these packages by hand (Debian names), then run this again: libgtest-dev tmux\n"},
     "apt-get update -qq\n"},
    {"NotRootWithoutSudo", "build", {"cmake"}, Apt::kInstalls, false, false, 1,
     {"missing: cmake; installing needs root, and there is no sudo\n",
      "install these packages by hand (Debian names), then run this again: cmake\n"},
     ""},
    {"NotDebian", "build", {"ncursesw"}, Apt::kNone, true, true, 1,
     {"missing: libncurses-dev; there is no apt-get here (not a Debian system)\n",
      "by hand (Debian names), then run this again: libncurses-dev\n"},
     ""},
    {"UnknownList", "tests", {}, Apt::kInstalls, true, true, 2, {"usage: setup.sh build|test|fuzz\n"}, ""},
};

class SetupScript : public ::testing::TestWithParam<SetupCase> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("setup_script_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "bin");
  }
  // The cases of one process share the directory's name, and create_symlink in makeMachine()
  // throws if the link already exists, so it has to go after each case.
  void TearDown() override { fs::remove_all(dir_); }

  void addCommand(const std::string& name, const std::string& body) {
    const fs::path path = dir_ / "bin" / name;
    // The stream is a temporary, closed at the end of this statement; a script still open for
    // writing could not be executed.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
  }
  bool missing(const std::string& name) const {
    const auto& gone = GetParam().missing;
    return std::find(gone.begin(), gone.end(), name) != gone.end();
  }
  // The machine of the case: every command setup.sh asks for, but those
  // missing; pkg-config and infocmp find all but the missing modules.
  void makeMachine() {
    const SetupCase& c = GetParam();
    const std::string log = ShellQuote((dir_ / "log").string());
    for (const char* command : {"cmake", "g++", "make", "pkg-config", "tmux", "sqlite3", "pdftotext", "infocmp", "clang++"})
      if (!missing(command) && std::string(command) != "pkg-config") addCommand(command, "exit 0");
    std::string modules = "exit 0";
    // Puts one test for each missing name before the final exit 0. For gtest the script reads: [
    // "$2" = gtest ] && exit 1; exit 0. The module must therefore be the second argument, after
    // one option.
    for (const std::string& module : c.missing) modules = "[ \"$2\" = " + module + " ] && exit 1; " + modules;
    if (!missing("pkg-config")) addCommand("pkg-config", modules);
    addCommand("id", c.root ? "echo 0" : "echo 1000");
    fs::create_symlink("/usr/bin/env", dir_ / "bin" / "env");
    // Logs itself, then becomes the command it was given, which logs in turn: hence the line sudo
    // before each apt-get line.
    if (c.sudo) addCommand("sudo", "echo sudo >>" + log + "; exec \"$@\"");
    const std::string tmux = ShellQuote((dir_ / "bin" / "tmux").string());
    if (c.apt == Apt::kInstalls)
      addCommand("apt-get", "echo \"apt-get $*\" >>" + log + "; [ \"$1\" = install ] && printf '#!/bin/sh\\n' >" +
                                tmux + " && /bin/chmod +x " + tmux + "; exit 0");
    if (c.apt == Apt::kOffline)
      addCommand("apt-get", "echo \"apt-get $*\" >>" + log +
                                "; echo \"W: Temporary failure resolving 'deb.debian.org'\"; exit 100");
  }
  // Runs setup.sh with nothing but the machine's commands; its output.
  std::string runSetup(int& status) {
    const std::string script = std::string(SHOP_SOURCE_DIR) + "/scripts/setup.sh";
    // env -i drops the caller's environment, so tools installed on the real machine are not found
    // through PATH. Errors are joined to the output and compared with it.
    const std::string command = "/usr/bin/env -i PATH=" + ShellQuote((dir_ / "bin").string()) + " /bin/bash " +
                                ShellQuote(script) + " " + GetParam().list + " 2>&1";
    // Inside namespace shop this is shop::testing; GoogleTest's own namespace needs the leading
    // colons.
    const testing::ShellResult ran = testing::RunShell(command);
    status = ran.exit_code;
    return ran.out;
  }
  std::string log() const {
    // With no call logged there is no file, and reading gives an empty string, which the cases
    // with an empty log expect.
    std::ifstream in(dir_ / "log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_P(SetupScript, InstallsOnlyWhatIsMissingOrNamesIt) {
  const SetupCase& c = GetParam();
  makeMachine();
  int status = -1;
  const std::string out = runSetup(status);
  EXPECT_EQ(status, c.status) << out;
  std::string all;
  for (const std::string& part : c.output) {
    EXPECT_NE(out.find(part), std::string::npos) << part << " in\n" << out;
    all += part;
  }
  // On success nothing more may be printed: with no parts listed, the output must be empty. On
  // failure other text may stand around the parts.
  if (c.status == 0) {
    EXPECT_EQ(out, all);
  }
  EXPECT_EQ(log(), c.log);
}

INSTANTIATE_TEST_SUITE_P(Machines, SetupScript, ::testing::ValuesIn(kCases), test_names::Printed());

}  // namespace
}  // namespace shop::e2e
