#pragma once
// A kit over in-memory files, and small readers of the index bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "storage/index_check.h"
#include "storage/index_format.h"
#include "storage/index_kit.h"

namespace shop::storage::kit_test {

class KitTest : public ::testing::Test {
 public:
  KitResult run(const std::string& text) { return kit.command(text); }
  // Runs a command that must succeed.
  KitResult ok(const std::string& text) {
    KitResult r = kit.command(text);
    EXPECT_EQ(r.status, 0) << text;
    return r;
  }
  std::vector<uint8_t>& map() { return fs.bytes("C:T.MAP"); }
  std::vector<uint8_t>& nodes() { return fs.bytes("C:T.IDX"); }
  format::Header header() { return format::DecodeHeader(map().data()); }
  const uint8_t* node(int n) { return nodes().data() + (n - 1) * format::kNodeSize; }
  std::vector<std::string> check() { return CheckIndex(fs, "C:T.IDX"); }

  platform::MemoryFileSystem fs;
  IndexKit kit{fs, nullptr};
};

}  // namespace shop::storage::kit_test
