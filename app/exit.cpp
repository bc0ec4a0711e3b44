/*
 * Ends a run by throwing ProgramExit, which RunProgram catches, so the terminal is closed there
 * and not here. ChainTo returns only when the program is nowhere to be found, and RequireFile only
 * when the file exists; EndWithMessage is the shared fatal way out.
 */
#include "app/exit.h"

#include "platform/terminal.h"
#include "ui/screen.h"
#include "ui/video.h"

namespace shop::app {
namespace {
constexpr int16_t kEndMessageRow = 10;
constexpr int16_t kEndMessageColumn = 10;
}  // namespace

bool ChainTo(Program& p, const std::string& program) {
  platform::Chain* chain = p.os.chain;
  if (!chain) return false;
  const platform::FoundProgram found = chain->find(program);
  if (!found.path) {
    if (!found.refused.empty()) EndWithMessage(p, found.refused);
    return false;
  }
  // Comes back only when the program could not be started (or from a
  // stand-in, which records the call).
  platform::Status started = chain->replace(*found.path, {program});
  throw ProgramExit{started.ok() ? 0 : 1};
}

void ExitToMenu(Program& p) {
  ui::ShowMessageBar(p, kStandByMessage);
  // A false answer means no menu program was found; exit code 0 then keeps RunProgram from echoing
  // the last screen to the shell.
  ChainTo(p, p.shop.MenuProgram);
  throw ProgramExit{0};
}

void RequireFile(Program& p, const std::string& name) {
  if (!p.os.files->exists(name)) EndWithMessage(p, "File " + name + " Not Found");
}

void EndWithMessage(Program& p, const std::string& message) {
  ui::ClearToEnd(p, 1, 1);
  int16_t row = kEndMessageRow;
  for (const std::string& line : platform::WrapText(message, platform::kScreenCols - kEndMessageColumn + 1)) {
    ui::PrintAt(p, row++, kEndMessageColumn, line);
  }
  throw ProgramExit{1};
}

}  // namespace shop::app
