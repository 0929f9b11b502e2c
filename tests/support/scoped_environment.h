#pragma once

#include <optional>
#include <string>

// Sets (or, with std::nullopt, removes) an environment variable for the life
// of the object and restores the earlier value afterwards. Not for use while
// other threads read the environment.
class ScopedEnvironment {
  public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    std::string name_;
    std::optional<std::string> previous_;
};
