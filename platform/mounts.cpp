#include "platform/mounts.h"

#include <fstream>
#include <sstream>

namespace shop::platform {

namespace {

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
    size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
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

const MountEntry* MountOf(const std::vector<MountEntry>& mounts, const std::string& path) {
  const MountEntry* best = nullptr;
  for (const MountEntry& mount : mounts) {
    if (Contains(mount.mount_point, path) && (!best || mount.mount_point.size() >= best->mount_point.size()))
      best = &mount;
  }
  return best;
}

std::string LocalLockOption(const MountEntry& mount) {
  const bool nfs = mount.fs_type.rfind("nfs", 0) == 0;
  const bool cifs = mount.fs_type == "cifs" || mount.fs_type == "smb3";
  for (const std::string& option : Split(mount.options, ',')) {
    if (nfs && (option == "nolock" || option == "local_lock=posix" || option == "local_lock=all")) return option;
    if (cifs && option == "nobrl") return option;
  }
  return {};
}

std::string LocalLockWarning(const std::vector<MountEntry>& mounts, const std::string& path) {
  const MountEntry* mount = MountOf(mounts, path);
  if (!mount) return {};
  const std::string option = LocalLockOption(*mount);
  if (option.empty()) return {};
  return "The lock file " + path + " lies on a " + mount->fs_type + " mount with " + option +
         ": stations would not see each other's locks";
}

Status ReadMountInfo(std::string* text) {
  const char* const kPath = "/proc/self/mountinfo";
  std::ifstream in(kPath);
  if (!in) return Status::Error(std::string("cannot read ") + kPath);
  std::ostringstream content;
  content << in.rdbuf();
  *text = content.str();
  return Status::Ok();
}

}  // namespace shop::platform
