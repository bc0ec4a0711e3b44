#pragma once
// The index kit's network locks and file releases, done by the station's
// network layer for the program that runs the kit.
#include "storage/context.h"
#include "storage/index_kit.h"

namespace shop::storage {

class StationKitNetwork : public KitNetwork {
 public:
  explicit StationKitNetwork(StorageContext& p) : p_(p) {}
  bool logNamedRecord(const std::string& name) override;
  bool lockRecordSet(bool wait) override;
  void clearNamedRecord(const std::string& name) override;
  void setShareable(const std::string& dos_file_name) override;
  void clearFile(const std::string& dos_file_name) override;

 private:
  StorageContext& p_;
};

}  // namespace shop::storage
