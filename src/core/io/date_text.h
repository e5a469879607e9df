#pragma once
// Date and time texts in the user's locale, and the program's small date rules.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace vaultine {

// The current local date in the long form, " , ", and the 24-hour time (log start/stop lines).
std::string GetDateTimeText();
// The current local hour, minute, second and day as "%2d%2d%02d%02d": the default IV text.
std::string GetTimeIvText();
// The user's short date of a local time.
std::string GetShortDateText(const std::tm& local);
// The 24-hour time "H:MM:SS" of a local time, in the user's locale.
std::string GetTimeText(const std::tm& local);
// Makes a text of three numeric parts 8 characters long: "0" before each one-digit part.
std::string PadDateText(std::string_view text);

struct CalendarDate {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
    bool operator==(const CalendarDate&) const = default;
};
// Reads day.month.year or month.day.year (any separators); nothing when a part is out of range.
std::optional<CalendarDate> ParseDateText(std::string_view text);

// Days from 1970-01-01 to a civil date (proleptic Gregorian; `month` from 1).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day);

// Seconds since 1970-01-01 00:00 for ordering times; years outside 1970..2038 give 0.
// `year` counts from 1900, `month` from 0.
std::int64_t GetSecondsSince1970(int year, int month, int day, int hour, int minute, int second);

} // namespace vaultine
