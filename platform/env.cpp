/*
 * Looks settings up by name, in the process environment or in a map, and names the user the
 * process runs as.
 */
#include "platform/env.h"

#include <cstdlib>

namespace shop::platform {

std::string Environment::getOr(const std::string& name, const std::string& fallback) const {
  auto value = get(name);
  // A variable set to the empty string takes the fallback too, though get still tells it from an
  // unset one.
  return value && !value->empty() ? *value : fallback;
}

std::optional<std::string> ProcessEnvironment::get(const std::string& name) const {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> MapEnvironment::get(const std::string& name) const {
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

}  // namespace shop::platform

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace shop::platform {

std::string EffectiveUserName() {
  const uid_t uid = ::geteuid();
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // The name lies in buffer, so it is copied out before buffer goes.
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) return found->pw_name;
  return "uid " + std::to_string(uid);
}

}  // namespace shop::platform
