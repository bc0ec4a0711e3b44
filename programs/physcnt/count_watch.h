#pragma once
// The word at each line of keyboard entry: once a line is stored, whether
// its ticket is not on file (one exact search of the ticket index) or was
// counted before in this physical file (a set of the file's keys, read once
// when the entry starts). The line is stored all the same; the reports
// judge it as ever.
#include <cstdint>
#include <string>
#include <unordered_set>

#include "app/program.h"
#include "programs/physcnt/physical_file.h"

namespace shop::physcnt {

enum class LineWord { kNone, kNotOnFile, kCountedBefore };

// The text the entry row shows for the word; empty for none.
std::string LineWordText(LineWord word);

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
  LineWord note(const PhysicalRecord& line);
  // Lines stored since the entry started.
  int32_t linesEntered() const { return lines_; }

 private:
  void closeIndex();

  Program& p_;
  bool index_open_ = false;
  std::unordered_set<std::string> counted_;
  int32_t lines_ = 0;
};

}  // namespace shop::physcnt
