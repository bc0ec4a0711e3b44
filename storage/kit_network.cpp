/*
 * Passes the kit's requests to the network routines, turning statuses into bools or dropping them.
 */
#include "storage/kit_network.h"

#include "storage/network.h"

namespace shop::storage {

bool StationKitNetwork::logNamedRecord(const std::string& name) { return LogNamedRecord(p_, name) == kNetDone; }

bool StationKitNetwork::lockRecordSet(bool wait) { return LockRecordSet(p_, wait ? 1 : 0) == kNetDone; }

void StationKitNetwork::clearNamedRecord(const std::string& name) { (void)ClearNamedRecord(p_, name); }

// "SNNN" gives attribute byte 80h, without the read-only bit that SetFileAttributes refuses.
void StationKitNetwork::setShareable(const std::string& dos_file_name) {
  (void)SetFileAttributes(p_, "SNNN", dos_file_name);
}

// Also unlocks and forgets logged records named after the file.
void StationKitNetwork::clearFile(const std::string& dos_file_name) { (void)ClearFile(p_, dos_file_name); }

}  // namespace shop::storage
