#pragma once
// The physical inventory on stand-in devices: the set-up files of a small
// shop, its parameter file with ten department names, a ticket file with
// its index built through the record modules and the real kit in memory,
// and a physical file written record by record.
#include <string>
#include <vector>

#include "app/param_record.h"
#include "app/startup.h"
#include "app/ticket_record.h"
#include "frame/record_codec.h"
#include "platform/console.h"
#include "programs/physcnt/physcnt.h"
#include "programs/physcnt/physical_file.h"
#include "storage/keyed_access.h"
#include "storage/network.h"
#include "tests/startup/shop_fixture.h"
#include "values/decimal_text.h"

namespace shop::physcnt::testing {

inline const std::vector<std::string> kDepartments = {"Shirts",  "Dry Clean", "Laundry", "Pressing", "Alteration",
                                                      "Leather", "Household", "Bridal",  "Storage",  "Repairs"};

struct FileTicket {
  std::string ticket;
  int16_t department = 0;
  std::string location;
  std::string customer_name = "SMITH  JOH";
  std::string amount_1 = "0";
  std::string amount_4 = "0";
  int16_t pieces = 1;
  int16_t prefix = 1;  // of the key; other programs file tickets under prefix 2
};

class PhyscntTest : public app::testing::ShopTest {
 protected:
  PhyscntTest() {
    files.put("Kr5.Mas", "");  // one station, without the network
    writeDepartments();
    createTicketIndex();
  }

  // Start-up and the program's own set-up, as main() runs them.
  void startUp() {
    app::RunStartUp(p, app::kPhyscntStartUp);
    SetUpPhysicals(p);
  }

  // Types the keys into the main menu and runs the program until they run
  // out (or Esc ends it).
  void run(const std::string& keys) {
    console.type(keys);
    try {
      PhysicalsMenu(p, state);
    } catch (const platform::KeyboardGone&) {
    } catch (const ProgramExit&) {
    }
  }

  void addTickets(const std::vector<FileTicket>& tickets) {
    app::OpenTicketFile(p);
    for (const FileTicket& t : tickets) addTicket(t);
    storage::CloseIndexedFile(p, 2);
  }

  void addCounted(const std::vector<PhysicalRecord>& records) {
    auto& bytes = files.bytes(kPhysicalFileName);
    for (const PhysicalRecord& r : records) {
      const std::string record = EncodePhysicalRecord(r);
      bytes.insert(bytes.end(), record.begin(), record.end());
    }
  }
  // n records of ticket 1 to n.
  void addCountedTickets(int n) {
    for (int i = 1; i <= n; ++i) addCounted({{"A1", frame::RightJustified(std::to_string(i), 6), "0"}});
  }

  std::vector<PhysicalRecord> counted() {
    std::vector<PhysicalRecord> records;
    const auto& bytes = files.bytes(kPhysicalFileName);
    for (size_t at = 0; at + kPhysicalRecordLength <= bytes.size(); at += kPhysicalRecordLength) {
      records.push_back(DecodePhysicalRecord(std::string_view(reinterpret_cast<const char*>(bytes.data()) + at,
                                                              kPhysicalRecordLength)));
    }
    return records;
  }

  // The lock name of the physical file, as the network layer builds it.
  static std::string physicalLock() { return storage::RecordLockName("C:TPHYSCAL.INV", 0).substr(1); }

  const std::string& printed() const { return printer.jobs.at(0); }

  PhyscntState state;

 private:
  void writeDepartments() {
    files.put("PARAMS.DAT", "");
    EXPECT_TRUE(storage::OpenRandomFile(p, 3, "C:PARAMS.DAT", 256));
    for (int16_t n = 1; n <= 10; ++n) {
      p.records.ParamRecord = frame::ParamRecordVars{};
      p.records.ParamRecord.department_name = kDepartments[static_cast<size_t>(n - 1)];
      EXPECT_TRUE(app::WriteParam(p, 3, n).ok());
    }
    storage::CloseRandomFile(p, 3);
  }

  void createTicketIndex() {
    p.index.IndexCommandText = "C\\C:TICKETS.IDX\\17\\3\\A\\1";
    storage::ExecuteIndexCommand(p);
    storage::IndexFileCommand(p, "K", 1);
    p.shop.FileDirectory[2] = {"", "C", "C", "", "256", "TICKETS.DAT", "1", ""};
  }

  void addTicket(const FileTicket& filed) {
    app::ClearTicket(p);
    frame::TicketRecordVars& t = p.records.TicketRecord;
    t.record_status = 1;
    t.customer_code = "5550100";
    t.ticket_number = filed.ticket;
    t.customer_name = filed.customer_name;
    t.department = filed.department;
    t.location = filed.location;
    t.amount_1 = values::NumericValue(filed.amount_1);
    t.amount_4 = values::NumericValue(filed.amount_4);
    t.items[0].item_pieces = filed.pieces;
    std::string code = t.customer_code, ticket = t.ticket_number, name = t.customer_name;
    app::BuildTicketKeys(p, 0, filed.prefix, code, ticket, name, filed.department);
    storage::IndexKeyCommand(p, "I", 2, p.records.TicketKeys);
    ASSERT_EQ(p.index.IndexStatus, 0) << filed.ticket;
    ASSERT_TRUE(app::WriteTicket(p, p.index.IndexRecordNumber).ok());
  }
};

}  // namespace shop::physcnt::testing
