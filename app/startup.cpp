#include "app/startup.h"

#include <cctype>

#include "app/exit.h"
#include "app/key_tables.h"
#include "app/run_program.h"
#include "app/setup_files.h"
#include "frame/dates.h"
#include "platform/terminal.h"
#include "platform/text.h"
#include "ui/key_tables.h"
#include "ui/printer.h"
#include "ui/screen.h"
#include "ui/video.h"

namespace shop::app {
namespace {

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (!std::isdigit(c)) return false;
  }
  return true;
}

// The year of a DOS date "mm-dd-yyyy", or 0 when the text is not one.
int DosYear(const std::string& dos_date) {
  if (dos_date.size() != 10 || dos_date[2] != '-' || dos_date[5] != '-') return 0;
  std::string year = dos_date.substr(6);
  if (!AllDigits(dos_date.substr(0, 2)) || !AllDigits(dos_date.substr(3, 2)) || !AllDigits(year)) return 0;
  return std::stoi(year);
}

// "mm-dd-yyyy" as "mm/dd/yy"; as much of it as there is of a shorter text.
std::string SlashDate(const std::string& dos_date) {
  auto part = [&](size_t from, size_t length) { return from < dos_date.size() ? dos_date.substr(from, length) : ""; };
  return part(0, 2) + "/" + part(3, 2) + "/" + part(8, 2);
}

// The line under the date: what to do, and why when the year is past the window.
std::string ReenterMessage(int year) {
  if (year <= frame::kLastWindowedYear) return " Reenter The Date ";
  return " Year " + std::to_string(year) + ": Two-Digit Years Run " + std::to_string(frame::kFirstWindowedYear) +
         " To " + std::to_string(frame::kLastWindowedYear) + "; Reenter The Date ";
}

[[noreturn]] void EndWithInvalidDate(Program& p, int year) {
  ui::ClearToEnd(p, 1, 1);
  ui::SetColour(p, ui::kColourBar);
  ui::PrintAt(p, 10, 28, " Invalid System Date " + p.shop.SystemDate);
  ui::PrintAt(p, 18, 1, ReenterMessage(year));
  ui::SetColour(p, ui::kColourText);
  throw ProgramExit{1};
}

constexpr int16_t kWarningRow = 10, kWarningCol = 10;

// Stations whose lock file lies where locks stay on one machine would not
// keep each other out: the operator sees that before working, broken into
// rows at blanks. A
// single-station shop shares nothing, so it is not told.
void ShowLockWarning(Program& p) {
  if (p.os.files->exists(frame::kSingleStationMarker)) return;
  const std::string warning = p.os.locks ? p.os.locks->warning() : "";
  if (warning.empty()) return;
  ui::ClearToEnd(p, 1, 1);
  int16_t row = kWarningRow;
  for (const std::string& line : platform::WrapText(warning, platform::kScreenCols - kWarningCol))
    if (row < platform::kScreenRows) ui::PrintAt(p, row++, kWarningCol, line);
  ui::WaitForEsc(p);
}

// Two programs on one station number would share its work files (the sort's,
// the reports' outputs): the second is refused. Connections that give no
// station number of their own (none, 0, above 20) are station 1. A lock file
// that cannot be used is named here, before any report needs it.
void ClaimStation(Program& p) {
  if (!p.os.locks) return;
  const std::string station = text::TrimBlanks(p.shop.ShopConfig[frame::kStationNumber]);
  bool granted = false;
  const int number = frame::WholeNumberField(station).value_or(1);
  const platform::Status claimed = p.os.locks->lockSet({"SHOP STATION NUMBER " + std::to_string(number)}, false, &granted);
  if (!claimed.ok()) EndWithMessage(p, claimed.message());
  if (!granted) {
    EndWithMessage(p, "Station " + station + " Is In Use By Another Program (SHOP_CONNECTION " +
                          std::to_string(p.os.locks->connectionNumber()) + ")");
  }
}

}  // namespace

void CheckSystemDate(Program& p) {
  const std::string dos_date = p.os.clock->dosDate();
  p.shop.SystemDate = SlashDate(dos_date);
  const int year = DosYear(dos_date);
  if (year < kFirstValidYear || year > frame::kLastWindowedYear) EndWithInvalidDate(p, year);
}

void BuildDisplayCodes(Program& p) {
  auto& codes = p.shop.DisplayCodes;
  codes.bell = "\x07";
  codes.bold = "\x1b[1m";
  codes.reverse = "\x1b[1m\x1b[7m";
  codes.normal = "\x1b[m";
  codes.box = {185, 186, 187, 188, 200, 201, 202, 203, 204, 205, 206};
}

void RunStartUp(Program& p, const StartUpOptions& options) {
  p.ui.EchoInput = ui::kTrue;
  p.ui.AutoAdvance = ui::kTrue;
  CheckSystemDate(p);
  BuildDisplayCodes(p);
  LoadFileDirectory(p);
  LoadStationConfig(p);
  ClaimStation(p);
  LoadShopIdentity(p, options.identity_fields);
  ui::SelectPrinterCodes(p, ui::PrinterTypeOf(p.shop.ShopConfig[frame::kStationCodes]));
  LoadKeyTables(p, kKeyTableFile, options.key_table_file);
  ShowLockWarning(p);
  ReleaseFile(p, options.program_file);
  p.shop.MenuProgram = kMenuProgram;
}

void DrawProgramTitle(Program& p, const std::string& title) {
  ui::DrawTitleBar(p, title, p.shop.ShopConfig[frame::kShopName], p.shop.SystemDate);
}

}  // namespace shop::app
