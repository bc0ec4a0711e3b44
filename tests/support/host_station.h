#pragma once
// One station on a shop directory of host files: the directory as every
// drive, its lock file SHOP.LCK, a fixed clock, a virtual console, a
// recording chain and a memory printer, wired into a program run. Used by
// the multi-process tests and the benchmarks; a forked child builds its own,
// since the lock file's descriptor (and so its locks) must not be shared.
#include <string>

#include "app/program.h"
#include "platform/chain.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "platform/printer.h"

namespace shop::testing {

struct HostStation {
  HostStation(const std::string& dir, int connection)
      : env({{"SHOP_DRIVE_C", dir}, {"SHOP_CURRENT_DRIVE", "C"}}), files(env), locks(dir + "/SHOP.LCK", connection, "") {
    p.os.env = &env;
    p.os.files = &files;
    p.os.clock = &clock;
    p.os.console = &console;
    p.os.locks = &locks;
    p.os.chain = &chain;
    p.os.printer = &printer;
  }
  platform::MapEnvironment env;
  platform::HostFileSystem files;
  platform::FixedClock clock;
  platform::VirtualConsole console;
  platform::FileLockService locks;
  platform::RecordingChain chain;
  platform::MemoryPrinter printer;
  Program p;
};

}  // namespace shop::testing
