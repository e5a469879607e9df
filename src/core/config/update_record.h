#pragma once
// What the update index told in this run: kept from the first "&Start" to the end of the run, so
// a second "&Start" fetches only the news.
#include <cstdint>
#include <string>

namespace vaultine {

struct UpdateRecord {
    std::string license;       // only whether it is empty counts: empty, the index was not read yet
    std::string news;          // address of the news text
    std::string inst;          // address of the installation file
    std::uint32_t version = 0; // build number of the version offered
    std::uint32_t date = 0;    // its build time, seconds since 1970 (UTC)
    bool read() const { return !license.empty(); }
    bool operator==(const UpdateRecord&) const = default;
};

} // namespace vaultine
