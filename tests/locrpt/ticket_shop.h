#pragma once
// A small shop with tickets, written through the record modules and the
// index kit into memory files, on a fixed clock (06/15/26): what the sorted
// ticket reports print from.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/param_record.h"
#include "app/startup.h"
#include "app/ticket_record.h"
#include "platform/seqtext.h"
#include "storage/keyed_access.h"
#include "tests/startup/shop_fixture.h"
#include "tests/support/fixture_ticket.h"
#include "tests/support/golden.h"
#include "values/decimal.h"

namespace shop::testing {

// Ages below are those of the report's rule on 06/15/26.
inline std::vector<FixtureTicket> SpecialTickets() {
  // The ages noted here fit a year of 365 days and a month of 30, not the calendar. For 12/31/99
  // that is 27 * 365 + (6 - 12) * 30 + (15 - 31) = 9855 - 180 - 16 = 9659. For 04/15/26 it gives
  // 60, although 61 calendar days have passed. The rows at 29, 30, 60, 90 and 91 sit close to
  // month multiples, so moving a date by one day can change what a test covers.
  return {
      {1, "5550101", "101", "ADAMS  BOB", 1, "041526", "042026", "12", 1, 2, 1250, 88},  // 60
      {1, "5550101", "102", "ADAMS  BOB", 1, "031526", "031826", "12", 2, 1, 800, 56},   // 90
      {1, "5550101", "103", "ADAMS  BOB", 2, "031426", "032026", "15", 3, 3, 3000, 210},  // 91
      {1, "BAKER  ANN", "104", "BAKER  ANN", 0, "051626", "052026", "12", 7, 1, 500, 0},  // 29, operator 7 unknown
      {1, "5550303", "105", "CARTER JIM", 0, "061026", "", "", 1, 4, 2000, 140},          // 5, in process
      {1, "5550303", "106", "CARTER JIM", 3, "011026", "011526", "A1", 2, 1, 4500, 315},  // 155
      {1, "5550404", "107", "DAWSON LEE", 4, "051526", "", "", 2, 2, 1500, 105},          // 30, in process
      {1, "5550404", "108", "DAWSON LEE", 4, "062026", "", "", 3, 1, 700, 49},            // -5
      {1, "ELLIS  KAY", "109", "ELLIS  KAY", 5, "123199", "010500", "9", 1, 5, 9999, 700},  // 1999: 9659
      {0, "5550606", "110", "GHOST  REC", 6, "010126", "", "", 1, 1, 100, 0},              // deleted
  };
}

// MMDDYY of the day `days` before 06/15/2026.
inline std::string DaysBefore(int days) {
  using namespace std::chrono;
  // This counts real calendar days, unlike the ages noted for the special tickets: 61 days back is
  // 041526, which those count as 60.
  const year_month_day d{sys_days{2026y / June / 15} - std::chrono::days{days}};
  // Keeps a leading zero, so 6 becomes "06"; the value must be below 100 to give two digits.
  const auto two = [](unsigned v) { return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)}; };
  return two(static_cast<unsigned>(d.month())) + two(static_cast<unsigned>(d.day())) +
         two(static_cast<unsigned>(static_cast<int>(d.year()) % 100));
}

// Forty customers with one ticket each, racked at 200 to 239.
inline std::vector<FixtureTicket> FillerTickets() {
  std::vector<FixtureTicket> tickets;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(10 + i);
    // 37 and 131 share no factor, so the forty ages are all different and lie between 0 and 130,
    // in scattered order. For i = 4 the age is 148 % 131 = 17.
    const int age = (i * 37) % 131;
    // Ticket numbers rise from 111 while racks fall from 239, so sorting by location reverses the
    // ticket order and a skipped sort would show. The second date is two days after the first,
    // held at 06/15/26 for ages 0 and 1.
    tickets.push_back({1, "55520" + n, std::to_string(111 + i), "ZFILL" + n + "XYZ", static_cast<int16_t>(i % 10),
                       DaysBefore(age), DaysBefore(std::max(0, age - 2)), std::to_string(239 - i),
                       static_cast<int16_t>(1 + i % 3), static_cast<int16_t>(1 + i % 3), 100 + 25 * i, 7 * i});
  }
  return tickets;
}

// The lines of a location report that hold a ticket (those with the bar
// between the two sides), without their line end.
inline std::vector<std::string> LocationTicketLines(const std::string& printed) {
  std::vector<std::string> lines;
  for (std::string line : VisibleLines(printed)) {
    line = line.substr(0, line.rfind("<0D>"));
    if (line.size() == 122 && line[90] == '|') lines.push_back(line);
  }
  return lines;
}

class TicketShopTest : public app::testing::ShopTest {
 protected:
  // Set in the base constructor so that the date is in place before a derived fixture calls
  // startUp().
  TicketShopTest() { clock.set("06-15-2026", "10:45:00"); }

