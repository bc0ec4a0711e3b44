/*
 * Lets the user pick a kept count from a paged list and prints the tickets that are missing both
 * from it and from the count now. EarlierCounts takes one snapshot of the list and loops over its
 * pages until a valid number or Esc ends the loop. A chosen count goes to PrintAgainst, which
 * reads both sets of keys first and opens the ticket index only after that. The report is the
 * ordinary missing-tickets one, fed by a walk that also passes over the tickets found in the kept
 * set.
 */
#include "programs/physcnt/earlier_counts.h"

#include <memory>
#include <optional>
#include <vector>

#include "programs/physcnt/count_history.h"
#include "programs/physcnt/missing_report.h"
#include "programs/physcnt/physcnt_screen.h"
#include "programs/physcnt/physical_file.h"
#include "programs/physcnt/report_sources.h"
#include "ui/print_progress.h"
#include "ui/printer.h"
#include "ui/report_rows.h"
#include "ui/screen.h"
#include "ui/video.h"
#include "values/print_mask.h"

namespace shop::physcnt {
namespace {

constexpr size_t kCountsPage = 15;
constexpr int16_t kFirstListRow = 5;
constexpr const char* kListHeading =
    "  #  Date       Time   Stn   Lines  Counted  Missing      Missing $  Not On File";
constexpr const char* kListMask = "###  \\        \\ \\   \\  ##  #####    #####    #####  ##,###,###.##        #####";

std::string ListLine(size_t n, const KeptCount& c) {
  using values::Decimal;
  // Numbers run from 1 over the whole list, so the second page starts at 16. The time is cut to
  // its first five characters, "14:05:09" showing as "14:05".
  return values::FormatWithMask(kListMask, {Decimal(static_cast<int32_t>(n)), c.date, c.time.substr(0, 5),
                                            Decimal(c.station), Decimal(c.lines), Decimal(c.counted),
                                            Decimal(c.missing), c.missing_value, Decimal(c.not_on_file)});
}

// The kept counts as the folder holds them now, read under the lock; none
// when the lock is refused (shown).
std::optional<KeptCounts> ReadCountsLocked(Program& p, PhyscntState& s) {
  // The lock lasts as long as this object, so the table has to be read before the function
  // returns.
  PhysicalFile file(p, s);
  if (!file.isOpen()) return std::nullopt;
  return ReadKeptCounts(*p.os.files);
}

void ShowCountsPage(Program& p, const KeptCounts& kept, size_t first) {
  ui::ClearToEnd(p, 2, 1);
  ui::PrintAtColour(p, 3, 1, kListHeading, ui::kColourBar);
  ui::SetColour(p, ui::kColourText);
  for (size_t i = first; i < kept.counts.size() && i < first + kCountsPage; ++i) {
    ui::PrintAt(p, static_cast<int16_t>(kFirstListRow + i - first), 1, ListLine(i + 1, kept.counts[i]));
  }
  const size_t damaged = kept.damage.size();
  std::string bar = " <Esc> ";
  // Only the first damage is spelled out after the number of them all; the cut below keeps a long
  // text within the screen's width.
  if (damaged > 0) bar += "  * " + std::to_string(damaged) + " Damaged: " + kept.damage.front();
  ui::ShowMessageBar(p, bar.substr(0, platform::kScreenCols - 2));
}

// The count's number as typed; 0 for Enter alone, nothing after Esc.
std::optional<size_t> AskCountNumber(Program& p, bool more) {
  bool escaped = false;
  const std::optional<int32_t> n = AskNumber(p, more ? "Count # To Print (<Enter>=More)" : "Count # To Print", &escaped);
  if (escaped) return std::nullopt;
  // No number, zero and negative numbers all give 0, which leaves nullopt to mean Esc alone.
  return n && *n > 0 ? static_cast<size_t>(*n) : 0;
}

// The walk of the ticket index with the tickets the kept count holds taken
// as counted too.
class MissingBothSource {
 public:
  MissingBothSource(Program& p, const CountedKeys& now, const std::unordered_set<std::string>& kept)
      : walk_(p, now), kept_(kept) {}
  Feed next(WalkedTicket& item) {
    const Feed f = walk_.next(item);
    // With the pointer cleared the report passes over the ticket, yet the step itself is still
    // delivered. The lookup works only while item.key and the kept keys have the same form, which
    // CountedWalkKey gives them in ReadKeptKeys.
    if (f == Feed::Item && item.missing != nullptr && kept_.contains(item.key)) item.missing = nullptr;
    return f;
  }

