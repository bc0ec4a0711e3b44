#include "programs/physcnt/ticket_entry.h"

#include <algorithm>
#include <optional>

#include "frame/record_codec.h"
#include "platform/text.h"
#include "programs/physcnt/count_figures.h"
#include "programs/physcnt/count_watch.h"
#include "programs/physcnt/figures_box.h"
#include "programs/physcnt/label_scan.h"
#include "programs/physcnt/physcnt_screen.h"
#include "programs/physcnt/physical_file.h"
#include "storage/keyed_access.h"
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
constexpr int16_t kDepartmentWidth = 2;
constexpr int16_t kDepartments = 10;
constexpr int16_t kWordCol = 34;
constexpr int16_t kWordRow = 20;  // the last line's word in full, left of the figures
constexpr int16_t kTicketSlot = 2;
constexpr int32_t kLinesWarned = 32000;
constexpr const char* kStopLegend = " <Esc>=Stop ";
// Keys a label has past a full bin field (its department digit, letter and
// Enter) and past a full department field.
constexpr size_t kPastBin = 3;
constexpr size_t kPastDepartment = 7;

using values::Decimal;

// What one entry takes from the program besides the physical file.
struct Entry {
  Program& p;
  const PhyscntState& s;
  bool scanning;
  EntryKeys& keys;
  std::optional<std::string> last_bin;  // method 1: the location of the line before
};

void DrawLegend(Program& p) {
  ui::SetColour(p, ui::kColourText);
  for (int16_t i = 1; i <= kDepartments; ++i) {
    const std::string& name = p.records.DepartmentNames[static_cast<size_t>(i)];
    ui::PrintAt(p, static_cast<int16_t>(3 + i), kLegendCol, values::FormatWithMask("##   \\            \\", {Decimal(i), name}));
  }
}

// The stop legend and the count of this entry's lines; from 32,000 lines in
// the file on, a warning of its size too.
void ShowLinesEntered(Program& p, int32_t lines, int32_t file_lines) {
  std::string bar = std::string(kStopLegend) + "   Lines Entered: " + std::to_string(lines) + " ";
  if (file_lines >= kLinesWarned) bar += "  * Physical File Holds " + std::to_string(file_lines) + " Lines * ";
  ui::ShowMessageBar(p, bar);
}

// The legend, and the figures when the entry keeps them.
void DrawPageSide(Program& p, const LiveFigures* figures) {
  DrawLegend(p);
  if (figures != nullptr) DrawFiguresBox(p, figures->figures());
}

void StartPage(Program& p, const LiveFigures* figures, int32_t lines, int32_t file_lines) {
  ui::ClearToEnd(p, kFirstRow, 1);
  DrawPageSide(p, figures);
  ShowLinesEntered(p, lines, file_lines);
}

// One field of the row, read through the entry's keys under key table 1.
struct FieldRead {
  bool esc = false;
  std::string text;
  bool filled = false;  // ended by its last character, not by Enter
};

FieldRead ReadField(Entry& e, int16_t col, int16_t row, const std::string& type, int16_t len) {
  e.keys.startField();
  e.p.ui.KeyTableMask = "1";
  ui::FieldEntry(e.p, col, row, type, len, 0, e.keys);
  if (e.p.ui.EntryResult == "ESC") return {true, {}, false};
  const KeyRun& keys = e.keys.fieldKeys();
  const std::string& text = e.p.ui.EntryResult;
  return {false, text, text.size() == static_cast<size_t>(len) && !keys.empty() && keys.back().code != kEnterKey};
}

bool AllDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A full field of digits whose keys came as a scanner sends them, and the
// keys that follow in the same burst, make a label; the keys read past the
// field are given back otherwise.
std::optional<TicketLabel> LabelOfBurst(Entry& e, const FieldRead& read, size_t past_field) {
  if (!e.scanning || !read.filled || !AllDigits(read.text) || !AtScannerPace(e.keys.fieldKeys())) return std::nullopt;
  const size_t read_on = e.keys.readBurst(past_field);
  std::optional<TicketLabel> label;
  if (AtScannerPace(e.keys.fieldKeys())) label = LabelOfKeys(e.keys.fieldKeys());
  if (!label) e.keys.giveBack(read_on);
  return label;
}

