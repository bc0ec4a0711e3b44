#include "programs/physcnt/ticket_entry.h"

#include "frame/record_codec.h"
#include "platform/text.h"
#include "programs/physcnt/count_watch.h"
#include "programs/physcnt/label_scan.h"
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

using values::Decimal;

constexpr int16_t kWordCol = 34;

// What one entry takes from the program besides the physical file.
struct Entry {
  Program& p;
  const PhyscntState& s;
  bool scanning;
};

void DrawLegend(Program& p) {
  ui::SetColour(p, ui::kColourText);
  for (int16_t i = 1; i <= kDepartments; ++i) {
    const std::string& name = p.records.DepartmentNames[static_cast<size_t>(i)];
    ui::PrintAt(p, static_cast<int16_t>(3 + i), kLegendCol, values::FormatWithMask("##   \\            \\", {Decimal(i), name}));
  }
}

void ShowLinesEntered(Program& p, int32_t lines) {
  ui::ShowMessageBar(p, std::string(kStopLegend) + "   Lines Entered: " + std::to_string(lines) + " ");
}

void StartPage(Program& p, int32_t lines) {
  ui::ClearToEnd(p, kFirstRow, 1);
  DrawLegend(p);
  ShowLinesEntered(p, lines);
}

// The location of method 1: a scan is no bin label that fits the field, so
// it rings the bell and the location is asked again.
bool AskLocation(const Entry& e, int16_t row, std::string& location) {
  for (;;) {
    const FieldRead read = ReadEntryField(e.p, e.scanning, kLocationCol, row, "A", kFieldWidth);
    if (read.kind == FieldRead::Kind::kEsc) return false;
    if (read.kind == FieldRead::Kind::kTyped) {
      location = text::TrimBlanks(read.text);
      return true;
    }
    Bell(e.p);
  }
}

// The ticket and department of a label, shown on the row as if typed.
void ShowLabel(Program& p, int16_t row, const TicketLabel& label) {
  ui::SetColour(p, ui::kColourText);
  const std::string ticket = text::TrimBlanks(label.ticket);
  ui::PrintAt(p, row, kTicketCol, ticket + std::string(kFieldWidth - ticket.size(), ' '));
  ui::PrintAt(p, row, kDepartmentCol, frame::RightJustified(std::to_string(std::stoi(label.department) + 1), 2));
}

// A ticket needs a numeric value of at least 1 ("12AB" is 12); the bell
// and the field again otherwise. A scanned ticket label gives the
// department too (scanned true); any other scan rings the bell.
bool AskTicket(const Entry& e, int16_t row, PhysicalRecord& line, bool& scanned) {
  for (;;) {
    const FieldRead read = ReadEntryField(e.p, e.scanning, kTicketCol, row, "A", kFieldWidth);
    if (read.kind == FieldRead::Kind::kEsc) return false;
    if (read.kind == FieldRead::Kind::kScan) {
      const std::optional<TicketLabel> label = read.scanEnded ? ParseTicketLabel(read.text) : std::nullopt;
      if (label) {
        line.ticket = label->ticket;
        line.department = label->department;
        ShowLabel(e.p, row, *label);
        scanned = true;
        return true;
      }
    } else if (values::NumericValue(text::TrimBlanks(read.text)) >= Decimal(1)) {
      line.ticket = frame::RightJustified(text::TrimBlanks(read.text), kFieldWidth);
      scanned = false;
      return true;
    }
    Bell(e.p);
  }
}

// The department as typed, 1 to 10, kept as its code 0 to 9; a scan
// rings the bell.
bool AskDepartment(const Entry& e, int16_t row, std::string& code) {
  for (;;) {
    const FieldRead read = ReadEntryField(e.p, e.scanning, kDepartmentCol, row, "PI", 2);
    if (read.kind == FieldRead::Kind::kEsc) return false;
    const Decimal value = values::NumericValue(read.text);
    if (read.kind == FieldRead::Kind::kTyped && value >= Decimal(1) && value <= Decimal(kDepartments)) {
      code = std::to_string(value.toInt16() - 1);
      return true;
    }
    Bell(e.p);
  }
}

// The line on the row; false when Esc ended it, and nothing of it is kept.
bool TypeLine(const Entry& e, int16_t row, PhysicalRecord& line) {
  if (e.s.PhysicalMethod == kFixedLocationMethod) {
    ui::PrintAt(e.p, row, kLocationCol, e.s.FixedLocation);
    line.location = e.s.FixedLocation;
  } else if (!AskLocation(e, row, line.location)) {
    return false;
  }
  bool scanned = false;
  if (!AskTicket(e, row, line, scanned)) return false;
  return scanned || AskDepartment(e, row, line.department);
}

// The word for the line stored on the row, with a bell of its own, and the
// count of lines on the message bar.
void SayLineWord(Program& p, CountWatch& watch, int16_t row, const PhysicalRecord& line) {
  const LineWord word = watch.note(line);
  if (word != LineWord::kNone) {
    ui::PrintAtColour(p, row, kWordCol, LineWordText(word), ui::kColourBar);
    ui::SetColour(p, ui::kColourText);
    Bell(p);
  }
  ShowLinesEntered(p, watch.linesEntered());
}

}  // namespace

int16_t EntryStartRow(int32_t n) {
  const int32_t r = n % kLinesPerPage;
  return static_cast<int16_t>((r == 0 ? kLinesPerPage : r) + kFirstRow - 1);
}

void KeyboardEntry(Program& p, PhyscntState& s) {
  PhysicalFile file(p, s);
  if (!file.isOpen() || file.refuseUnwritable()) return;
  CountWatch watch(p, file, s.NextRecordNumber);
  const Entry entry{p, s, LabelScanningOn(p)};
  ui::ClearToEnd(p, 2, 1);
  ui::PrintAtColour(p, 3, 11, " Location       Ticket #     Dept Nmbr ", ui::kColourBar);
  DrawLegend(p);
  int16_t row = EntryStartRow(s.NextRecordNumber);
  ShowLinesEntered(p, 0);
  for (;;) {
    if (s.NextRecordNumber % kLinesPerPage == 0) {
      row = kFirstRow;
      StartPage(p, watch.linesEntered());
    }
    PrintRecordLine(p, row, "##### ", s.NextRecordNumber, "");
    PhysicalRecord line;
    if (!TypeLine(entry, row, line)) break;
    if (!file.append(line)) break;
    SayLineWord(p, watch, row, line);
    ++row;
  }
  file.close();
}

}  // namespace shop::physcnt
