#pragma once
// Files a program makes for its own work (a report under its work name, a
// sort's files): held here while they exist, so that a signal that ends the
// program removes them and leaves no half file behind.
#include <string>

#include "platform/status.h"

namespace shop::platform {

// Holds a host path until it is released; a full list holds no more (such a
// file is then only left behind by a signal).
void HoldWorkFile(const std::string& host_path);
void ReleaseWorkFile(const std::string& host_path);
// Removes every file held; safe in a signal handler.
void RemoveHeldWorkFiles();

// Creates path for reading and writing, never following a link and never taking a name
// that exists (O_EXCL | O_NOFOLLOW); the descriptor in *fd.
Status CreateNewFile(const std::string& path, int* fd);

// Output written under a work name ("FINAL.<pid>.part", so stations writing
// the same name never meet) and given its final name only when whole. Held
// while it exists; destroyed before publish(), the work file is removed.
class WorkFile {
 public:
  WorkFile() = default;
  ~WorkFile() { discard(); }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  static std::string WorkNameOf(const std::string& final_path);
  // Creates the work file of final_path; EEXIST when that name is taken.
  Status create(const std::string& final_path);
  int fd() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  // Closes the descriptor; an error when the last bytes could not be written.
  Status close();
  // Renames the closed work file to final_path, never over a file there
  // (EEXIST then, the work file kept for another try) unless replace is set.
  Status publish(const std::string& final_path, bool replace = false);
  // Closes and removes the work file, if any.
  void discard();

 private:
  std::string work_;
  int fd_ = -1;
};

}  // namespace shop::platform
