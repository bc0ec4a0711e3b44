#pragma once
// DOS file names mapped onto host files.
//
// A DOS name is an optional drive letter and colon, then a plain 8.3 name
// ("C:KR1.MAS", "TICKETS.IDX"). The drive picks a host directory
// (SHOP_DRIVE_<letter>, default the current directory); the name is matched
// case-insensitively in it. A longer base name or extension is cut to 8 and 3
// characters, as DOS does. A name holding a path separator, "..", or any
// character a DOS name cannot hold is refused as not found, never followed.
//
// Several Unix users share a shop directory, so what stands under a name is
// checked before it is used (lstat) and opened without following a link
// (O_NOFOLLOW): a symbolic link, a directory or any other non-file under a
// shop file's name is refused with a message naming it, and so is a file in
// a work file's place that is not the shop's.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/status.h"

struct stat;

namespace shop::platform {

enum class OpenMode {
  Read,             // existing file, read only
  ReadWrite,        // existing file, read and write
  ReadWriteCreate,  // read and write, created empty when missing
  Truncate,         // read and write, created or emptied
  // Read and write, a new empty file of this run, made with O_EXCL. A file
  // left under the name by an earlier run (a regular file of this user or
  // of the directory's group) is removed first; anything else is refused.
  CreateWork,
};

// Which file a name or an open file stands for: equal identities are one
// file (host: device and inode number).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t node = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What an open file's own status tells (one fstat): its size and whether a
// name still stands for it. named is Unknown where the file system keeps an
// open file's link count when its last name goes (NFS renames it away, FUSE
// may do anything): the caller then looks its name up instead.
struct FileState {
  enum class Named { Yes, No, Unknown };
  uint64_t size = 0;
  Named named = Named::Unknown;
};

// A file's pages seen in memory, for reading; made by File::map, valid while
// that file is open. read is File::read's: short past the end, the file cut
// short beneath the pages included; never a crash.
class FileMapping {
 public:
  virtual ~FileMapping() = default;
  virtual Status read(uint64_t offset, void* buf, size_t n, size_t* got) = 0;
  // File::state, which also tells the mapping the file's size.
  virtual Status state(FileState* out) = 0;
};

// A random-access byte file. Reads past the end are short, never errors.
class File {
 public:
  virtual ~File() = default;
  virtual Status read(uint64_t offset, void* buf, size_t n, size_t* got) = 0;
  virtual Status write(uint64_t offset, const void* buf, size_t n) = 0;
  virtual Status size(uint64_t* out) = 0;
  virtual Status truncate(uint64_t size) = 0;
  virtual Status sync() = 0;
  // A file on a network or FUSE file system (told by the file system's type
  // when it is opened) may have a copy on this machine that lags behind the
  // server, and writes the server has not yet taken. refresh drops the copy
  // (the pages and the size), so that what is read next comes from the
  // server, and syncs nothing unless the file seems empty; writeThrough
  // hands the server what was written, and does nothing after no write. A station takes
  // a lock, refreshes, works, writes through and lets the lock go. On a local
  // disk both do nothing.
  virtual Status refresh() { return Status::Ok(); }
  virtual Status writeThrough() { return Status::Ok(); }
  // read, for reads that go through the file in order or nearly: on a
  // network or FUSE file system, while the reads go on in order (each at or
  // a little past where the last one ended) with no lock granted to this
  // process between them, a block is read at once (a page, doubling up to
  // kReadAheadBytes while they run past its end; one request to the server
  // where the client caches no pages) and the reads within it are served
  // from memory. The block goes at a write, truncate or refresh of this
  // file, and whenever this process is granted a lock (NoteLockGranted) it
  // goes with the kernel's copy of its pages, so that what another station
  // wrote before it let a lock go shows once this one has taken it; between
  // locks, as with any read that takes no lock, a block may hold what
  // another station has since changed. Elsewhere it is read.
  virtual Status readAhead(uint64_t offset, void* buf, size_t n, size_t* got) { return read(offset, buf, n, got); }
  // The DOS name the file was opened under.
  virtual const std::string& name() const = 0;
  // The file this one is, though its name may since name another; an error
  // for a file that cannot tell.
  virtual Status identity(FileIdentity* out);
  // The file's own status; by default its size alone (named Unknown).
  virtual Status state(FileState* out);
  // Maps the file for reading where its pages in memory are the file's own
  // (a local disk); an error where reads must go to the file (a network or
  // FUSE file system, a file that cannot tell).
  virtual Status map(std::unique_ptr<FileMapping>* out);

