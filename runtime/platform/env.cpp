/*
 * Copies the process's variables into a map and answers look-ups from that copy, so later changes
 * to the process environment are not seen.
 */
#include "runtime/platform/env.h"

#include <unistd.h>

#include <cstring>

extern char** environ;

namespace zr::platform {

Environment Environment::FromProcess() {
  std::map<std::string, std::string> values;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* text = *entry;
    const char* equals = std::strchr(text, '=');
    // An entry without "=" or with nothing before it is skipped; "NAME=" is kept, with an empty
    // value.
    if (equals == nullptr || equals == text) continue;
    // The first definition wins, as getenv would find it.
    values.emplace(std::string(text, equals), std::string(equals + 1));
  }
  return Environment(std::move(values));
}

std::optional<std::string> Environment::Find(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::string Environment::Get(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::string() : it->second;
}

}  // namespace zr::platform
