#pragma once
// Counting with the bar-code wand: the command card, the wand's
// transmission over the station's serial port, and the results menu from
// which the scans are shown, printed and saved to the physical file.
#include <cstdint>
#include <string>

#include "app/program.h"
#include "platform/serial.h"
#include "programs/physcnt/physcnt_state.h"
#include "programs/physcnt/wand_transmission.h"

namespace shop::physcnt {

// How a wait for the wand ended.
enum class Reception {
  kReceived,   // a transmission, or what came before Esc
  kAbandoned,  // Esc before anything came
  kFailed,     // the port failed; shown, and Esc pressed
};

// The command card and everything after it, until a save or Esc on the
// command card. PhysicalMethod, FixedLocation and ScannerPort are set.
void ScannerUpload(Program& p, PhyscntState& s);

// Receives over an open line until the ETX or a full buffer. Esc abandons
// the wait; what came before it is kept as received.
Reception ReceiveTransmission(Program& p, platform::SerialLine& line, WandReceiveState& w);

// Opens the port, receives one transmission and finds its type, header and
// scan count (total is not set for type 0).
Reception WandReceive(Program& p, int16_t port, WandReceiveState& w, std::string& header, int16_t& total);

// WandReceive, then the scan table of the transmission, checked; empty when
// nothing usable came. cut: the buffer filled without an ETX.
Reception DatawandRead(Program& p, int16_t port, int16_t method, ScanTable& table, bool& cut);

}  // namespace shop::physcnt