  // Reads the whole file.
  Status readAll(std::vector<uint8_t>* out);
  // Appends at the current end.
  Status append(const void* buf, size_t n);
};

// The most one read ahead fetches, and how far past the last read's end a
// read may start and still count as going on in order.
inline constexpr size_t kReadAheadBytes = 64 * 1024;

// Called by the lock service whenever it grants this process a lock: the
// blocks read ahead before it are not used after it.
void NoteLockGranted();
// How many locks this process has been granted.
uint64_t LocksGranted();

// A DOS name split into its parts, cut to 8.3 and upper-cased.
struct DosName {
  char drive = 'C';       // upper-case letter
  std::string base;       // 1 to 8 characters, as spelled
  std::string extension;  // 0 to 3 characters, as spelled
  std::string spelled() const;  // base + "." + extension (no dot when none)
};

// Parses a DOS name; current_drive stands in when none is given. nullopt when
// the name is not a plain 8.3 name.
std::optional<DosName> ParseDosName(const std::string& name, char current_drive);

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool exists(const std::string& dos_name) = 0;
  virtual Status open(const std::string& dos_name, OpenMode mode, std::unique_ptr<File>* out) = 0;
  virtual Status remove(const std::string& dos_name) = 0;
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // Marks a file this program made for its own work (a sort's files): a
  // signal that ends the program removes it, until remove() has.
  virtual void holdAsWork(const std::string& dos_name) { static_cast<void>(dos_name); }
  // The file the name stands for now; an error when there is none.
  virtual Status identity(const std::string& dos_name, FileIdentity* out) = 0;
  // Whether the mode bits of an existing file let this user write it; false
  // when it is missing. The superuser, whom the bits do not stop, needs some
  // write bit set.
  virtual bool writable(const std::string& dos_name) = 0;
  // Makes the directory that a drive letter stands for, with its missing
  // parents; done when it exists. An error when it cannot be made (a file in
  // the way, no permission).
  virtual Status makeDirectory(char drive) = 0;
  // The current DOS drive letter, upper case.
  virtual char currentDrive() const = 0;
  // Why the last name refused for what stood under it was refused (a
  // symbolic link, a directory, another user's file in a work file's place);
  // Ok when none was since clearRefusal. A caller that turns failures into
  // status codes (the index kit, the sort) shows it.
  virtual Status refusal() const { return Status::Ok(); }
  virtual void clearRefusal() {}

  // Folders of the current drive's directory hold files whose names DOS
  // cannot spell (the kept counts). A folder's or a file's name there is one
  // plain name: letters, digits, "-", "_" and "." (not first); any other is
  // refused. Where folders are not kept, each of these is an error.
  //
  // Makes the folder when it is missing, with the group and mode of the
  // drive's directory; done when it is there. A link or a non-directory in
  // its place is refused.
  virtual Status makeFolder(const std::string& folder);
  // The names in the folder, sorted; none when the folder is missing.
  virtual Status listFolder(const std::string& folder, std::vector<std::string>* names);
  // A file of the folder, opened as open() opens a shop file (never through
  // a link); the folder must be there.
  virtual Status openInFolder(const std::string& folder, const std::string& name, OpenMode mode,
                              std::unique_ptr<File>* out);
  // Moves a shop file into the folder under name, in one rename that never
  // replaces: an error with EEXIST when the name is taken.
  virtual Status moveToFolder(const std::string& dos_name, const std::string& folder, const std::string& name);
};

// Whether a text is a plain name of a folder or of a file in one.
bool IsFolderName(const std::string& name);

// Makes a new host file at path for reading and writing, never through a
// link: a regular file left there by this user or by the directory's group
// is removed first, anything else is refused; then the file is created with
// O_EXCL | O_NOFOLLOW, so that nothing planted meanwhile is opened either.
// shown_as names the file in messages. *fd is the open descriptor.
Status CreateWorkFile(const std::string& path, const std::string& shown_as, int* fd);

