/*
 * Builds and reads short date and time texts and turns calendar dates into numbers.
 * GetDateTimeText and GetTimeIvText read the clock through LocalNow, while the other text
 * functions work on what they are given. Strftime output follows the process's C locale; the
 * snprintf forms have a fixed layout. GetSecondsSince1970 checks year and month before it relies
 * on DaysFromCivil, which checks nothing.
 */
#include "core/io/date_text.h"

#include <cctype>
#include <vector>

namespace vaultine {

namespace {

std::tm LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string Strftime(const char* format, const std::tm& t) {
    char buffer[256];
    // strftime returns 0 when the text does not fit, so an overlong one comes out empty rather
    // than cut.
    std::size_t n = std::strftime(buffer, sizeof buffer, format, &t);
    return std::string(buffer, n);
}

} // namespace

std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so that a leap day ends its year; January and February belong
    // to the year before. For 2000-03-01, era is 5 and yoe, doy and doe are 0, giving 5 * 146097 -
    // 719468 = 11017.
    y -= m <= 2;
    // Subtracting 399 rounds the division down for negative years: -1 gives era -1, not 0.
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::string GetDateTimeText() {
    std::tm now = LocalNow();
    return Strftime("%A, %d %B %Y", now) + " , " + GetTimeText(now);
}

std::string GetTimeIvText() {
    std::tm now = LocalNow();
    char buffer[32];
    // 9:05:07 on the 3rd gives " 9 50703": hour and minute are padded with spaces, so the text is
    // 8 characters long.
    std::snprintf(buffer, sizeof buffer, "%2d%2d%02d%02d", now.tm_hour, now.tm_min, now.tm_sec,
                  now.tm_mday);
    return buffer;
}

std::string GetShortDateText(const std::tm& local) {
    return Strftime("%x", local);
}

std::string GetTimeText(const std::tm& local) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}

std::string PadDateText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            out += text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (end - i == 1)
            out += '0';
        out.append(text.substr(i, end - i));
        i = end;
    }
    if (out.size() > 8)
        out.resize(8);
    return out;
}

std::optional<CalendarDate> ParseDateText(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t i = 0; i < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        parts.push_back(text.substr(i, end - i));
        i = end;
    }
    // The length limits also keep value() from overflowing, as it sees four digits at most.
    if (parts.size() != 3 || parts[0].size() > 2 || parts[1].size() > 2 || parts[2].size() > 4)
        return std::nullopt;
    auto value = [](std::string_view s) {
        int v = 0;
        for (char c : s)
            v = v * 10 + (c - '0');
        return v;
    };
    int first = value(parts[0]), second = value(parts[1]), year = value(parts[2]);
    if (first < 1 || first > 31 || second < 1 || second > 31)
        return std::nullopt;
    CalendarDate date;
    // A first part of 13 or more can only be a day; anything lower is taken as the month, so
    // 5.7.1999 is May 7.
    if (first >= 13) {
        date.day = first;
        date.month = second;
    } else {
        date.month = first;
        date.day = second;
    }
    if (date.month > 12)
        return std::nullopt;
    date.year = year < 100 ? year + 1900 : year;
    return date;
}

std::int64_t GetSecondsSince1970(int year, int month, int day, int hour, int minute, int second) {
    int fullYear = year + 1900;
    if (fullYear < 1970 || fullYear > 2038 || month < 0 || month > 11)
        return 0;
    std::int64_t days =
        DaysFromCivil(fullYear, static_cast<unsigned>(month + 1), static_cast<unsigned>(day));
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

} // namespace vaultine
