/*
 * Hands the kit's lock and release requests to the station's network routines, turning their
 * status words into true or false where the kit wants an answer.
 */
#include "storage/kit_network.h"

#include "storage/network.h"

namespace shop::storage {

bool StationKitNetwork::logNamedRecord(const std::string& name) {
  int16_t status = kNetDone;
  LogNamedRecord(p_, status, name);
  return status == kNetDone;
}

// Covers every name in the program's record log, not just those the kit logged.
bool StationKitNetwork::lockRecordSet(bool wait) {
  int16_t status = kNetDone;
  LockRecordSet(p_, status, wait ? 1 : 0);
  return status == kNetDone;
}

void StationKitNetwork::clearNamedRecord(const std::string& name) {
  int16_t status = kNetDone;
  ClearNamedRecord(p_, status, name);
}

void StationKitNetwork::setShareable(const std::string& dos_file_name) {
  int16_t status = kNetDone;
  // Only the first flag is not "N", so the attribute byte is 80h, shareable alone.
  SetFileAttributes(p_, status, "SNNN", dos_file_name);
}

void StationKitNetwork::clearFile(const std::string& dos_file_name) {
  int16_t status = kNetDone;
  ClearFile(p_, status, dos_file_name);
}

}  // namespace shop::storage
