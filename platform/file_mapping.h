#pragma once
// Reading a host file through its pages in memory (see FileMapping).
#include <memory>
#include <string>

#include "platform/files.h"

namespace shop::platform {

// One fstat of an open host file; named from its link count where
// links_tell is set (the file system drops it when the last name goes).
Status HostFileState(int fd, const std::string& name, bool links_tell, FileState* out);

// Maps the host file open on fd (which must outlive the mapping); refused
// for a file of more than half kMappedResidentLimit.
Status MapHostFile(int fd, const std::string& name, std::unique_ptr<FileMapping>* out);

// The most of the mapped pages of the process kept in memory at once: past
// it, the pages read so far are let go (the file's cache keeps them), so a
// walk over a large file does not grow the program. Mappings are made and
// read by one thread.
inline constexpr uint64_t kMappedResidentLimit = uint64_t{1} << 20;

}  // namespace shop::platform
