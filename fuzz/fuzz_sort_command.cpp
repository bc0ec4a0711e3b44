// Any text as a sort command. A command the parser takes lies inside its
// limits and runs on a small input in memory files: the output holds one
// number per kept record, each a record of the input, and no work file stays.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/text.h"
#include "storage/context.h"
#include "storage/external_sort.h"

namespace {

using namespace shop;

void CheckLimits(const storage::SortCommand& c) {
  if (c.keys.size() > storage::kMaxSortKeys || c.conditions.size() > storage::kMaxSortConditions) std::abort();
  for (const storage::SortKey& k : c.keys) {
    if (k.position < 1 || k.length < 1 || k.position + k.length - 1 > c.record_length) std::abort();
  }
  for (const storage::SortCondition& t : c.conditions) {
    if (t.position < 1 || t.length < 1 || t.position + t.length - 1 > c.record_length) std::abort();
  }
  if (c.skip < 0 || c.skip > 255 || c.record_length < 1) std::abort();
}

// The input and output name the same file (which the output replaces).
bool SameFile(const std::string& a, const std::string& b) {
  const auto x = platform::ParseDosName(a, 'C'), y = platform::ParseDosName(b, 'C');
  return x && y && x->drive == y->drive && text::UpperCase(x->spelled()) == text::UpperCase(y->spelled());
}

void RunOnSmallInput(const std::string& text, const storage::SortCommand& c) {
  platform::MemoryFileSystem files;
  constexpr int kRecords = 20;
  std::string input;
  for (int i = 0; i < kRecords * c.record_length; ++i) input += static_cast<char>((i * 37 + i / 7) & 0xFF);
  files.put(c.input, input);
  StorageContext p;
  p.os.files = &files;
  int16_t count = -1;
  const int16_t status = storage::ExternalSort(p, text, count);
  if (status != storage::kSortDone) {
    if (count != 0) std::abort();
    return;
  }
  if (count < 0 || count > kRecords) std::abort();
  if (!SameFile(c.input, c.output)) {
    const std::vector<uint8_t>& out = files.bytes(c.output);
    if (out.size() != static_cast<size_t>(count) * 2) std::abort();
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
      const int n = out[i] | (out[i + 1] << 8);
      if (n <= c.skip || n > kRecords) std::abort();
    }
  }
  for (const char* stem : {"WRKF00", "WRKF01"}) {
    const std::string drive = c.work_drive == '0' ? "" : std::string(1, c.work_drive) + ":";
    if (files.exists(drive + "U" + c.work_tag + stem + ".$$$")) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const storage::SortParse parsed = storage::ParseSortCommand(text);
  if (parsed.status == storage::kSortDone) {
    CheckLimits(parsed.command);
    if (parsed.command.record_length <= 512) RunOnSmallInput(text, parsed.command);
  } else if (parsed.status < 1 || parsed.status > storage::kSortUnsupported) {
    std::abort();
  }
  return 0;
}
