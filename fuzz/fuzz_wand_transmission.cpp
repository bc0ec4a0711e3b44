// The wand's transmission parser on arbitrary bytes, as the receive buffer
// would hold them: the type, header and scan count, then the scan table by
// both methods, the screen lines, the printed list and the saved records.
// Nothing is read past the buffer (the sanitizers watch), the header and the
// scans keep to their limits, and the table has the entries the count gives.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "programs/physcnt/scan_results.h"
#include "programs/physcnt/wand_transmission.h"

using namespace shop::physcnt;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr int16_t kUntouched = -7;

void CheckEntry(const ScanEntry& e) {
  Check(e.location.size() <= kScanWidth);
  Check(e.ticket.size() == 8);
  const auto marked = [&e](const char* mark) { return e.error.rfind(mark, 0) == 0; };
  Check(e.error.empty() || marked("Bin? ") || marked("Tk?") || marked("Dpt?") || marked("Tk0?"));
  Check(ScanResultLine(1, e, {}).size() == 53);
  if (!e.error.empty()) return;
  const PhysicalRecord saved = SavedRecord(e);
  Check(saved.location.size() == 6 && saved.ticket.size() == 6 && saved.department.size() == 1);
  // Nothing saved is a line the keyboard would refuse.
  Check(saved.department[0] >= '0' && saved.department[0] <= '9');
  Check(saved.ticket.find_first_not_of(' ') != std::string::npos && saved.ticket != "     0");
}

void ReadBothMethods(const WandReceiveState& found, int16_t total) {
  for (int16_t method : {kBinTicketMethod, kFixedLocationMethod}) {
    WandReceiveState w = found;
    const ScanTable table = ReadScans(w, method);
    Check(w.read_position <= w.received);
    if (found.wand_type == kNoTransmission) {
      Check(table.empty());
      continue;
    }
    const size_t expected = method == kBinTicketMethod ? static_cast<size_t>(total + 1) / 2 : static_cast<size_t>(total);
    Check(table.size() == expected);
    for (const ScanEntry& e : table) CheckEntry(e);
    Check(ErrorCount(table) <= static_cast<int16_t>(table.size()));
    if (method != kBinTicketMethod) continue;
    std::string printed;
    PrintScanResults(table, " 1:00 PM", ReportIdentity{}, [&](std::string_view b) { printed += b; });
    Check(!printed.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WandReceiveState w;
  w.received = std::min(size, kWandBufferSize);
  std::copy_n(data, w.received, w.buffer.begin());
  std::string header;
  int16_t total = kUntouched;
  FindTransmission(w, header, total);
  Check(header.size() <= kHeaderWidth);
  Check(w.received <= kWandBufferSize);
  if (w.wand_type == kNoTransmission) {
    Check(total == kUntouched);
  } else {
    Check(w.wand_type == kWandTypeOne || w.wand_type == kWandTypeTwo);
    Check(total >= 0 && total == w.remaining && static_cast<size_t>(total) <= w.received);
    Check(!w.cut || w.received == kWandBufferSize);
  }
  ReadBothMethods(w, total);
  return 0;
}
