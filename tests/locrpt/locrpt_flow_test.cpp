#include <gtest/gtest.h>

#include <memory>

#include "app/ticket_record.h"
#include "programs/locrpt/locrpt.h"
#include "programs/locrpt/report_run.h"
#include "storage/keyed_access.h"
#include "tests/locrpt/ticket_shop.h"

namespace shop::locrpt {
namespace {

class LocrptFlow : public shop::testing::TicketShopTest {
 protected:
  LocrptFlow() {
    startUp(app::kLocrptStartUp, 8);
    writeShop(shop::testing::SpecialTickets());
    chain.addProgram("E$KOR", "/shop/E$KOR");
  }
  // The whole key string is queued before the report starts, so it has to answer the prompts in
  // order, including the Esc that ends an error message.
  int run(const std::string& keys) {
    console.type(keys);
    return exitCodeOf([&] { RunLocrpt(p); });
  }
  bool chainedToMenu() const { return chain.calls().size() == 1 && chain.calls()[0].path == "/shop/E$KOR"; }

  // A second station on the same shop files, started up as station 2.
  struct OtherStation {
    explicit OtherStation(LocrptFlow& shop) {
      shop.setStations("2", {"8,0,0,0,0,0", "8,0,0,0,0,0"});
      machine.wire(q);
      q.os.files = &shop.files;
      locks = std::make_unique<platform::MemoryLockService>(shop.lock_table, 1, 2);
      q.os.locks = locks.get();
      app::RunStartUp(q, app::kLocrptStartUp);
    }
    shop::testing::TestMachine machine;
    Program q;
    std::unique_ptr<platform::MemoryLockService> locks;
  };
};

TEST_F(LocrptFlow, EscOnTheMainScreenLeavesWithoutPrinting) {
  EXPECT_EQ(run("\x1b"), 0);
  EXPECT_TRUE(chainedToMenu());
  EXPECT_TRUE(printer.jobs.empty());
  EXPECT_TRUE(screenShows("Inventory Location/Ticket Report"));
}

TEST_F(LocrptFlow, EscAtThePrinterPromptGoesBackToTheMainPrompt) {
  EXPECT_EQ(run("+\x1b\x1b"), 0);
  EXPECT_TRUE(chainedToMenu());
  EXPECT_TRUE(printer.jobs.empty());
}

TEST_F(LocrptFlow, PlusThenMinusPrintsTheReportAndReturnsToTheMenu) {
  EXPECT_EQ(run("+-"), 0);
  EXPECT_TRUE(chainedToMenu());
  ASSERT_EQ(printer.jobs.size(), 1u);
  // Ten special tickets are written, but ticket 110 is marked deleted, which leaves 9.
  EXPECT_NE(printer.jobs[0].find("Total Tickets:                    9"), std::string::npos);
  EXPECT_TRUE(screenShows("Sorting On Location Code...Finished"));
  EXPECT_TRUE(screenShows("Sorting On Ticket #....Finished"));
}

TEST_F(LocrptFlow, ASortErrorWaitsForEscThenReturnsToTheMenu) {
  // The last special ticket is the deleted one, so this shop has a record but no live ticket to
  // sort.
  writeShop({shop::testing::SpecialTickets().back()});
  EXPECT_EQ(run("+-\x1b"), 0);
  EXPECT_TRUE(chainedToMenu());
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_EQ(printer.jobs[0], "");
}

TEST_F(LocrptFlow, AMissingTicketIndexEndsTheReportWithOneMessage) {
  ASSERT_TRUE(files.remove("C:TICKETS.IDX").ok());
  EXPECT_EQ(run("+-\x1b"), 0);
  EXPECT_TRUE(chainedToMenu());
  EXPECT_EQ(printer.jobs.at(0), "");
}

TEST_F(LocrptFlow, ATicketFileShorterThanItsIndexIsNamedOnceAndNothingIsPrinted) {
  expectCutTicketFileNamedOnce([&] { RunLocrpt(p); }, "+-");
  EXPECT_TRUE(chainedToMenu());
}

TEST_F(LocrptFlow, AMissingOperatorListEndsTheProgramBeforeTheSortLeavesItsFile) {
  ASSERT_TRUE(files.remove("C:OPERATOR.DAT").ok());
  EXPECT_EQ(run("+-"), 1);
  EXPECT_TRUE(screenShows("File C:OPERATOR.DAT Not Found"));
  EXPECT_FALSE(files.exists("C:Tm1LR1.1"));
}

// Every message is drawn when it is shown, not only at the next key: the
// sort's lines, the printing bar, the page count, and where the report went.
TEST_F(LocrptFlow, TheScreenShowsEachStepAsItHappens) {
  writeShop();  // 49 tickets: two pages
  console.keepFrames();
  console.setWorkMs(200);
  EXPECT_EQ(run("+-"), 0);
  ASSERT_EQ(printer.jobs.size(), 1u);
  size_t at = 0;
  for (const char* step : {"Sorting ...Please Stand By", "Sorting On Location Code...Finished",
                           "Sorting On Ticket #....Finished", " Printing Inventory Report ", "Printing Page 2",
                           "Printed 2 Pages To MEMORY"}) {
    const size_t shown = console.frameShowing(step, at);
    ASSERT_LT(shown, console.frames().size()) << step << " not drawn after frame " << at;
    at = shown;
  }
  EXPECT_LT(console.frameShowing("Press Any Key", at), console.frames().size());
}

// Another station adds tickets once the location sort is done: the report
// still prints the tickets of one state, every one, with whole totals.
TEST_F(LocrptFlow, TicketsAddedWhileItRunsLeaveTheReportWhole) {
  OtherStation other(*this);
  Program& q = other.q;
  int added = 0;
  console.keepFrames();
  console.onPresent([&](const platform::VideoMemory& video) {
    if (added > 0 || video.rowText(8).find("Location Code...Finished") == std::string::npos) return;
    app::OpenTicketFile(q);
    for (int i = 0; i < 3; ++i) {
      app::ClearTicket(q);
      shop::testing::FillTicketRecord({1, "5550909", std::to_string(900 + i), "NEWMAN TOM", 1, "061026", "", "", 1, 1, 100, 7},
                                      q.records.TicketRecord);
      storage::IndexKeyCommand(q, "I", 2, app::TicketIndexKeys(q));
      if (q.index.IndexStatus == 0 && app::WriteTicket(q, q.index.IndexRecordNumber).ok()) ++added;
    }
    storage::CloseIndexedFile(q, 2);
  });
  EXPECT_EQ(run("+-"), 0);
  EXPECT_EQ(added, 3);
  ASSERT_EQ(printer.jobs.size(), 1u);
  const std::string& report = printer.jobs[0];
  EXPECT_NE(report.find("Total Tickets:                    9"), std::string::npos);
  EXPECT_NE(report.find("Total Pieces:"), std::string::npos);
  EXPECT_EQ(report.find("NEWMAN"), std::string::npos);  // not in the state the sort read
  EXPECT_EQ(console.frameShowing("Cannot Be Read"), console.frames().size());
}

// Another station moves a ticket and renames its customer once the report
// has read the ticket file: both sides print the ticket as it was read, and
// the count is that of the lines.
TEST_F(LocrptFlow, ATicketChangedAfterTheReadPrintsAsReadOnBothSides) {
  OtherStation other(*this);
  Program& q = other.q;
  bool changed = false;
  console.keepFrames();
  console.onPresent([&](const platform::VideoMemory& video) {
    if (changed || video.rowText(8).find("Location Code...Finished") == std::string::npos) return;
    app::OpenTicketFile(q);
    for (int16_t r = 1; r <= 10 && !changed; ++r) {
      if (!app::ReadTicket(q, r) || q.records.TicketRecord.ticket_number != "   105") continue;
      q.records.TicketRecord.location = "77";
      q.records.TicketRecord.customer_name = "MOVED  GUY";
      changed = app::WriteTicket(q, r).ok();
    }
    storage::CloseIndexedFile(q, 2);
  });
  EXPECT_EQ(run("+-"), 0);
  ASSERT_TRUE(changed);
  ASSERT_EQ(printer.jobs.size(), 1u);
  const std::string& report = printer.jobs[0];
  EXPECT_EQ(report.find("MOVED"), std::string::npos);
  const std::vector<std::string> lines = shop::testing::LocationTicketLines(report);
  ASSERT_EQ(lines.size(), 9u);
  // Unracked, department 0: the first in location order; the fifth by ticket.
  EXPECT_EQ(lines[0].substr(0, 7), " *None*");
  EXPECT_EQ(lines[0].substr(28, 16), "105   CARTER JIM");
  EXPECT_EQ(lines[4].substr(90), "|     105     CARTER JIM        ");
  EXPECT_NE(report.find("Total Tickets:                    9"), std::string::npos);
}

}  // namespace
}  // namespace shop::locrpt
