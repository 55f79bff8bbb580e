// The environment variables a program was started with.
//
// A program reads its environment once, at start-up, into an Environment;
// every layer asks that object, never getenv, so that a test can hand a
// program any environment it likes without touching the process's own.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace zr::platform {

class Environment {
 public:
  Environment() = default;
  explicit Environment(std::map<std::string, std::string> values) : values_(std::move(values)) {}

  // The environment of this process, as it is now.
  static Environment FromProcess();

  // The value of name; nullopt when it is not set (an empty value is set).
  std::optional<std::string> Find(const std::string& name) const;
  // The value of name, or "" when it is not set.
  std::string Get(const std::string& name) const;
  bool Has(const std::string& name) const { return values_.count(name) != 0; }

  void Set(const std::string& name, std::string value) { values_[name] = std::move(value); }
  void Unset(const std::string& name) { values_.erase(name); }

  const std::map<std::string, std::string>& values() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace zr::platform
