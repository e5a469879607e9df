#pragma once
// Points the registry store at a private folder for one test.
#include "support/temp_dir.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace vaultine::testing {

// Puts an environment variable back as it was when the test ends.
class ScopedEnv {
  public:
    explicit ScopedEnv(const char* name) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class ScopedConfigHome {
  public:
    ScopedConfigHome() { ::setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1); }
    const TempDir& dir() const { return dir_; }

  private:
    ScopedEnv saved_{"XDG_CONFIG_HOME"};
    TempDir dir_;
};

} // namespace vaultine::testing
