#pragma once
// A Datawand transmission as received, cut into scans, and the scans paired
// into the scan table and checked. Nothing here reads a device: the bytes
// are put into the receive buffer by the caller.
//
// The wand sends one transmission, taken up to and including the first ETX,
// or until the 4,096-byte buffer is full:
//   type 1:  STX "I" header CR, then every scan followed by CR, then ETX
//   type 2:  STX "[" 2 bytes, header, "^", 8 bytes, then every record: the
//            scan, 1 check character, ETB, 3 bytes; the last record ends
//            with ETX in place of the ETB and has nothing after it
// A scan is cut at 32 characters and the header (kept, not used) at 16; a
// buffer filled without an ETX is cut after its last whole scan.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "programs/physcnt/physical_file.h"

namespace shop::physcnt {

inline constexpr size_t kWandBufferSize = 4096;
inline constexpr size_t kScanWidth = 32;
inline constexpr size_t kHeaderWidth = 16;

inline constexpr uint8_t kStx = 0x02;
inline constexpr uint8_t kEtx = 0x03;
inline constexpr uint8_t kCr = 0x0d;
inline constexpr uint8_t kEtb = 0x17;
inline constexpr uint8_t kNotReceived = 0xff;  // the buffer's fill

// Wand types
inline constexpr int16_t kNoTransmission = 0;
inline constexpr int16_t kWandTypeOne = 1;  // letter "I"
inline constexpr int16_t kWandTypeTwo = 2;  // letter "["

// The receive state of one transmission; a fresh one for each.
struct WandReceiveState {
  WandReceiveState() { buffer.fill(kNotReceived); }
  std::array<uint8_t, kWandBufferSize> buffer;
  size_t received = 0;
  int16_t wand_type = kNoTransmission;
  int16_t remaining = 0;     // scans not yet taken
  size_t read_position = 0;  // where the next scan starts
  bool cut = false;          // the buffer filled without an ETX
};

// The type from the letter after the first STX, the header (at most 16
// characters) and the number of scans, which also becomes remaining. The
// transmission ends at its first ETX: received is cut there. Total is left
// as it was for type 0: no STX, another letter, no ETX in a buffer not full,
// a type 2 header without its "^", or a transmission broken off (an FFh
// byte among the scans). A full buffer without an ETX counts its whole scans
// and sets cut.
void FindTransmission(WandReceiveState& w, std::string& header, int16_t& total);

// The next scan, its first 32 characters, blank-padded to 32 (type 2
// without its check character); remaining is lowered by 1. WandGetTwo takes
// two scans and lowers remaining by 2.
void WandGetOne(WandReceiveState& w, std::string& field, int16_t& remaining);
void WandGetTwo(WandReceiveState& w, std::string& first, std::string& second, int16_t& remaining);

struct ScanEntry {
  std::string location;  // the bin, checked; method 2: the fixed location
  std::string ticket;    // the ticket scan, 8 characters, right-justified
  std::string error;     // empty, or what is wrong with the entry
  friend bool operator==(const ScanEntry&, const ScanEntry&) = default;
};
using ScanTable = std::vector<ScanEntry>;

// The entries of the remaining scans, checked: method 1 pairs bin and
// ticket (an odd last bin gets the ticket "None=0"), method 2 takes
// tickets only, their bin blank.
ScanTable ReadScans(WandReceiveState& w, int16_t method);

// The bin test (method 1), then the ticket tests; the first to fail sets
// the entry's error: "Bin? " and the bin; "Tk?" (no letter at the end),
// "Dpt?" (no department digit in the 7th character) or "Tk0?" (a ticket
// number below 1), each followed by the ticket scan.
void CheckScan(ScanEntry& entry, int16_t method);

int16_t ErrorCount(const ScanTable& table);

// The department digit of a ticket scan: its 7th character.
std::string DepartmentCode(const ScanEntry& entry);

// The physical record an entry without error is saved as: location and
// ticket number right-justified in 6, the department digit.
PhysicalRecord SavedRecord(const ScanEntry& entry);

}  // namespace shop::physcnt
