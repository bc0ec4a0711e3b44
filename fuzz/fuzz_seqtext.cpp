// Sequential text and text records from arbitrary bytes: the reader must end
// on any input, a file gives the same fields as the same bytes in memory, and
// every field read comes back whole when written again as a text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/seqtext.h"

using namespace shop::platform;

namespace {

std::vector<std::string> Drain(SeqTextReader& reader) {
  std::vector<std::string> fields;
  while (auto f = reader.next()) fields.push_back(*f);
  return fields;
}

// What a text field becomes when written.
std::string AsWritten(std::string field) {
  for (char& c : field) {
    if (c == '"') c = '\'';
    if (c == '\r' || c == '\n' || c == 26) c = ' ';
  }
  return field;
}

void CheckRoundTrip(const std::vector<std::string>& fields) {
  SeqTextWriter w;
  for (const auto& f : fields) w.text(f);
  SeqTextReader again(w.bytes());
  std::vector<std::string> back = Drain(again);
  if (back.size() != fields.size()) std::abort();
  for (size_t i = 0; i < fields.size(); ++i)
    if (back[i] != AsWritten(fields[i])) std::abort();
}

void CheckRecords(MemoryFileSystem& fs, size_t length, size_t total) {
  std::unique_ptr<File> file;
  if (!fs.open("FUZZ.DAT", OpenMode::Read, &file).ok()) std::abort();
  TextRecordFile records(*file, length);
  for (int64_t n = 1; static_cast<size_t>(n - 1) * length <= total; ++n) {
    std::optional<SeqTextReader> reader;
    if (!records.read(n, &reader).ok()) std::abort();
    size_t bytes = 0;
    for (const auto& f : Drain(*reader)) bytes += f.size();
    if (bytes > length) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  SeqTextReader reader(text);
  std::vector<std::string> fields = Drain(reader);

  MemoryFileSystem fs;
  fs.put("FUZZ.DAT", text);
  std::unique_ptr<File> file;
  if (!fs.open("FUZZ.DAT", OpenMode::Read, &file).ok()) std::abort();
  SeqTextReader from_file(*file);
  if (Drain(from_file) != fields) std::abort();

  CheckRoundTrip(fields);
  CheckRecords(fs, size ? 1 + data[0] % 64 : 1, size);
  return 0;
}
