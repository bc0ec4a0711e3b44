/*
 * Turns the kernel's mount table into entries and matches paths against them to decide whether
 * stations on other machines would miss this one's locks or changes. Text read by ReadMountInfo
 * goes through ParseMountInfo, and both warning builders then pick the entry for a path with
 * MountOf. An empty string stands both for a mount without a known problem and for a path that no
 * mount matches. The file system type check stands apart: it works on a number alone and needs no
 * mount table.
 */
#include "platform/mounts.h"

#include <fstream>
#include <sstream>

namespace shop::platform {

namespace {

// Empty pieces are dropped, so repeated separators, indentation and a final newline yield no
// field.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// mountinfo writes blanks, tabs, newlines and backslashes in paths as "\ooo".
std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // find_first_not_of gives npos when only octal digits follow, and npos also passes the >=
    // test. "\040" becomes 0 + 32 + 0 = 32, a blank; a backslash without three octal digits after
    // it is copied as it stands.
    const bool octal = text[i] == '\\' && i + 3 < text.size() &&
                       text.find_first_not_of("01234567", i + 1) >= i + 4;
    if (octal) {
      out += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The character after the prefix must be a slash: "/mnt/a" holds "/mnt/a/f" but not "/mnt/ab". The
// root needs its own case because its slash is already part of the prefix.
bool Contains(const std::string& mount_point, const std::string& path) {
  if (mount_point == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, mount_point.size(), mount_point) == 0 &&
         (path.size() == mount_point.size() || path[mount_point.size()] == '/');
}

}  // namespace

// A line: id, parent id, major:minor, root, mount point, mount options,
// optional fields, "-", filesystem type, source, filesystem options.
std::vector<MountEntry> ParseMountInfo(const std::string& text) {
  std::vector<MountEntry> mounts;
  for (const std::string& line : Split(text, '\n')) {
    const std::vector<std::string> fields = Split(line, ' ');
    // The number of optional fields varies, so the search for "-" starts just after the six fixed
    // ones. In "36 35 0:40 / /mnt rw shared:1 - nfs4 srv:/x rw,nolock" it stops at 7, the type is
    // field 8 and the options become "rw,rw,nolock".
    size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    // Also guards the fixed indexes below: dash is at least 6, so a line that passes has at least
    // nine fields.
    if (dash + 2 >= fields.size()) continue;
    MountEntry mount;
    mount.mount_point = Unescaped(fields[4]);
    mount.fs_type = fields[dash + 1];
    mount.options = fields[5];
    if (dash + 3 < fields.size()) mount.options += "," + fields[dash + 3];
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

// The result points into mounts and is valid only while that vector lives unchanged.
const MountEntry* MountOf(const std::vector<MountEntry>& mounts, const std::string& path) {
  const MountEntry* best = nullptr;
  for (const MountEntry& mount : mounts) {
    // With >= a later entry of equal length replaces the earlier one, as the later mount covers
    // it.
    if (Contains(mount.mount_point, path) && (!best || mount.mount_point.size() >= best->mount_point.size()))
      best = &mount;
  }
  return best;
}

std::string LocalLockOption(const MountEntry& mount) {
  const bool nfs = mount.fs_type.rfind("nfs", 0) == 0;
  const bool cifs = mount.fs_type == "cifs" || mount.fs_type == "smb3";
  for (const std::string& option : Split(mount.options, ',')) {
    // Options are compared whole, so "local_lock=flock" does not count: it leaves byte-range locks
    // with the server.
    if (nfs && (option == "nolock" || option == "local_lock=posix" || option == "local_lock=all")) return option;
    if (cifs && option == "nobrl") return option;
  }
  return {};
}

// FUSE file systems whose daemons leave locks to the local kernel: file
// transfer and object-store clients.
bool FuseKeepsLocksLocal(const MountEntry& mount) {
  static const char* const kTypes[] = {"fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.gcsfuse", "fuse.goofys",
                                       "fuse.curlftpfs", "fuse.gvfsd-fuse", "fuse.davfs", "fuse.vmhgfs-fuse"};
  for (const char* type : kTypes)
    if (mount.fs_type == type) return true;
  return false;
}

std::string LocalLockWarning(const std::vector<MountEntry>& mounts, const std::string& path) {
  const MountEntry* mount = MountOf(mounts, path);
  if (!mount) return {};
  const std::string option = LocalLockOption(*mount);
  const std::string on = path + " lies on a " + mount->fs_type + " mount";
  if (!option.empty()) return on + " with " + option + ": stations would not see each other's locks";
  if (FuseKeepsLocksLocal(*mount)) return on + ", whose locks stay on this machine: stations would not see each other's locks";
  return {};
}

bool VolfileCachesContents(const std::string& volfile) {
  // Split removes the indentation of the graph's lines, so an indented type line still gives
  // exactly two words.
  for (const std::string& line : Split(volfile, '\n')) {
    const std::vector<std::string> words = Split(line, ' ');
    if (words.size() == 2 && words[0] == "type" && words[1] == "performance/quick-read") return true;
  }
  return false;
}

std::string GlusterCacheWarning(const std::vector<MountEntry>& mounts, const std::string& path) {
  const MountEntry* mount = MountOf(mounts, path);
  if (!mount || mount->fs_type != "fuse.glusterfs") return {};
  std::ifstream in(mount->mount_point + "/.meta/graphs/active/volfile");
  std::ostringstream volfile;
  // A volfile that cannot be opened leaves the text empty, which ends in no warning rather than an
  // error.
  volfile << in.rdbuf();
  if (!VolfileCachesContents(volfile.str())) return {};
  return path + " lies on a GlusterFS volume with performance.quick-read on: stations would read each other's "
                "changes late and lose index entries. Set it off on the volume: gluster volume set VOLUME "
                "performance.quick-read off (see shop-settings(7)).";
}

// The f_type numbers of linux/magic.h.
bool IsNetworkFileSystemType(int64_t type) {
  // Some values exceed the signed 32-bit range, so a type sign-extended from 32 bits would not
  // match.
  static constexpr int64_t kTypes[] = {
      0x6969,      // NFS
      0x517B,      // SMB
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x65735546,  // FUSE
      0x00C36400,  // Ceph
      0x5346414F,  // AFS
      0x01021997,  // 9P
      0x7461636F,  // OCFS2
      0x01161970,  // GFS2
      0x73757245,  // Coda
      0x0BD00BD0,  // Lustre
  };
  for (int64_t known : kTypes)
    if (type == known) return true;
  return false;
}

Status ReadMountInfo(std::string* text) {
  const char* const kPath = "/proc/self/mountinfo";
  std::ifstream in(kPath);
  if (!in) return Status::Error(std::string("cannot read ") + kPath);
  // Files under /proc report a size of 0, so the text is read to its end instead of by length.
  // When the open fails, *text keeps its old value.
  std::ostringstream content;
  content << in.rdbuf();
  *text = content.str();
  return Status::Ok();
}

}  // namespace shop::platform
