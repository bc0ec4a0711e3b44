/*
 * Stands in front of another file system, base_, and lets files be opened through it only for
 * reading. Calls that would empty, make, remove or rename something never reach base_; they come
 * back as an error status with EROFS, naming the file or drive.
 */
#include "tools/shopdata/read_only_files.h"

#include <cerrno>

namespace shop::tools {
namespace {

platform::Status Refused(const std::string& what, const std::string& name) {
  return platform::Status::Error("cannot " + what + " " + name + ": this command only reads", EROFS);
}

}  // namespace

platform::Status ReadOnlyFileSystem::open(const std::string& dos_name, platform::OpenMode mode,
                                          std::unique_ptr<platform::File>* out) {
  if (mode == platform::OpenMode::Truncate) return Refused("empty", dos_name);
  if (mode == platform::OpenMode::CreateWork) return Refused("make", dos_name);
  // Whatever other mode was asked for, base_ is given Read.
  return base_.open(dos_name, platform::OpenMode::Read, out);
}

platform::Status ReadOnlyFileSystem::openInFolder(const std::string& folder, const std::string& name,
                                                  platform::OpenMode, std::unique_ptr<platform::File>* out) {
  // The mode asked for is ignored, so unlike open this refuses none and simply reads.
  return base_.openInFolder(folder, name, platform::OpenMode::Read, out);
}

platform::Status ReadOnlyFileSystem::remove(const std::string& dos_name) { return Refused("remove", dos_name); }

platform::Status ReadOnlyFileSystem::rename(const std::string& from, const std::string&) {
  return Refused("rename", from);
}

platform::Status ReadOnlyFileSystem::makeDirectory(char drive) {
  return Refused("make the directory of drive", std::string(1, drive));
}

}  // namespace shop::tools
