// The harness itself: each session's server socket is its own and is gone
// once the session is, whether the test passed or failed.
#include "tests/e2e/tmux_session.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace shop::e2e {
namespace {

namespace fs = std::filesystem;

class TmuxSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
  // Checks that the socket is there and private while the session runs.
  static void ExpectLiveSocket(const TmuxSession& session) {
    ASSERT_TRUE(session.started());
    EXPECT_TRUE(fs::is_socket(session.socketPath())) << session.socketPath();
    const fs::perms dir = fs::status(fs::path(session.socketPath()).parent_path()).permissions();
    EXPECT_EQ(dir & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  }
  static void ExpectRemoved(const std::string& socket) {
    EXPECT_FALSE(fs::exists(socket)) << socket;
    EXPECT_FALSE(fs::exists(fs::path(socket).parent_path())) << socket;
  }
  static inline std::string socket_;
};

TEST_F(TmuxSocket, IsOwnedByOneSessionAndGoesWithIt) {
  {
    TmuxSession first("sleep 60"), second("sleep 60");
    ExpectLiveSocket(first);
    ExpectLiveSocket(second);
    EXPECT_NE(first.socketPath(), second.socketPath());
    socket_ = first.socketPath();
  }
  ExpectRemoved(socket_);
}

TEST_F(TmuxSocket, GoesAlsoWhenTheSessionWasKilledFirst) {
  {
    TmuxSession session("sleep 60");
    socket_ = session.socketPath();
    session.kill();
  }
  ExpectRemoved(socket_);
}

TEST_F(TmuxSocket, GoesAlsoWhenTheTestFails) {
  EXPECT_FATAL_FAILURE(
      {
        TmuxSession session("sleep 60");
        socket_ = session.socketPath();
        ASSERT_TRUE(false) << "the test fails here";
      },
      "the test fails here");
  ASSERT_FALSE(socket_.empty());
  ExpectRemoved(socket_);
}

}  // namespace
}  // namespace shop::e2e
