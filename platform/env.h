#pragma once
// The platform settings (SHOP_* variables) come through this seam so that a
// test can give a program its own settings.
#include <map>
#include <optional>
#include <string>

namespace shop::platform {

class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> get(const std::string& name) const = 0;
  std::string getOr(const std::string& name, const std::string& fallback) const;
};

// The process environment.
class ProcessEnvironment : public Environment {
 public:
  std::optional<std::string> get(const std::string& name) const override;
};

// A fixed set of variables, for tests.
class MapEnvironment : public Environment {
 public:
  MapEnvironment() = default;
  explicit MapEnvironment(std::map<std::string, std::string> vars) : vars_(std::move(vars)) {}
  std::optional<std::string> get(const std::string& name) const override;
  void set(const std::string& name, const std::string& value) { vars_[name] = value; }

 private:
  std::map<std::string, std::string> vars_;
};

}  // namespace shop::platform

namespace shop::platform {

// The login name of the user this process runs as, or "uid N" when the
// user has none.
std::string EffectiveUserName();

}  // namespace shop::platform