// Host files, drives from SHOP_DRIVE_<x>, current drive from SHOP_CURRENT_DRIVE.
class HostFileSystem : public FileSystem {
 public:
  explicit HostFileSystem(const Environment& env);
  bool exists(const std::string& dos_name) override;
  Status open(const std::string& dos_name, OpenMode mode, std::unique_ptr<File>* out) override;
  Status remove(const std::string& dos_name) override;
  Status rename(const std::string& from, const std::string& to) override;
  void holdAsWork(const std::string& dos_name) override;
  Status identity(const std::string& dos_name, FileIdentity* out) override;
  bool writable(const std::string& dos_name) override;
  Status makeDirectory(char drive) override;
  char currentDrive() const override { return current_drive_; }
  Status refusal() const override { return refusal_; }
  void clearRefusal() override { refusal_ = Status::Ok(); }
  Status makeFolder(const std::string& folder) override;
  Status listFolder(const std::string& folder, std::vector<std::string>* names) override;
  Status openInFolder(const std::string& folder, const std::string& name, OpenMode mode,
                      std::unique_ptr<File>* out) override;
  Status moveToFolder(const std::string& dos_name, const std::string& folder, const std::string& name) override;

  // The host directory of a drive letter.
  std::string driveDirectory(char drive) const;
  // The host path of an existing entry (case-insensitive match: a regular
  // file before anything else), or, when for_create is set and nothing
  // matches, the path to create it under.
  std::optional<std::string> hostPath(const std::string& dos_name, bool for_create) const;

 private:
  // hostPath, with the found entry's own status (a link is not followed) in
  // *st; st_mode is 0 for a path to create.
  std::optional<std::string> existingFile(const std::string& dos_name, struct stat* st, bool or_new_path) const;
  // The error for what stands under a name that must be a regular file,
  // noted as the refusal; Ok for a regular file.
  Status refuseNonFile(const std::string& dos_name, const struct stat& st);
  Status openFound(const std::string& dos_name, const std::string& path, const struct stat& st, OpenMode mode,
                   int* fd);
  // The host path of a folder that is there as a directory of its own (no
  // link); an error naming what stands in its place otherwise.
  Status folderPath(const std::string& folder, std::string* path) const;
  const Environment& env_;
  char current_drive_;
  Status refusal_;
};

// Files held in memory, for tests. Names are matched case-insensitively.
class MemoryFileSystem : public FileSystem {
 public:
  bool exists(const std::string& dos_name) override;
  Status open(const std::string& dos_name, OpenMode mode, std::unique_ptr<File>* out) override;
  Status remove(const std::string& dos_name) override;
  Status rename(const std::string& from, const std::string& to) override;
  // A memory file is its bytes, which an open file keeps alive: no two
  // files alive at once share an identity.
  Status identity(const std::string& dos_name, FileIdentity* out) override;
  bool writable(const std::string& dos_name) override;
  // Every drive of memory exists.
  Status makeDirectory(char) override { return Status::Ok(); }
  char currentDrive() const override { return current_drive_; }
  void setCurrentDrive(char drive) { current_drive_ = drive; }
  Status makeFolder(const std::string& folder) override;
  Status listFolder(const std::string& folder, std::vector<std::string>* names) override;
  Status openInFolder(const std::string& folder, const std::string& name, OpenMode mode,
                      std::unique_ptr<File>* out) override;
  Status moveToFolder(const std::string& dos_name, const std::string& folder, const std::string& name) override;
  // Direct access to a folder file's bytes (folder and file made when missing).
  std::vector<uint8_t>& folderBytes(const std::string& folder, const std::string& name);

  // Direct access to a file's bytes (created empty when missing).
  std::vector<uint8_t>& bytes(const std::string& dos_name);
  void put(const std::string& dos_name, const std::string& content);
  // Marks an existing file read-only by its mode bits, or writable again; a
  // mark goes with the file when it is renamed.
  void setReadOnly(const std::string& dos_name, bool read_only);

 private:
  std::optional<std::string> key(const std::string& dos_name) const;
  std::map<std::string, std::shared_ptr<std::vector<uint8_t>>> files_;
  std::set<std::string> read_only_;  // keys
  std::set<std::string> folders_;
  std::map<std::string, std::shared_ptr<std::vector<uint8_t>>> folder_files_;  // "folder/name"
  char current_drive_ = 'C';
};

}  // namespace shop::platform

namespace shop::platform {

// The whole of a host file named by its path, as a tool reads its input.
Status ReadHostFile(const std::string& path, std::string* bytes);
// Whether a host path names a file (of any type).
bool HostFileExists(const std::string& path);

}  // namespace shop::platform
