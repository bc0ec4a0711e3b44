#pragma once
// The word at each line of keyboard entry: once a line is stored, whether
// its ticket is not on file (one exact search of the ticket index), is on
// file under another department only (one generic search more), or was
// counted before in this physical file (a set of the file's keys, read once
// when the entry starts). The line is stored all the same; the reports
// judge it as ever.
#include <cstdint>
#include <string>
#include <unordered_set>

#include "app/program.h"
#include "programs/physcnt/physical_file.h"

namespace shop::physcnt {

enum class LineWord { kNone, kNotOnFile, kOtherDepartment, kCountedBefore };

struct LineNote {
  LineWord word = LineWord::kNone;
  // kOtherDepartment: the department on file as the operator types it, 1 to 10.
  int16_t filed_department = 0;
};

// The word in full ("On File As Dept 4"); empty for none.
std::string LineWordText(const LineNote& note);
// The word as the entry row has room for it, 10 characters at most.
std::string LineWordShort(const LineNote& note);

class CountWatch {
 public:
  // Reads the keys of the file's records before next_record and opens the
  // ticket index (a failure is shown by the index layer; the lines then get
  // no word of the ticket file).
  CountWatch(Program& p, PhysicalFile& file, int32_t next_record);
  ~CountWatch();
  CountWatch(const CountWatch&) = delete;
  CountWatch& operator=(const CountWatch&) = delete;

  // The word for a line just stored, which counts from then on.
  LineNote note(const PhysicalRecord& line);
  // Lines stored since the entry started.
  int32_t linesEntered() const { return lines_; }

 private:
  void closeIndex();
  // Whether the index search failed; the index is closed then (the error
  // has been shown once), and no more searches are made.
  bool searchFailed(bool failed);

  Program& p_;
  bool index_open_ = false;
  std::unordered_set<std::string> counted_;
  int32_t lines_ = 0;
};

}  // namespace shop::physcnt