// The fields of a line taken whole from a label, shown on the row as typed.
void ShowLine(Program& p, int16_t row, const PhysicalRecord& line) {
  ui::SetColour(p, ui::kColourText);
  ui::PrintAt(p, row, kLocationCol, frame::LeftJustified(line.location, kFieldWidth));
  ui::PrintAt(p, row, kTicketCol, frame::LeftJustified(text::TrimBlanks(line.ticket), kFieldWidth));
  ui::PrintAt(p, row, kDepartmentCol, frame::RightJustified(std::to_string(std::stoi(line.department) + 1), 2));
}

void TakeLabel(const TicketLabel& label, PhysicalRecord& line) {
  line.ticket = label.ticket;
  line.department = label.department;
}

enum class Step { kStop, kTyped, kWhole };

// The location of method 1. A ticket label scanned here counts at the bin
// of the line before (kWhole); on the first line it rings and the bin is
// asked again.
Step AskLocation(Entry& e, int16_t row, PhysicalRecord& line) {
  for (;;) {
    const FieldRead read = ReadField(e, kLocationCol, row, "A", kFieldWidth);
    if (read.esc) return Step::kStop;
    if (const std::optional<TicketLabel> label = LabelOfBurst(e, read, kPastBin)) {
      if (!e.last_bin) {
        Bell(e.p);
        continue;
      }
      line.location = *e.last_bin;
      TakeLabel(*label, line);
      return Step::kWhole;
    }
    if (read.filled) e.keys.enterEndsField();
    line.location = text::TrimBlanks(read.text);
    return Step::kTyped;
  }
}

// A ticket needs a numeric value of at least 1 ("12AB" is 12); the bell
// and the field again otherwise. The keys of a full ticket field are kept
// for the department's label test.
bool AskTicket(Entry& e, int16_t row, PhysicalRecord& line, KeyRun& ticket_keys) {
  for (;;) {
    const FieldRead read = ReadField(e, kTicketCol, row, "A", kFieldWidth);
    if (read.esc) return false;
    ticket_keys = read.filled ? e.keys.fieldKeys() : KeyRun{};
    if (read.filled) e.keys.enterEndsField();
    const std::string ticket = text::TrimBlanks(read.text);
    if (values::NumericValue(ticket) >= Decimal(1)) {
      line.ticket = frame::RightJustified(ticket, kFieldWidth);
      return true;
    }
    Bell(e.p);
  }
}

// The department as typed, 1 to 10, kept as its code 0 to 9. Six ticket
// digits with a digit, a letter and Enter here are a ticket label; a label
// scanned at the department rings the bell and the department is asked
// again.
bool AskDepartment(Entry& e, int16_t row, PhysicalRecord& line, KeyRun ticket_keys) {
  for (;;) {
    const FieldRead read = ReadField(e, kDepartmentCol, row, "PI", kDepartmentWidth);
    if (read.esc) return false;
    KeyRun keys = e.keys.tookEnterBefore() ? KeyRun{} : std::move(ticket_keys);
    ticket_keys.clear();
    keys.insert(keys.end(), e.keys.fieldKeys().begin(), e.keys.fieldKeys().end());
    if (const std::optional<TicketLabel> label = e.scanning ? LabelOfKeys(keys) : std::nullopt) {
      TakeLabel(*label, line);
      ShowLine(e.p, row, line);
      return true;
    }
    if (LabelOfBurst(e, read, kPastDepartment)) {
      Bell(e.p);
      continue;
    }
    if (read.filled) e.keys.enterEndsField();
    const Decimal value = values::NumericValue(read.text);
    if (value >= Decimal(1) && value <= Decimal(kDepartments)) {
      line.department = std::to_string(value.toInt16() - 1);
      return true;
    }
    Bell(e.p);
  }
}

