#pragma once
// What only the physical inventory program keeps, one copy a run, beside
// the Program: the station's scanner port, the entry method of the option in
// progress and the state of the physical file.
#include <cstdint>
#include <string>

namespace shop::physcnt {

// PhysicalMethod
inline constexpr int16_t kBinTicketMethod = 1;      // a location typed for every ticket
inline constexpr int16_t kFixedLocationMethod = 2;  // one location for the whole entry

struct PhyscntState {
  int16_t ScannerPort = 0;  // serial port 1 to 4 of the station's scanner; 0: none
  bool KeyboardOnly = true;
  int16_t PhysicalMethod = kBinTicketMethod;
  std::string FixedLocation;  // method 2, upper case; empty for method 1
  // The record the next counted ticket goes to; 1 for an empty file.
  int32_t NextRecordNumber = 1;
  // 0: the physical file is open and locked by this station; else refused.
  int16_t PhysicalLockStatus = 0;
};

}  // namespace shop::physcnt
