#include "programs/physcnt/ticket_entry.h"

#include "frame/record_codec.h"
#include "platform/text.h"
#include "programs/physcnt/physcnt_screen.h"
#include "programs/physcnt/physical_file.h"
#include "ui/field_entry.h"
#include "ui/screen.h"
#include "ui/video.h"
#include "values/decimal_text.h"
#include "values/print_mask.h"

namespace shop::physcnt {
namespace {

constexpr int16_t kFirstRow = 4;
constexpr int32_t kLinesPerPage = 15;
constexpr int16_t kLocationCol = 12;
constexpr int16_t kTicketCol = 27;
constexpr int16_t kDepartmentCol = 44;
constexpr int16_t kLegendCol = 55;
constexpr int16_t kFieldWidth = 6;
constexpr int16_t kDepartments = 10;
constexpr const char* kStopLegend = " <Esc>=Stop ";
const std::string kEscTable = "1";

using values::Decimal;

void DrawLegend(Program& p) {
  ui::SetColour(p, ui::kColourText);
  for (int16_t i = 1; i <= kDepartments; ++i) {
    const std::string& name = p.records.DepartmentNames[static_cast<size_t>(i)];
    ui::PrintAt(p, static_cast<int16_t>(3 + i), kLegendCol, values::FormatWithMask("##   \\            \\", {Decimal(i), name}));
  }
}

void StartPage(Program& p) {
  ui::ClearToEnd(p, kFirstRow, 1);
  DrawLegend(p);
  ui::ShowMessageBar(p, kStopLegend);
}

// One field of the line; false when Esc ended it.
bool Ask(Program& p, int16_t col, int16_t row, const std::string& type, int16_t len) {
  p.ui.KeyTableMask = kEscTable;
  ui::FieldEntry(p, col, row, type, len, 0);
  return p.ui.EntryResult != "ESC";
}

// A ticket needs a numeric value of at least 1 ("12AB" is 12); the bell
// and the field again otherwise.
bool AskTicket(Program& p, int16_t row, std::string& ticket) {
  for (;;) {
    if (!Ask(p, kTicketCol, row, "A", kFieldWidth)) return false;
    ticket = text::TrimBlanks(p.ui.EntryResult);
    if (values::NumericValue(ticket) >= Decimal(1)) return true;
    Bell(p);
  }
}

// The department as typed, 1 to 10, kept as its code 0 to 9.
bool AskDepartment(Program& p, int16_t row, std::string& code) {
  for (;;) {
    if (!Ask(p, kDepartmentCol, row, "PI", 2)) return false;
    const Decimal value = values::NumericValue(p.ui.EntryResult);
    if (value >= Decimal(1) && value <= Decimal(kDepartments)) {
      code = std::to_string(value.toInt16() - 1);
      return true;
    }
    Bell(p);
  }
}

// The line on the row; false when Esc ended it, and nothing of it is kept.
bool TypeLine(Program& p, const PhyscntState& s, int16_t row, PhysicalRecord& line) {
  if (s.PhysicalMethod == kFixedLocationMethod) {
    ui::PrintAt(p, row, kLocationCol, s.FixedLocation);
    line.location = s.FixedLocation;
  } else {
    if (!Ask(p, kLocationCol, row, "A", kFieldWidth)) return false;
    line.location = text::TrimBlanks(p.ui.EntryResult);
  }
  if (!AskTicket(p, row, line.ticket) || !AskDepartment(p, row, line.department)) return false;
  line.ticket = frame::RightJustified(line.ticket, kFieldWidth);
  return true;
}

}  // namespace

int16_t EntryStartRow(int32_t n) {
  const int32_t r = n % kLinesPerPage;
  return static_cast<int16_t>((r == 0 ? kLinesPerPage : r) + kFirstRow - 1);
}

void KeyboardEntry(Program& p, PhyscntState& s) {
  PhysicalFile file(p, s);
  if (!file.isOpen()) return;
  ui::ClearToEnd(p, 2, 1);
  ui::PrintAtColour(p, 3, 11, " Location       Ticket #     Dept Nmbr ", ui::kColourBar);
  DrawLegend(p);
  int16_t row = EntryStartRow(s.NextRecordNumber);
  ui::ShowMessageBar(p, kStopLegend);
  for (;;) {
    if (s.NextRecordNumber % kLinesPerPage == 0) {
      row = kFirstRow;
      StartPage(p);
    }
    PrintRecordLine(p, row, "##### ", s.NextRecordNumber, "");
    PhysicalRecord line;
    if (!TypeLine(p, s, row, line)) break;
    if (const platform::Status written = file.append(line); !written.ok()) {
      ShowFailure(p, written.message(), " * Physical File Not Written * ");
      break;
    }
    ++row;
  }
  file.close();
}

}  // namespace shop::physcnt