// The line on the row; false when Esc ended it, and nothing of it is kept.
bool TypeLine(Entry& e, int16_t row, PhysicalRecord& line) {
  if (e.s.PhysicalMethod == kFixedLocationMethod) {
    ui::PrintAt(e.p, row, kLocationCol, e.s.FixedLocation);
    line.location = e.s.FixedLocation;
  } else {
    const Step location = AskLocation(e, row, line);
    if (location == Step::kWhole) ShowLine(e.p, row, line);
    if (location != Step::kTyped) return location == Step::kWhole;
  }
  KeyRun ticket_keys;
  return AskTicket(e, row, line, ticket_keys) && AskDepartment(e, row, line, std::move(ticket_keys));
}

// The word for the line stored on the row, with a bell of its own: short on
// the row, in full on the word row below the page, which keeps the last.
void SayLineWord(Program& p, CountWatch& watch, int16_t row, const PhysicalRecord& line, int32_t file_lines) {
  const LineNote note = watch.note(line);
  ui::ClearWindow(p, kWordRow, 1, kWordRow, kLegendCol - 1);
  if (note.word != LineWord::kNone) {
    ui::PrintAtColour(p, row, kWordCol, LineWordShort(note), ui::kColourBar);
    ui::PrintAtColour(p, kWordRow, kLocationCol, "Line " + std::to_string(file_lines) + ": " + LineWordText(note),
                      ui::kColourBar);
    ui::SetColour(p, ui::kColourText);
    Bell(p);
  }
  ShowLinesEntered(p, watch.linesEntered(), file_lines);
}

// A page full of this entry's lines stays, their words with it, until a key
// begins the next line.
void AwaitNextLine(Program& p, EntryKeys& keys, int16_t row) {
  ui::ShowBottomLine(p, "Next Line On A New Page");
  ui::PrintAt(p, row, 2, "");
  keys.awaitKey();
}

// The figures of the whole file, when the ticket index is open for the
// entry's words; none when it is not or the walk failed (shown).
std::optional<LiveFigures> StartFigures(Program& p, PhysicalFile& file, int32_t records) {
  if (storage::RandomFileAt(p, kTicketSlot) == nullptr) return std::nullopt;
  std::optional<LiveFigures> figures(std::in_place);
  if (!figures->start(p, file, records)) figures.reset();
  return figures;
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
  std::optional<LiveFigures> figures = StartFigures(p, file, s.NextRecordNumber);
  const LiveFigures* shown = figures ? &*figures : nullptr;
  EntryKeys keys(*p.os.console);
  Entry entry{p, s, LabelScanningOn(p), keys, std::nullopt};
  ui::ClearToEnd(p, 2, 1);
  ui::PrintAtColour(p, 3, 11, " Location       Ticket #     Dept Nmbr ", ui::kColourBar);
  DrawPageSide(p, shown);
  int16_t row = EntryStartRow(s.NextRecordNumber);
  ShowLinesEntered(p, 0, s.NextRecordNumber - 1);
  bool stopped = false;  // by Esc, not by a failed write
  for (;;) {
    if (s.NextRecordNumber % kLinesPerPage == 0) {
      if (watch.linesEntered() > 0) AwaitNextLine(p, keys, row);
      row = kFirstRow;
      StartPage(p, shown, watch.linesEntered(), s.NextRecordNumber - 1);
    }
    PrintRecordLine(p, row, "##### ", s.NextRecordNumber, "");
    PhysicalRecord line;
    stopped = !TypeLine(entry, row, line);
    if (stopped || !file.append(line)) break;
    if (s.PhysicalMethod != kFixedLocationMethod) entry.last_bin = line.location;
    if (figures) {
      figures->add(line);
      DrawFiguresBox(p, figures->figures());
    }
    SayLineWord(p, watch, row, line, s.NextRecordNumber - 1);
    ++row;
  }
  file.close();
  if (stopped && figures) ShowCountSummary(p, watch.linesEntered(), figures->figures());
}

}  // namespace shop::physcnt
