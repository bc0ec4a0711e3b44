#pragma once
// A file system that only reads: every file opens read-only whatever mode is
// asked, a missing file stays missing, and nothing is created, removed,
// renamed or made. check and dump work through it, so that they change no
// file and work on a read-only copy of a shop.
#include "platform/files.h"

namespace shop::tools {

class ReadOnlyFileSystem : public platform::FileSystem {
 public:
  explicit ReadOnlyFileSystem(platform::FileSystem& base) : base_(base) {}
  bool exists(const std::string& dos_name) override { return base_.exists(dos_name); }
  platform::Status open(const std::string& dos_name, platform::OpenMode mode,
                        std::unique_ptr<platform::File>* out) override;
  platform::Status remove(const std::string& dos_name) override;
  platform::Status rename(const std::string& from, const std::string& to) override;
  platform::Status identity(const std::string& dos_name, platform::FileIdentity* out) override {
    return base_.identity(dos_name, out);
  }
  // Nothing is writable through a read-only view.
  bool writable(const std::string&) override { return false; }
  platform::Status makeDirectory(char drive) override;
  char currentDrive() const override { return base_.currentDrive(); }
  platform::Status refusal() const override { return base_.refusal(); }
  void clearRefusal() override { base_.clearRefusal(); }
  platform::Status listFolder(const std::string& folder, std::vector<std::string>* names) override {
    return base_.listFolder(folder, names);
  }
  platform::Status openInFolder(const std::string& folder, const std::string& name, platform::OpenMode mode,
                                std::unique_ptr<platform::File>* out) override;

 private:
  platform::FileSystem& base_;
};

}  // namespace shop::tools
