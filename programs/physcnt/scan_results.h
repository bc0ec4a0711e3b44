#pragma once
// The scan results of one transmission: the line the screen lists for an
// entry, and the printed list with its totals.
#include <cstdint>
#include <string>

#include "programs/physcnt/report_page.h"
#include "programs/physcnt/wand_transmission.h"
#include "ui/report_rows.h"

namespace shop::physcnt {

// The department an entry's ticket names; empty for an entry in error.
std::string ScanDepartment(const ScanEntry& entry, const DepartmentNameList& names);

// The screen line of entry i (53 characters).
std::string ScanResultLine(int32_t i, const ScanEntry& entry, const DepartmentNameList& names);

// The rows' columns: a row per entry as printed, then the totals row with
// the two counts under total_scans and error_scans.
extern const ui::RowCells kScanColumns;

// The printed scan results, 49 columns, 52 entries a page: the time text
// (" h:mm AM"), the title and the date heading every page. Each line's row
// goes to rows before the line is printed.
void PrintScanResults(const ScanTable& table, const std::string& time_text, const ReportIdentity& identity,
                      const Sink& out, const ui::RowSink& rows = {});

}  // namespace shop::physcnt
