/*
 * Picks one word for each line just stored. The constructor collects the ticket keys already in
 * the file and tries to open the ticket index; note checks a new line against both. The index
 * stays open until the watch is destroyed or a search fails, and without it only duplicates are
 * noticed.
 */
#include "programs/physcnt/count_watch.h"

#include "app/ticket_record.h"
#include "frame/file_params.h"
#include "programs/physcnt/report_sources.h"

namespace shop::physcnt {
namespace {

// A shop without a ticket file still counts: its lines get no word of the
// ticket file, and no error.
bool TicketFilePresent(Program& p) {
  frame::FileParams(p, app::kTicketLogicalFile);
  return p.os.files->exists(p.files.DataFileName) && p.os.files->exists(p.files.IndexFileName);
}

}  // namespace

std::string LineWordText(const LineNote& note) {
  switch (note.word) {
    case LineWord::kNotOnFile: return "Not Found";
    case LineWord::kOtherDepartment: return "On File As Dept " + std::to_string(note.filed_department);
    case LineWord::kCountedBefore: return "Duplicate";
    case LineWord::kNone: break;
  }
  return "";
}

std::string LineWordShort(const LineNote& note) {
  if (note.word == LineWord::kOtherDepartment) return "In Dept " + std::to_string(note.filed_department);
  return LineWordText(note);
}

CountWatch::CountWatch(Program& p, PhysicalFile& file, int32_t next_record) : p_(p) {
  PhysicalRecord record;
  // Voided lines are left out, so counting a voided ticket again is no duplicate.
  for (int32_t n = 1; n < next_record && file.read(n, record); ++n)
    if (!record.voided) counted_.insert(CountedTicketKey(record));
  index_open_ = TicketFilePresent(p_) && OpenTicketIndex(p_);
}

CountWatch::~CountWatch() { closeIndex(); }

void CountWatch::closeIndex() {
  if (index_open_) CloseTicketIndex(p_);
  index_open_ = false;
}

bool CountWatch::searchFailed(bool failed) {
  if (failed) closeIndex();
  return failed;
}

LineNote CountWatch::note(const PhysicalRecord& line) {
  ++lines_;
  const bool before = !counted_.insert(CountedTicketKey(line)).second;
  bool failed = false;
  const bool filed = index_open_ && TicketOnFile(p_, line, failed);
  if (!searchFailed(failed) && index_open_ && !filed) {
    const std::string other = FiledDepartment(p_, line, failed);
    if (!searchFailed(failed) && other.empty()) return {LineWord::kNotOnFile};
    // The department digit found counts from 0, the operator's number from 1: '3' becomes 4.
    if (!failed) return {LineWord::kOtherDepartment, static_cast<int16_t>(other[0] - '0' + 1)};
  }
  // Reached when the ticket is on file, or when the index is closed or has just failed. A repeated
  // ticket that is not on file has already returned with that word instead.
  return {before ? LineWord::kCountedBefore : LineWord::kNone};
}

}  // namespace shop::physcnt
