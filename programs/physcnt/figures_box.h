#pragma once
// The figures of a count on the screen: the box of live figures on the
// entry page, below the department legend, and the summary shown when an
// entry ends.
#include <cstdint>

#include "app/program.h"
#include "programs/physcnt/count_figures.h"

namespace shop::physcnt {

// Rows 14 to 20, columns 55 to 79: On File, Counted, Missing, Missing $ and
// Not On File, drawn again whole.
void DrawFiguresBox(Program& p, const CountFigures& figures);

// The whole count after an entry of lines_entered lines, on a cleared page,
// until a key. The caller holds no lock.
void ShowCountSummary(Program& p, int32_t lines_entered, const CountFigures& figures);

}  // namespace shop::physcnt