  // Kr2.Mas for one station of the printer type; then the start-up.
  void startUp(const app::StartUpOptions& options, int printer_type) {
    setStations("1", {std::to_string(printer_type) + ",0,0,0,0,0"});
    app::RunStartUp(p, options);
  }

  void writeShop(const std::vector<FixtureTicket>& tickets) {
    writeOperators();
    writeDepartments();
    writeTickets(tickets);
  }
  // The special tickets come first, then the fillers: fifty tickets numbered 101 to 150 without a
  // gap.
  void writeShop() {
    std::vector<FixtureTicket> tickets = SpecialTickets();
    for (const FixtureTicket& t : FillerTickets()) tickets.push_back(t);
    writeShop(tickets);
  }

  void writeOperators() {
    platform::SeqTextWriter out;
    const std::vector<std::string> names = {"ALICE B.", "BRIAN C.", "CARLA D."};
    // Forty entries are written whatever the number of names; those after the third have an empty
    // name and number 0. Operator 7 of ticket 104 therefore finds no name.
    for (int i = 0; i < 40; ++i) {
      out.text(i < 3 ? names[static_cast<size_t>(i)] : "");
      out.number(i < 3 ? i + 1 : 0);
      out.endEntry();
    }
    files.put("C:OPERATOR.DAT", out.bytes());
  }

  void writeDepartments() {
    const std::vector<std::string> names = {"Shirts",  "Dry Clean", "Laundry", "Pressing", "Alteration",
                                            "Leather", "Household", "Bridal",  "Storage",  "Repairs"};
    files.put("C:PARAMS.DAT", "");
    ASSERT_TRUE(storage::OpenRandomFile(p, 5, "C:PARAMS.DAT", 256));
    for (int16_t n = 1; n <= 10; ++n) {
      // A fresh record for each department keeps values of the one before from being written along
      // with the name.
      p.records.ParamRecord = frame::ParamRecordVars{};
      p.records.ParamRecord.department_name = names[static_cast<size_t>(n - 1)];
      ASSERT_TRUE(app::WriteParam(p, 5, n).ok());
    }
    storage::CloseRandomFile(p, 5);
  }

  void writeTickets(const std::vector<FixtureTicket>& tickets) {
    files.put("C:TICKETS.DAT", "");
    // The keys may be up to 17 characters long and there are 3 for each ticket; the last field is
    // the file number 2 that the later calls use.
    p.index.IndexCommandText = "C\\C:TICKETS.IDX\\17\\3\\A\\2";
    storage::ExecuteIndexCommand(p);
    storage::IndexFileCommand(p, "K", 2);
    app::OpenTicketFile(p);
    ASSERT_EQ(p.index.IndexStatus, 0);
    for (const FixtureTicket& f : tickets) writeTicket(f);
    storage::CloseIndexedFile(p, 2);
  }

  // The order matters: the record is cleared so that nothing of the previous ticket remains, then
  // filled, and the keys are taken from the filled record. The insert supplies the record number
  // that the write needs. Deleted tickets pass through here too, so they have index entries like
  // the others.
  void writeTicket(const FixtureTicket& f) {
    app::ClearTicket(p);
    FillTicketRecord(f, p.records.TicketRecord);
    storage::IndexKeyCommand(p, "I", 2, app::TicketIndexKeys(p));
    ASSERT_EQ(p.index.IndexStatus, 0);
    ASSERT_TRUE(app::WriteTicket(p, p.index.IndexRecordNumber).ok());
  }

  // The bytes of the print job the report ran in.
  std::string printed() const { return printer.jobs.empty() ? printer.current : printer.jobs.back(); }
  // TICKETS.DAT cut to five of the ten records its index names; a report
  // started by keys on program waits at the message that names both counts,
  // once: run again, one Esc dismisses it, one leaves, and nothing is printed.
  void expectCutTicketFileNamedOnce(const std::function<void()>& program, const std::string& keys) {
    files.bytes("C:TICKETS.DAT").resize(5 * 256);
    console.type(keys);
    EXPECT_THROW(program(), platform::KeyboardGone);
    EXPECT_TRUE(screenShows("TICKETS.DAT Holds 5 Records; The Index Names Record 10"));
    console.type(keys + "\x1b\x1b");
    EXPECT_EQ(exitCodeOf(program), 0);
    ASSERT_FALSE(printer.jobs.empty());
    for (const std::string& job : printer.jobs) EXPECT_EQ(job, "");
  }

  bool screenShows(const std::string& text) const {
    for (int r = 1; r <= 25; ++r) {
      if (row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }

  static std::string GoldenPath(const std::string& name) {
    return std::string(SHOP_SOURCE_DIR) + "/tests/" + name;
  }
};

}  // namespace shop::testing
