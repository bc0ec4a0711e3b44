/*
 * Runs the menu loop and one report per choice. Each pass draws the screen, turns the chosen item
 * into a number of days, readies the printer, prints the report and finishes the job before the
 * menu comes back. PrintInactivityReport opens both files, has the customers gathered in full and
 * only then formats them, so the files are open just for the length of one report.
 */
#include "programs/inactrpt/inactrpt.h"

#include <string>
#include <vector>

#include "app/customer_record.h"
#include "app/exit.h"
#include "app/startup.h"
#include "app/ticket_record.h"
#include "app/ticket_sort.h"
#include "programs/inactrpt/cash_customers.h"
#include "programs/inactrpt/inactivity_report.h"
#include "storage/keyed_access.h"
#include "storage/network.h"
#include "ui/menu.h"
#include "ui/print_progress.h"
#include "ui/printer.h"
#include "ui/report_rows.h"
#include "ui/screen.h"
#include "ui/video.h"

namespace shop::inactrpt {
namespace {

const std::string kMenuTitle = "Cash Customer Inactivity Reports     ";
const std::vector<std::string> kMenuItems = {"1   Customers Inactive Over 30 Days  ",
                                             "2   Customers Inactive Over 60 Days  ",
                                             "3   Customers Inactive Over 90 Days  "};
// Items count from 1 in steps of 30, so item 2 gives 60 days and the report name "over60";
// kMenuItems must keep that order.
constexpr int16_t kDaysPerChoice = 30;
const std::string kMenuKeyTables = "1";  // Esc

void DrawMainScreen(Program& p) {
  app::DrawProgramTitle(p, "Customer Inactivity");
  ui::ClearToEnd(p, 2, 1);
}

// The chosen item, 0 after Esc.
int16_t ChooseThreshold(Program& p) {
  ui::SetMenuWindow(p, kMenuTitle, kMenuItems, 6, 20, 0);
  ui::ShowMessageBar(p, ui::MenuLegend(p, "<Esc>"));
  ui::ShowBottomLine(p, "Select Option");
  p.ui.KeyTableMask = kMenuKeyTables;
  ui::MenuSelect(p, 0);
  return p.ui.MenuWindow.cur_row;
}

// Opens one indexed file through its record module; false (the error shown)
// when the index or the data file did not open. The data file is then
// released again; a kit slot left open is released when it is next opened.
bool OpenReportFile(Program& p, void (*open)(Program&), int16_t n) {
  // The result comes back in the shared IndexStatus, so it is tested before another index call can
  // change it.
  open(p);
  if (p.index.IndexStatus == 0) return true;
  if (storage::RandomFile* data = storage::RandomFileAt(p, n)) {
    // The name is copied before the close because ClearFile needs it afterwards.
    const std::string name = data->file->name();
    storage::CloseRandomFile(p, n);
    (void)storage::ClearFile(p, name);
  }
  return false;
}

}  // namespace

void PrintInactivityReport(Program& p, int16_t inactive_days) {
  const int16_t customers = p.records.CustomerFileNumber, tickets = p.records.TicketFileNumber;
  if (!OpenReportFile(p, app::OpenCustomerFile, customers)) return;
  // The customer file is already open here, so this exit has to close it.
  if (!OpenReportFile(p, app::OpenTicketFile, tickets)) {
    storage::CloseIndexedFile(p, customers);
    return;
  }
  (void)storage::UpdateFileSize(p, tickets);
  ui::ShowMessageBar(p, "Printing Report");
  const CashCustomerWalk walk = GatherCashCustomers(p);
  // The walk is finished before the first byte is printed, so a walk that stopped early leaves no
  // partial report and no CSV rows. Both files are closed below in either case.
  if (walk.complete) {
    ui::CsvReport csv(p);
    ui::PrintText(p, InactivityReport(app::ReportHeadOf(p), inactive_days, walk.customers, csv.sink()));
    csv.finish();
  }
  storage::CloseIndexedFile(p, customers);
  storage::CloseIndexedFile(p, tickets);
}

void RunInactivityReports(Program& p) {
  for (;;) {
    DrawMainScreen(p);
    const int16_t choice = ChooseThreshold(p);
    // Relies on ExitToMenu not returning; otherwise choice 0 would go on as a report for 0 days.
    if (choice == 0) app::ExitToMenu(p);
    const auto days = static_cast<int16_t>(kDaysPerChoice * choice);
    p.printer.report_name = "over" + std::to_string(days);
    if (!ui::ReadyPrinter(p, " <Esc>=Cancel ")) continue;
    PrintInactivityReport(p, days);
    static_cast<void>(ui::FinishReport(p));
  }
}

}  // namespace shop::inactrpt
