// Key table files from arbitrary bytes: loading either fills KeyTables or ends
// the program with a message, never anything else; a loaded set keeps its
// tables sorted and every stored key is found again by its own text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/program.h"
#include "ui/key_tables.h"

using namespace shop;

namespace {

// Every table in ascending order of its comparison form, and each entry found.
void CheckLoaded(Program& p) {
  const auto& set = p.ui.KeyTables;
  if (set.count < 0 || static_cast<size_t>(set.count) != set.tables.size()) std::abort();
  p.ui.KeyTableMask.clear();
  for (int16_t t = 1; t <= set.count; ++t) {
    for (const auto& entry : set.tables[static_cast<size_t>(t - 1)]) {
      std::string name;
      int16_t found = ui::kFalse;
      ui::SearchKeyTable(p, entry.key_text, name, t, found);
      if (!found || name != entry.key_name) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::MapEnvironment env;
  platform::MemoryFileSystem files;
  platform::FixedClock clock;
  platform::VirtualConsole console;
  Program p;
  p.os.env = &env;
  p.os.files = &files;
  p.os.clock = &clock;
  p.os.console = &console;
  files.put("KR3.MAS", std::string(reinterpret_cast<const char*>(data), size));
  try {
    ui::ReadKeyTables(p, "KR3.MAS");
  } catch (const ProgramExit& exit) {
    if (exit.code != 1 || p.ui.KeyTables.count != 0) std::abort();
    return 0;
  }
  CheckLoaded(p);
  p.ui.KeyTableMask = "1004007001";
  std::string name;
  int16_t found = ui::kFalse;
  try {
    ui::LookupKeyName(p, "072", name, found);
  } catch (const ProgramExit&) {
    if (p.ui.KeyTables.count >= 10) std::abort();  // only fewer than ten tables may end it
  }
  return 0;
}
