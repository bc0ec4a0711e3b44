#pragma once
// The machine a program runs on: one bundle of the platform seams, built once
// by each program (real devices) or by a test (stand-ins). Libraries above the
// platform layer reach the OS only through these.
#include "platform/chain.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "platform/printer.h"
#include "platform/serial.h"

namespace shop::platform {

struct Platform {
  Environment* env = nullptr;
  FileSystem* files = nullptr;
  Clock* clock = nullptr;
  Console* console = nullptr;
  LockService* locks = nullptr;
  Chain* chain = nullptr;
  Printer* printer = nullptr;
  Printer* csv = nullptr;  // SHOP_CSV: each report's rows as a CSV file; null when not set
  SerialPorts* serial = nullptr;
};

}  // namespace shop::platform
