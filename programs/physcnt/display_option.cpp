#include "programs/physcnt/display_option.h"

#include <optional>

#include "platform/text.h"
#include "programs/physcnt/physcnt_screen.h"
#include "programs/physcnt/physical_file.h"
#include "programs/physcnt/report_page.h"
#include "ui/field_entry.h"
#include "ui/screen.h"
#include "ui/video.h"
#include "values/decimal_text.h"
#include "values/print_mask.h"

namespace shop::physcnt {
namespace {

constexpr int32_t kDisplayPage = 15;
constexpr int16_t kFirstListRow = 4;

// The listing line of a record after its number.
std::string ListingText(const PhysicalRecord& r, const DepartmentNameList& names) {
  const int code = values::NumericValue(r.department).toInt16();
  const std::string line = values::FormatWithMask("   \\    \\         \\    \\       \\            \\",
                                                  {r.location, r.ticket, DepartmentText(names, code)});
  return r.voided ? line + kVoidedText : line;
}

// Records first to first + 14 (as far as the file goes) from row 4; how
// many were shown, -1 when one cannot be read (shown).
int32_t ShowPage(Program& p, PhysicalFile& file, const PhyscntState& s, int32_t first) {
  ui::ClearToEnd(p, 2, 1);
  ui::PrintAtColour(p, 3, 11, " Location       Ticket #     Department ", ui::kColourBar);
  ui::SetColour(p, ui::kColourText);
  PhysicalRecord record;
  int32_t shown = 0;
  for (int32_t n = first; n < s.NextRecordNumber && shown < kDisplayPage; ++n, ++shown) {
    if (!file.read(n, record)) {
      ShowFailure(p, "", " * Physical File Cannot Be Read * ");
      return -1;
    }
    PrintRecordLine(p, static_cast<int16_t>(kFirstListRow + shown), " ##### ", n,
                    ListingText(record, p.records.DepartmentNames));
  }
  return shown;
}

// The line's number as typed; nothing after Esc or an empty answer.
std::optional<int32_t> AskLineNumber(Program& p) {
  ui::ShowMessageBar(p, "<Esc>");
  return AskNumber(p, "Void Line #");
}

bool ConfirmVoid(Program& p, int32_t n) {
  const std::string prompt = "Void Line " + std::to_string(n) + "? (Y/N)";
  for (;;) {
    ui::ShowMessageBar(p, " <Y>=Yes  <N>=No  <Esc> ");
    ui::ShowBottomLine(p, prompt);
    p.ui.KeyTableMask = "1";
    ui::FieldEntry(p, static_cast<int16_t>(prompt.size() + 2), 24, "L", 1, 0);
    const std::string answer = text::UpperCase(p.ui.EntryResult);
    if (answer == "Y" || answer == "N" || answer == "ESC") return answer == "Y";
  }
}

// Asks for a line and voids it once confirmed; false when the file was
// lost or cannot be written (shown), which ends the option.
bool VoidLine(Program& p, PhysicalFile& file, const PhyscntState& s) {
  const std::optional<int32_t> asked = AskLineNumber(p);
  if (!asked) return true;
  const int32_t n = *asked;
  const int32_t last = s.NextRecordNumber - 1;
  if (n < 1 || n > last) {
    ShowFailure(p, "", " * No Line " + std::to_string(n) + ": Lines Are 1 To " + std::to_string(last) + " * ");
    return true;
  }
  PhysicalRecord record;
  if (!file.read(n, record)) {
    ShowFailure(p, "", " * Physical File Cannot Be Read * ");
    return false;
  }
  if (record.voided) {
    ShowFailure(p, "", " * Line " + std::to_string(n) + " Is Void Already * ");
    return true;
  }
  if (!ConfirmVoid(p, n)) return true;
  record.voided = true;
  return file.rewrite(n, record, " * Line Not Voided * ");
}

}  // namespace

void DisplayPhysicalTickets(Program& p, PhyscntState& s) {
  PhysicalFile file(p, s);
  if (!file.isOpen() || file.reportEmpty()) return;
  for (int32_t first = 1;;) {
    const int32_t shown = ShowPage(p, file, s, first);
    if (shown < 0) return;
    const bool full = shown == kDisplayPage;
    ui::ShowMessageBar(p, " <V>=Void A Line ");
    ui::ShowBottomLine(p, full ? "Press <Enter> " : "No More Tickets....Press <Enter> ");
    const std::string key = WaitForKeyName(p);
    if (key == "ESC") return;  // back to the main menu at once
    if (key == "V" || key == "v") {
      if (!VoidLine(p, file, s)) return;
      continue;  // the same page again, the voided line marked
    }
    if (!full) return;
    first += kDisplayPage;
  }
}

}  // namespace shop::physcnt
