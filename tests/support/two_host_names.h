#pragma once
// The two hosts' set-up as scripts/two_hosts.sh names it in the environment:
// SHOP_TWOHOST_MOUNTS and SHOP_TWOHOST_NETNS, each "host1:host2".
#include <array>
#include <cstdlib>
#include <optional>
#include <string>

namespace shop::testing {

// "a:b" as {a, b}; nullopt unless both are there.
inline std::optional<std::array<std::string, 2>> Pair(const char* variable) {
  const char* text = std::getenv(variable);
  if (!text) return std::nullopt;
  const std::string both(text);
  const size_t colon = both.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == both.size()) return std::nullopt;
  return std::array<std::string, 2>{both.substr(0, colon), both.substr(colon + 1)};
}

}  // namespace shop::testing
