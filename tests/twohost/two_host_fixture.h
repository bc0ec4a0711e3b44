#pragma once
// Stations on two hosts sharing one shop directory: a GlusterFS volume
// mounted by two FUSE clients in two network namespaces (run.sh makes them
// with scripts/two_hosts.sh and names them in SHOP_TWOHOST_MOUNTS and
// SHOP_TWOHOST_NETNS).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/two_host_names.h"

namespace shop::testing {

// A shop directory seen through both mounts.
class TwoHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto mounts = Pair("SHOP_TWOHOST_MOUNTS");
    if (!mounts) GTEST_SKIP() << "two hosts: not set up (tests/twohost/run.sh sets them up)";
    mounts_ = *mounts;
    netns_ = Pair("SHOP_TWOHOST_NETNS");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    name_ = std::string(info->name()) + "_" + std::to_string(::getpid());
    std::replace(name_.begin(), name_.end(), '/', '_');
    std::filesystem::create_directory(dir(0));
  }
  void TearDown() override {
    if (!name_.empty()) std::filesystem::remove_all(dir(0));
  }

  std::string dir(int host) const { return mounts_[host] + "/" + name_; }

  // A station's process enters its host's network namespace.
  void enterHost(int host) const {
    if (!netns_) return;
    const int fd = ::open((*netns_)[host].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0) ::close(fd);
  }

  std::array<std::string, 2> mounts_;
  std::optional<std::array<std::string, 2>> netns_;
  std::string name_;
};

}  // namespace shop::testing
