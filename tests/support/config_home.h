#pragma once
// Points the registry store at a private folder for one test.
#include "support/temp_dir.h"

#include <cstdlib>
#include <string>

namespace vaultine::testing {

class ScopedConfigHome {
  public:
    ScopedConfigHome() {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        ::setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    }
    ~ScopedConfigHome() {
        if (had_)
            ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    const TempDir& dir() const { return dir_; }

  private:
    TempDir dir_;
    std::string old_;
    bool had_ = false;
};

} // namespace vaultine::testing