 private:
  TicketWalk walk_;
  // Held by reference: PrintAgainst owns the set and keeps it alive until the report is done.
  const std::unordered_set<std::string>& kept_;
};

void PrintMissingBoth(Program& p, const CountedKeys& now, const std::unordered_set<std::string>& kept) {
  p.printer.report_name = "missing-both";
  if (!ui::OpenPrintJob(p)) return;
  ui::ShowMessageBar(p, " Printing Missing Both Times... ");
  MissingBothSource source(p, now, kept);
  ui::CsvReport csv(p);
  PrintInBlocks(p, [&](const Sink& out) {
    PrintMissingTickets(IdentityOf(p), MissingFormat::kAllInventory,
                        [&](WalkedTicket& item) { return WhilePrinting(p, source, item); }, out, csv.sink(),
                        kMissingBothPage);
  });
  ui::FinishReport(p);
  csv.finish();
}

// The counted keys now and those of the kept count, both files read under
// the physical file's lock; false when it is refused or a file cannot be
// read, which is shown once the lock is let go.
bool ReadBothCounts(Program& p, PhyscntState& s, const KeptCount& count, CountedKeys& now,
                    std::unordered_set<std::string>& kept) {
  // A failure is only noted inside the block and shown after it, when the file object and its lock
  // are gone. An empty message means that both reads succeeded.
  std::string why, message;
  {
    PhysicalFile file(p, s);
    if (!file.isOpen()) return false;
    if (!now.read(file, s.NextRecordNumber)) {
      message = kUnreadMessage;
    } else if (!ReadKeptKeys(p, count.file, kept, why)) {
      message = " * Kept Count Cannot Be Read * ";
    }
  }
  if (message.empty()) return true;
  ShowFailure(p, why, message);
  return false;
}

// The report against one kept count; the ticket index is walked once the
// two counts are read.
void PrintAgainst(Program& p, PhyscntState& s, const KeptCount& count) {
  CountedKeys now;
  std::unordered_set<std::string> kept;
  // The order of the tests matters: the index is opened only when both counts were read, so this
  // return leaves no index to close.
  if (!ReadBothCounts(p, s, count, now, kept) || !OpenTicketIndex(p)) return;
  PrintMissingBoth(p, now, kept);
  CloseTicketIndex(p);
}

}  // namespace

bool ReadKeptKeys(Program& p, const std::string& name, std::unordered_set<std::string>& keys, std::string& why) {
  std::unique_ptr<platform::File> file;
  std::vector<uint8_t> bytes;
  platform::Status read = p.os.files->openInFolder(kCountsFolder, name, platform::OpenMode::Read, &file);
  if (read.ok()) read = file->readAll(&bytes);
  if (!read.ok()) {
    why = read.message();
    return false;
  }
  const size_t length = static_cast<size_t>(kPhysicalRecordLength);
  // The length must be a whole number of records, or the last substr below would hand a partial
  // record to the decoder. An empty file passes and gives an empty set, and then every ticket
  // missing now is reported.
  if (bytes.size() % length != 0) {
    why = std::string(kCountsFolder) + "/" + name + ": ends in a short record of " +
          std::to_string(bytes.size() % length) + " bytes";
    return false;
  }
  // Cleared only after the checks, so a failed read leaves the caller's set as it was.
  keys.clear();
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (size_t at = 0; at < all.size(); at += length) {
    const PhysicalRecord record = DecodePhysicalRecord(all.substr(at, length));
    if (!record.voided) keys.insert(CountedWalkKey(record));
  }
  return true;
}

void EarlierCounts(Program& p, PhyscntState& s) {
  const std::optional<KeptCounts> kept = ReadCountsLocked(p, s);
  if (!kept) return;
  if (kept->counts.empty()) {
    return ShowFailure(p, kept->damage.empty() ? "" : kept->damage.front(), " * No Earlier Counts Kept * ");
  }
  for (size_t first = 0;;) {
    ShowCountsPage(p, *kept, first);
    const bool more = kept->counts.size() > kCountsPage;
    const std::optional<size_t> n = AskCountNumber(p, more);
    if (!n) return;
    // Any number on the list is taken, not just those on the page shown: with 20 counts, 17 typed
    // on the first page prints counts[16]. A number past the end draws the same page again.
    if (*n >= 1 && *n <= kept->counts.size()) return PrintAgainst(p, s, kept->counts[*n - 1]);
    // Enter wraps round at the end. With 20 counts, first goes from 0 to 15, and then back to 0
    // because 30 is not below 20.
    if (*n == 0 && more) first = first + kCountsPage < kept->counts.size() ? first + kCountsPage : 0;
  }
}

}  // namespace shop::physcnt
