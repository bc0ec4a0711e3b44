#pragma once
// The stand-in devices of one station, wired once into a program run: an
// in-memory environment, file system, fixed clock, virtual console, lock
// service on an in-memory server, recording chain, memory printer and scripted serial ports.
#include "frame/context.h"
#include "platform/chain.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "platform/printer.h"
#include "platform/serial.h"

namespace shop::testing {

struct TestMachine {
  // Points every seam of the run at these devices.
  void wire(FrameContext& run) {
    run.os.env = &env;
    run.os.files = &files;
    run.os.clock = &clock;
    run.os.console = &console;
    run.os.locks = &locks;
    run.os.chain = &chain;
    run.os.printer = &printer;
    run.os.serial = &serial;
  }

  platform::MapEnvironment env;
  platform::MemoryFileSystem files;
  platform::FixedClock clock;
  platform::VirtualConsole console;
  platform::MemoryLockTable lock_table;
  platform::MemoryLockService locks{lock_table, 1};
  platform::RecordingChain chain;
  platform::MemoryPrinter printer;
  platform::ScriptedSerialPorts serial;
};

}  // namespace shop::testing
