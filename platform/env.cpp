/*
 * Looks up environment variables by name, in the process or in a map, giving nullopt for a name
 * that is not set.
 */
#include "platform/env.h"

#include <cstdlib>

namespace shop::platform {

std::string Environment::getOr(const std::string& name, const std::string& fallback) const {
  auto value = get(name);
  // A variable set to an empty value also gets the fallback, though get reports it as set.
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
