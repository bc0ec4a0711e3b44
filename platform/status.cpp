/*
 * Builds the error text for a failed system call from its errno.
 */
#include "platform/status.h"

#include <cstring>

namespace shop::platform {

Status Status::FromErrno(const std::string& what, const std::string& name, int err) {
  return Status(what + " " + name + ": " + std::strerror(err), err);
}

}  // namespace shop::platform
