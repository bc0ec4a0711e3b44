/*
 * Closes off a finished count by working out its figures, adding their row to the history and
 * moving the physical file into the counts folder. KeepCount stops at the first step that fails,
 * and the move comes last, so until then the file stays in its place. The figures come from the
 * ticket index, or from the physical lines alone when the shop has no ticket file.
 */
#include "programs/physcnt/keep_count.h"

#include "app/ticket_record.h"
#include "frame/file_params.h"
#include "programs/physcnt/count_figures.h"
#include "programs/physcnt/count_history.h"
#include "programs/physcnt/physcnt_screen.h"
#include "programs/physcnt/report_sources.h"
#include "values/decimal_text.h"

namespace shop::physcnt {
namespace {

// The row of the count: the station's clock ("mm-dd-yyyy", "hh:mm:ss"), its
// number and the figures.
KeptCount RowOf(Program& p, const CountFigures& f, const std::string& dos_date, const std::string& dos_time) {
  KeptCount row;
  // Turns the clock's "03-09-2024" into "2024-03-09". The row's file name is still unset here;
  // KeepCount fills it in once the folder exists.
  row.date = dos_date.substr(6, 4) + "-" + dos_date.substr(0, 2) + "-" + dos_date.substr(3, 2);
  row.time = dos_time;
  row.station = values::NumericValue(p.shop.ShopConfig[frame::kStationNumber]).toInt16();
  row.lines = f.lines;
  row.counted = f.counted;
  row.missing = f.missing;
  row.missing_value = f.missing_value;
  row.not_on_file = f.not_on_file;
  return row;
}

bool TicketFilePresent(Program& p) {
  frame::FileParams(p, app::kTicketLogicalFile);
  // Either file is enough, so a shop with just one of the two goes on to OpenTicketIndex and is
  // not taken for one without tickets.
  return p.os.files->exists(p.files.DataFileName) || p.os.files->exists(p.files.IndexFileName);
}

// A shop without a ticket file: each line that is not voided is not on file.
bool FiguresWithoutTickets(Program& p, PhysicalFile& file, const PhyscntState& s, CountFigures& figures) {
  PhysicalRecord record;
  for (int32_t n = 1; n < s.NextRecordNumber; ++n) {
    if (!file.read(n, record)) {
      ShowFailure(p, "", " * Physical File Cannot Be Read * ");
      return false;
    }
    // Ten records with two voided give 8 lines, and so 8 not on file.
    if (!record.voided) ++figures.lines;
  }
  figures.not_on_file = figures.lines;
  return true;
}

bool ComputeFigures(Program& p, PhysicalFile& file, const PhyscntState& s, CountFigures& figures) {
  if (!TicketFilePresent(p)) return FiguresWithoutTickets(p, file, s, figures);
  if (!OpenTicketIndex(p)) return false;
  const bool computed = ComputeCountFigures(p, file, s.NextRecordNumber, figures);
  CloseTicketIndex(p);
  return computed;
}

}  // namespace

bool KeepCount(Program& p, PhysicalFile& file, const PhyscntState& s) {
  CountFigures figures;
  if (!ComputeFigures(p, file, s, figures)) return false;
  platform::FileSystem& files = *p.os.files;
  // The clock is read once, so the row and the file name carry the same moment.
  const std::string date = p.os.clock->dosDate(), time = p.os.clock->dosTime();
  KeptCount row = RowOf(p, figures, date, time);
  platform::Status kept = files.makeFolder(kCountsFolder);
  if (kept.ok()) {
    row.file = FreeKeptCountName(files, date, time);
    // The row is written before the move: a failed move leaves a row without its file, whereas the
    // other order could leave a moved file that no row names.
    kept = AppendKeptCountRow(files, row);
  }
  if (!kept.ok()) {
    ShowFailure(p, kept.message(), kNotKeptMessage);
    return false;
  }
  return file.moveToFolder(kCountsFolder, row.file);
}

}  // namespace shop::physcnt
