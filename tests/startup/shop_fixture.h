#pragma once
// A program run on stand-in devices over the set-up files of a small shop,
// which each test spoils as it needs.
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/chain.h"
#include "platform/locks.h"
#include "tests/ui/ui_fixture.h"

namespace shop::app::testing {

// One Kr2.Mas record of 64 bytes: the fields, CR LF, blanks.
inline std::string StationRecord(const std::string& fields) {
  std::string record = fields + "\r\n";
  record.resize(64, ' ');
  return record;
}

// Kr1.Mas of a new shop: customers, tickets, operators, parameters.
inline std::string NewShopDirectory() {
  std::string text;
  for (int j = 1; j <= 20; ++j) {
    switch (j) {
      case 1: text += "\"Customers\",\"C\",\"C\",\"\",248,\"CUSTOMER.DAT\",1\r\n"; break;
      case 2: text += "\"Tickets\",\"C\",\"C\",\"\",256,\"TICKETS.DAT\",1\r\n"; break;
      case 11: text += "\"Operators\",\"C\",\"C\",\"\",40,\"OPERATOR.DAT\",0\r\n"; break;
      case 13: text += "\"Params\",\"C\",\"C\",\"\",256,\"PARAMS.DAT\",0\r\n"; break;
      default: text += "\"\",\"C\",\"C\",\"\",0,\"\",0\r\n";
    }
  }
  return text;
}

// KrB1.Mas with fifteen fields.
inline constexpr const char* kShopIdentity =
    "\"Owner\",\"Best Cleaners\",\"12 Main St\",\"Suite 4\",\" Springfield \",\"IL\",\"62701\","
    "\"  217-555-0100  \",\"9\",\"10\",\"11\",\"12\",\"Tax 13\",\"Tax 14\",\"Tax 15\"\r\n";

class ShopTest : public ui::testing::UiTest {
 protected:
  ShopTest() {
    files.put("Kr1.Mas", NewShopDirectory());
    setStations("2", {"1,0,0,0,0,0", "4,0,21,0,0,0"});
    files.put("KrB1.Mas", kShopIdentity);
    files.put("KR3.MAS", ui::testing::kShopKeyTables);
  }

  // Kr2.Mas with the station count and one record per station.
  void setStations(const std::string& count, const std::vector<std::string>& stations) {
    std::string text = StationRecord(count + ",\"x\",\"y\"");
    for (const auto& codes : stations) text += StationRecord(codes);
    files.put("Kr2.Mas", text);
  }
  void setConnection(int connection) {
    connection_locks = std::make_unique<platform::MemoryLockService>(lock_table, 1, connection);
    p.os.locks = connection_locks.get();
  }

  // Runs f, which must end the program; the exit code.
  template <typename F>
  int exitCodeOf(F f) {
    try {
      f();
    } catch (const ProgramExit& exit) {
      return exit.code;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
  }

  std::string row(int r) const { return video().rowText(r); }

  std::unique_ptr<platform::MemoryLockService> connection_locks;
};

}  // namespace shop::app::testing
