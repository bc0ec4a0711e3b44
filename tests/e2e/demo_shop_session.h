/*
 * Gives each test its own demo shop directory and a terminal session running the menu program in
 * it. SetUp() makes the shop, startMenu() starts the program on a fixed clock, and the test then
 * types keys and reads the screen, the printer file and the directory. TearDown() deletes the
 * directory.
 */
#pragma once
// The suite's menu program E$KOR on a demo shop in a real terminal (tmux,
// 80 x 25), the programs found beside it, the printer a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/e2e/tmux_session.h"

namespace shop::e2e {

class DemoShopE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    // Test name and process id together keep tests running at the same time apart.
    dir_ = std::filesystem::temp_directory_path() /
           (::testing::UnitTest::GetInstance()->current_test_info()->name() + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    const std::string make = ShellQuote(BinDir() + "/shopdata") + " demo " + ShellQuote(dir_.string()) + " > /dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // E$KOR, then its exit status in the pane.
  std::unique_ptr<TmuxSession> startMenu() {
    TmuxSession::Options options;
    options.working_dir = dir_.string();
    options.env["SHOP_CLOCK"] = "2026-06-15 10:30";
    options.env["SHOP_PRINTER"] = printerFile();
    options.env["PATH"] = BinDir() + ":" + std::getenv("PATH");
    // Quoting stops the shell from expanding the $ in the program's name. The sleep keeps the pane
    // open so that the exit status can still be read.
    const std::string menu = ShellQuote(BinDir() + "/E$KOR") + "; echo \"menu ended $?\"; sleep 60";
    auto session = std::make_unique<TmuxSession>("sh -c " + ShellQuote(menu), options);
    EXPECT_TRUE(session->started());
    EXPECT_TRUE(session->waitFor("Select Program")) << session->lastCapture();
    return session;
  }

  std::string printerFile() const { return (dir_ / "PRINTER.OUT").string(); }
  std::string printed() const {
    std::ifstream in(printerFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Looks only at the directory's top level, for names that start with Tm or contain $$$.
  bool sortFilesGone() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("Tm", 0) == 0 || name.find("$$$") != std::string::npos) return false;
    }
    return true;
  }

  std::filesystem::path dir_;
};

}  // namespace shop::e2e
