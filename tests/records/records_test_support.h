#pragma once
// A program whose file directory holds the customer, ticket and parameter
// files of a new shop, on a scripted kit and an in-memory file server.
#include "platform/locks.h"
#include "tests/keyed/keyed_test_support.h"

namespace shop::app::testing {

class RecordsTest : public storage::testing::KeyedTest {
 protected:
  RecordsTest() {
    p.shop.FileDirectory[1] = {"", "C", "C", "", "248", "CUSTOMER.DAT", "1", ""};
    p.shop.FileDirectory[2] = {"", "C", "C", "", "256", "TICKETS.DAT", "1", ""};
    p.shop.FileDirectory[13] = {"", "C", "C", "", "256", "PARAMS.DAT", "0", ""};
    p.os.locks = &station;
  }

  std::vector<uint8_t>& bytes(const std::string& name) { return files.bytes(name); }

  platform::MemoryLockTable server;
  platform::MemoryLockService station{server, 1};
  platform::MemoryLockService other_station{server, 2};
};

}  // namespace shop::app::testing
