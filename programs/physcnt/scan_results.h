#pragma once
// The scan results of one transmission: the line the screen lists for an
// entry, and the printed list with its totals.
#include <cstdint>
#include <string>

#include "programs/physcnt/report_page.h"
#include "programs/physcnt/wand_transmission.h"

namespace shop::physcnt {

// The department an entry's ticket names; empty for an entry in error.
std::string ScanDepartment(const ScanEntry& entry, const DepartmentNameList& names);

// The screen line of entry i (53 characters).
std::string ScanResultLine(int32_t i, const ScanEntry& entry, const DepartmentNameList& names);

// The printed scan results, 49 columns, 52 entries a page: the time text
// (" h:mm AM"), the title and the date heading every page.
void PrintScanResults(const ScanTable& table, const std::string& time_text, const ReportIdentity& identity,
                      const Sink& out);

}  // namespace shop::physcnt
