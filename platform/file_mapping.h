#pragma once
// Reading a host file through its pages in memory (see FileMapping).
#include <memory>
#include <string>

#include "platform/files.h"

namespace shop::platform {

// One fstat of an open host file; named from its link count where
// links_tell is set (the file system drops it when the last name goes).
Status HostFileState(int fd, const std::string& name, bool links_tell, FileState* out);

// Maps the host file open on fd (which must outlive the mapping). Its pages
// are mapped one by one once they are read often; the rest is read by reads.
// A mapping is read by one thread at a time.
Status MapHostFile(int fd, const std::string& name, std::unique_ptr<FileMapping>* out);

// The most of the mapped pages of the process at once: past it, the page
// read longest ago lets its place go (the file's cache keeps it), so a walk
// over a large file does not grow the program.
inline constexpr uint64_t kMappedResidentLimit = uint64_t{1} << 20;

// How many times a page has been mapped in this process.
uint64_t PagesMappedSoFar();

}  // namespace shop::platform
