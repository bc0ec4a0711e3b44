#pragma once
// A program on stand-in devices whose index commands go to a scripted kit
// that records the command texts it is sent.
#include <deque>
#include <string>
#include <vector>

#include "storage/keyed_access.h"
#include "tests/ui/ui_fixture.h"

namespace shop::storage::testing {

class KeyedTest : public ui::testing::UiTest {
 protected:
  KeyedTest() {
    setShopKeyTables();
    p.index.kit_entry = [this](const std::string& text) {
      sent.push_back(text);
      if (replies.empty()) return KitResult{};
      KitResult r = replies.front();
      replies.pop_front();
      return r;
    };
  }

  void reply(int status, uint32_t record = 0, std::string key = {}) {
    KitResult r;
    r.status = status;
    r.record = record;
    r.key = std::move(key);
    replies.push_back(r);
  }
  bool rowShows(int row, const std::string& text) const {
    return video().rowText(row).find(text) != std::string::npos;
  }
  void pressEsc() { console.type("\x1b"); }

  std::vector<std::string> sent;
  std::deque<KitResult> replies;
};

}  // namespace shop::storage::testing
