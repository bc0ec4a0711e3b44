#pragma once
// Which mount a file lies on, and whether that mount keeps byte-range locks
// local to one machine (so that stations on other machines would not see
// them).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace shop::platform {

struct MountEntry {
  std::string mount_point;  // unescaped ("\040" is a blank)
  std::string fs_type;      // "ext4", "nfs4", "cifs" ...
  std::string options;      // the mount's and the filesystem's options, comma-separated
};

// Reads the lines of /proc/self/mountinfo; lines that do not have its form
// are skipped.
std::vector<MountEntry> ParseMountInfo(const std::string& text);

// The mount that holds an absolute path: the longest mount point that is a
// whole-component prefix of it, the last one listed when mounts are stacked.
// nullptr when none matches.
const MountEntry* MountOf(const std::vector<MountEntry>& mounts, const std::string& path);

// The option that makes the mount's locks local to this machine (NFS
// "nolock", "local_lock=posix" or "local_lock=all"; CIFS "nobrl"), or empty.
std::string LocalLockOption(const MountEntry& mount);

// Whether the mount is a FUSE file system known to keep byte-range locks in
// the machine's kernel instead of passing them on ("fuse.sshfs" and the like).
bool FuseKeepsLocksLocal(const MountEntry& mount);

// The start-up warning for a lock file or shop directory at the absolute
// path, or empty when its mount shares locks between machines.
std::string LocalLockWarning(const std::vector<MountEntry>& mounts, const std::string& path);

// Whether a GlusterFS client graph (the text of the mount's
// ".meta/graphs/active/volfile") caches small files' contents (quick-read),
// which no client call can make another machine's change visible through.
bool VolfileCachesContents(const std::string& volfile);

// The start-up warning for a path on a GlusterFS mount that caches file
// contents, or empty. Reads the mount's client graph.
std::string GlusterCacheWarning(const std::vector<MountEntry>& mounts, const std::string& path);

// Whether a file system type (statfs f_type) is one shared over a network or
// served by a FUSE daemon: its client may cache what another machine changed
// and hold back what this one wrote.
bool IsNetworkFileSystemType(int64_t type);

// The text of /proc/self/mountinfo.
Status ReadMountInfo(std::string* text);

}  // namespace shop::platform
