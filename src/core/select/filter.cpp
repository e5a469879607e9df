/*
 * Tests files against a filter of four independent parts: name, date, size and attributes.
 * GetFilterFromFile turns one file into a sample, a FilterSet whose fields hold that file's own
 * values, and MatchFilter runs the sample through the parts whose fAll is zero, stopping at the
 * first that fails. Dates travel as SystemTime and become 100 ns ticks since 1601 only for the
 * from-to range. The remaining functions build default sets, copy them and move them to and from
 * the stored settings.
 */
#include "core/select/filter.h"

#include "core/host/host.h"
#include "core/host/report.h"
#include "core/io/date_text.h"
#include "core/io/file_info.h"
#include "core/io/last_error.h"
#include "core/io/paths.h"
#include "core/select/pattern.h"
#include "core/text/string_ids.h"

#include <cerrno>
#include <new>
#include <sys/stat.h>

namespace vaultine {

namespace {

constexpr std::int64_t kDaysFrom1601To1970 = 134774;
// A FileTime tick is 100 ns, so a second holds ten million of them and a millisecond 10000.
constexpr std::uint64_t kTicksPerSecond = 10000000;

bool IsLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, because it indexes the table directly; SystemTimeToFileTime tests it
// before calling.
int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// A civil date from its days since 1970-01-01 (proleptic Gregorian; DaysFromCivil goes the
// other way).
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    // After this shift day 0 is 1 March of year 0. With years that start in March the leap day
    // comes last, so one formula fits the month lengths.
    z += 719468;
    // An era is 400 years, or 146097 days. The subtraction makes the division round down for a
    // negative z.
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Here mp counts months from March (0) to February (11). For z = 0 it is 10, which gives
    // January, and the last line then raises the March-based year 1969 to 1970.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// Only a to z change. Other bytes, such as those of accented letters in UTF-8, stay as they are,
// so a match without case still tells those apart.
std::string AsciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The value with all bits set is the Windows mark for unreadable attributes. It contains the
// directory bit as well, so it has to be ruled out separately.
bool IsFolder(std::uint32_t attributes) {
    return (attributes & kAttrDirectory) && attributes != 0xFFFFFFFFu;
}

// Without fSubFolder a folder passes untested, so that a pattern like *.txt does not shut out the
// folders, and a file is matched by its last path component. With fSubFolder set, both are matched
// by their whole path.
bool PassesName(const FilterName& f, const FilterSet& sample) {
    const std::string& path = sample.name.pszName;
    std::string_view subject = path;
    if (IsFolder(sample.attrib.dwAttrib)) {
        if (!f.fSubFolder)
            return true;
    } else if (!f.fSubFolder) {
        subject = PathFindFileName(path);
    }
    if (f.fCase)
        return MatchPattern(f.pszName, subject);
    return MatchPattern(AsciiUpper(f.pszName), AsciiUpper(subject));
}

bool PassesDate(const FilterDate& f, const FilterSet& sample, const SystemTime& now) {
    const SystemTime& s = sample.date.stFrom;
    switch (f.nType) {
    case kDateBetween: {
        // Both ends belong to the range. A date that cannot be converted counts as tick 0: as
        // stFrom it leaves the start open, as stTo it lets through nothing later than the start of
        // 1601.
        FileTime t = SystemTimeToFileTime(s).value_or(0);
        return t >= SystemTimeToFileTime(f.stFrom).value_or(0) &&
               t <= SystemTimeToFileTime(f.stTo).value_or(0);
    }
    case kDateMonths: {
        std::int64_t nowMonths = std::int64_t{now.year} * 12 + now.month;
        std::int64_t months = std::int64_t{s.year} * 12 + s.month;
        // Whole calendar months are compared and the day plays no part. In March 2024 (24291) with
        // nMonth 2 the limit is 24289, so every file dated from 1 January 2024 on passes.
        return months >= nowMonths - f.nMonth;
    }
    case kDateDays: {
        // The window counts a year as 360 days and a month as 30, as it always has.
        std::int64_t nowDays = std::int64_t{now.year} * 360 + now.month * 30 + now.day;
        // For 1 March 2024 nowDays is 728731; with nDay 2 the limit is 728729, which is 29
        // February. There is no upper limit, so later dates pass too.
        std::int64_t days = std::int64_t{s.year} * 360 + s.month * 30 + s.day;
        return days >= nowDays - f.nDay;
    }
    default:
        return true;
    }
}

// Bounds are in KiB and inclusive. An unknown type passes every size, as it does for dates.
bool PassesSize(const FilterSize& f, std::uint32_t kib) {
    switch (f.nType) {
    case kSizeBetween:
        return f.dwMin <= kib && kib <= f.dwMax;
    case kSizeAtLeast:
        return kib >= f.dwAtLeast;
    case kSizeAtMost:
        return kib <= f.dwAtMost;
    default:
        return true;
    }
}

// Hour, minute, second and milliseconds of the destination are left alone, which CopyFilterMember
// relies on.
void CopyDate(SystemTime& destination, const SystemTime& source) {
    destination.year = source.year;
    destination.month = source.month;
    destination.day = source.day;
}

} // namespace

std::optional<FileTime> SystemTimeToFileTime(const SystemTime& st) {
    // The order matters: the month is known to be in range before DaysInMonth uses it. The lower
    // year limit also keeps the day count below from going negative, so the cast to unsigned is
    // sound. The day of the week is not looked at.
    if (st.year < 1601 || st.year > 30827 || st.month < 1 || st.month > 12 || st.day < 1 ||
        st.day > DaysInMonth(st.year, st.month) || st.hour > 23 || st.minute > 59 ||
        st.second > 59 || st.milliseconds > 999)
        return std::nullopt;
    std::int64_t days = DaysFromCivil(st.year, st.month, st.day) + kDaysFrom1601To1970;
    std::uint64_t seconds =
        static_cast<std::uint64_t>(days) * 86400 + st.hour * 3600u + st.minute * 60u + st.second;
    return seconds * kTicksPerSecond + st.milliseconds * 10000ull;
}

SystemTime FileTimeToSystemTime(FileTime ft) {
    // What is left below a millisecond is dropped, so converting a file time there and back can
    // lose up to 9999 ticks.
    std::uint64_t seconds = ft / kTicksPerSecond;
    std::int64_t days = static_cast<std::int64_t>(seconds / 86400);
    std::uint64_t rest = seconds % 86400;
    int y = 0, m = 0, d = 0;
    CivilFromDays(days - kDaysFrom1601To1970, y, m, d);
    SystemTime st;
    st.year = static_cast<std::uint16_t>(y);
    st.month = static_cast<std::uint16_t>(m);
    st.day = static_cast<std::uint16_t>(d);
    st.dayOfWeek = static_cast<std::uint16_t>((days + 1) % 7); // 1601-01-01 was a Monday
    st.hour = static_cast<std::uint16_t>(rest / 3600);
    st.minute = static_cast<std::uint16_t>(rest / 60 % 60);
    st.second = static_cast<std::uint16_t>(rest % 60);
    st.milliseconds = static_cast<std::uint16_t>(ft % kTicksPerSecond / 10000);
    return st;
}

SystemTime UtcSystemTimeNow() {
    return FileTimeToSystemTime(FileTimeNow());
}

FilterSet DefaultFilterSet(const SystemTime& nowUtc) {
    FilterSet set;
    set.date.stTo = nowUtc;
    // Only year, month and day are filled in; the time of day keeps its initial value, while stTo
    // carries the full current time.
    SystemTime from;
    from.year = static_cast<std::uint16_t>(nowUtc.year - 1);
    from.month = nowUtc.month;
    from.day = nowUtc.day;
    // A year before 29 February is 28 February, so the date stays a valid one.
    if (from.month == 2 && from.day == 29 && !IsLeapYear(from.year))
        from.day = 28;
    set.date.stFrom = from;
    return set;
}

bool AllocateFilterMember(Host& host, FilterSet& set) {
    try {
        set = DefaultFilterSet(UtcSystemTimeNow());
    } catch (const std::bad_alloc&) {
        return ReportFailure(
            host, "AllocateFilterMember", LogPolicy::Log, text::kErrGlobalAlloc,
            {static_cast<unsigned long>(sizeof(FilterSet)), static_cast<long>(ENOMEM)});
    }
    return true;
}

void FreeFilterMember(FilterSet& set) {
    set = FilterSet{};
}

void CopyFilterMember(FilterSet& destination, const FilterSet& source) {
    // The destination's dates are kept aside because the assignment overwrites them; they come
    // back with only year, month and day replaced.
    FilterDate date = destination.date;
    destination = source;
    CopyDate(date.stFrom, source.date.stFrom);
    CopyDate(date.stTo, source.date.stTo);
    destination.date.stFrom = date.stFrom;
    destination.date.stTo = date.stTo;
}

bool GetFilterFromFile(Host& host, std::string_view path, FilterSet& sample) {
    std::string p(path);
    struct stat st {};
    std::optional<std::uint32_t> attributes;
    // Both lookups come before the sample is touched, so a file that cannot be found leaves the
    // caller's sample as it was.
    if (::lstat(p.c_str(), &st) != 0 || !(attributes = GetFileAttributesWin(p)))
        return ReportFailure(host, "GetFilterFromFile", LogPolicy::Log, text::kErrFindFirstFile,
                             {path, static_cast<long>(errno)});
    if (!AllocateFilterMember(host, sample))
        return false;
    sample.name.pszName = p;
    timespec mtime = st.st_mtim;
    sample.date.stFrom = sample.date.stTo = FileTimeToSystemTime(FileTimeFromTimespec(mtime));
    // A folder counts as size 0. The division rounds down: 1023 bytes give 0 KiB and 2048 give 2.
    std::uint64_t bytes = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    auto kib = static_cast<std::uint32_t>(bytes / 1024);
    // MatchFilter reads the size from dwMin and the date from stFrom; the other fields are filled
    // alike.
    sample.size.dwMin = sample.size.dwMax = sample.size.dwAtLeast = sample.size.dwAtMost = kib;
    sample.attrib.dwAttrib = *attributes;
    return true;
}

bool MatchFilter(const FilterSet& filter, const FilterSet& sample, const SystemTime& nowUtc) {
    if (!filter.name.fAll && !PassesName(filter.name, sample))
        return false;
    if (!filter.date.fAll && !PassesDate(filter.date, sample, nowUtc))
        return false;
    if (!filter.size.fAll && !PassesSize(filter.size, sample.size.dwMin))
        return false;
    if (!filter.attrib.fAll) {
        std::uint32_t a = sample.attrib.dwAttrib;
        // With fExact the attributes must be equal, otherwise one common bit is enough. A filter
        // of 0x21 takes a file of 0x20 only without fExact, and a filter of 0 without fExact takes
        // none.
        if (filter.attrib.fExact ? a != filter.attrib.dwAttrib : !(a & filter.attrib.dwAttrib))
            return false;
    }
    return true;
}

bool MatchFilter(const FilterSet& filter, const FilterSet& sample) {
    // The clock is read on each call. To test many files against the same moment, take the time
    // once and use the other overload.
    return MatchFilter(filter, sample, UtcSystemTimeNow());
}

// Copies field by field, the dates with their time of day, unlike CopyFilterMember. A new filter
// field has to be added here and in FilterSetToSettings, or it is lost on the way.
void FilterSetFromSettings(const FilterSettings& stored, FilterSet& set) {
    set.name.fAll = stored.nameAll;
    set.name.pszName = stored.name;
    set.name.fCase = stored.caseSensitive;
    set.name.fSubFolder = stored.applyOnSubFolder;
    set.date.fAll = stored.dateAll;
    set.date.nType = stored.dateType;
    set.date.stFrom = stored.dateFrom;
    set.date.stTo = stored.dateTo;
    set.date.nMonth = stored.dateMonth;
    set.date.nDay = stored.dateDay;
    set.size.fAll = stored.sizeAll;
    set.size.nType = stored.sizeType;
    set.size.dwMin = stored.sizeMin;
    set.size.dwMax = stored.sizeMax;
    set.size.dwAtLeast = stored.sizeAtLeast;
    set.size.dwAtMost = stored.sizeAtMost;
    set.attrib.fAll = stored.attributeAll;
    set.attrib.dwAttrib = stored.attribute;
    set.attrib.fExact = stored.attributeExact;
}

void FilterSetToSettings(const FilterSet& set, FilterSettings& stored) {
    stored.nameAll = set.name.fAll;
    stored.name = set.name.pszName;
    stored.caseSensitive = set.name.fCase;
    stored.applyOnSubFolder = set.name.fSubFolder;
    stored.dateAll = set.date.fAll;
    stored.dateType = set.date.nType;
    stored.dateFrom = set.date.stFrom;
    stored.dateTo = set.date.stTo;
    stored.dateMonth = set.date.nMonth;
    stored.dateDay = set.date.nDay;
    stored.sizeAll = set.size.fAll;
    stored.sizeType = set.size.nType;
    stored.sizeMin = set.size.dwMin;
    stored.sizeMax = set.size.dwMax;
    stored.sizeAtLeast = set.size.dwAtLeast;
    stored.sizeAtMost = set.size.dwAtMost;
    stored.attributeAll = set.attrib.fAll;
    stored.attribute = set.attrib.dwAttrib;
    stored.attributeExact = set.attrib.fExact;
}

} // namespace vaultine
