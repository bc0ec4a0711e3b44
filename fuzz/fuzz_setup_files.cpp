// The set-up file readers on arbitrary bytes: the first byte picks the file
// that gets the bytes (the others are sound), the program and the
// connection number. Start-up either fills a consistent ShopState or ends
// the program with a non-zero code; it never crashes or hangs.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/program.h"
#include "app/setup_files.h"
#include "app/startup.h"
#include "platform/locks.h"

using namespace shop;

namespace {

// Fills the record with blanks to exactly 64 bytes, since record n is found by its offset; resize
// would also cut longer fields.
std::string StationRecord(const std::string& fields) {
  std::string record = fields + "\r\n";
  record.resize(frame::kStationRecordLength, ' ');
  return record;
}

std::string SoundDirectory() {
  std::string text;
  for (int j = 1; j <= frame::kDirectoryEntries; ++j) {
    // Entry 11 must name the operator file, because kOperatorListFile is 11; the other entries
    // only keep the count of seven fields each.
    text += j == 11 ? "\"Operators\",\"C\",\"C\",\"\",40,\"OPERATOR.DAT\",0\r\n" : "\"\",\"C\",\"C\",\"\",0,\"\",0\r\n";
  }
  return text;
}

std::string SoundStations() {
  std::string text = StationRecord("3,\"\",\"\"");
  for (int n = 1; n <= 3; ++n) text += StationRecord(std::to_string(n) + ",0,21,0,0,0");
  return text;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// The sizes follow from the formats: MM/DD/YY is 8 characters, six two-digit codes are 12, and a
// station number is padded to 2.
void CheckShopState(const Program& p) {
  const auto& config = p.shop.ShopConfig;
  Check(p.shop.SystemDate.size() == 8);
  Check(config[frame::kStationCodes].size() == 12);
  Check(config[frame::kStationNumber].size() == 2);
  Check(p.shop.MenuProgram == app::kMenuProgram);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  platform::MapEnvironment env;
  platform::MemoryFileSystem files;
  platform::FixedClock clock("03-04-1997", "10:00:00");
  platform::VirtualConsole console;
  platform::MemoryLockTable table;
  // Connections 0 to 4 reach past both ends of the three stations in SoundStations. The whole
  // choice byte splits up this way: 30 gives connection 3, the physical inventory options (bit 4
  // set) and KrB1.Mas (30 % 4 is 2).
  platform::MemoryLockService locks(table, 1, (choice >> 3) % 5);
  Program p;
  p.os.env = &env;
  p.os.files = &files;
  p.os.clock = &clock;
  p.os.console = &console;
  p.os.locks = &locks;

  files.put("Kr1.Mas", SoundDirectory());
  files.put("Kr2.Mas", SoundStations());
  // Fifteen fields satisfy both programs, as one reads 8 and the other 15.
  files.put("KrB1.Mas", "\"\",\"Shop\",\"\",\"\",\"City\",\"ST\",\"12345\",\"555\",9,10,11,12,13,14,15\r\n");
  files.put("KR3.MAS", "1\r\n1\r\n27,\"ESC\"\r\n");
  files.put("OPERATOR.DAT", std::string(200, ','));
  static const char* const kTargets[] = {"Kr1.Mas", "Kr2.Mas", "KrB1.Mas", "OPERATOR.DAT"};
  // Has to follow the sound files, so that it replaces one of them.
  files.put(kTargets[choice % 4], bytes);

  const app::StartUpOptions& options = (choice & 4) ? app::kPhyscntStartUp : app::kAgingrptStartUp;
  try {
    app::RunStartUp(p, options);
    CheckShopState(p);
    app::LoadOperatorList(p);
    app::OperatorText(p, p.shop.OperatorNumbers[1]);
  } catch (const ProgramExit& exit) {
    // Covers the operator calls as well as start-up. Any other exception leaves the function and
    // counts as a crash.
    Check(exit.code != 0);
  }
  return 0;
}
