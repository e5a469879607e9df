/*
 * Writes a filter set to a small text file and reads it back, guarded by a checksum. The first
 * line holds the CRC-32 of everything after it; the body lists the sections Name, Date, Size and
 * Attrib with their keys in fixed order. Saving formats the body, puts the CRC line before it and
 * replaces the file. Loading reads a bounded number of bytes, checks the CRC, and only then parses
 * the body into a copy, so the caller's set changes only when the whole parse succeeds.
 */
#include "core/select/filter_file.h"

#include "core/host/host.h"
#include "core/host/report.h"
#include "core/io/fd_io.h"
#include "core/io/last_error.h"
#include "core/jobs/list_file.h"
#include "core/text/string_ids.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <zlib.h>

namespace vaultine {

namespace {

// The CRC line's bytes at most: "CRC=", eight digits, CR LF.
constexpr std::size_t kCrcLineLimit = 14;

// The first call with Z_NULL yields zlib's starting value; the second runs over the bytes.
std::uint32_t Crc32(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    return static_cast<std::uint32_t>(crc);
}

// "%d": the field's bit pattern as a signed 32-bit number.
std::string AsSigned(std::uint32_t v) {
    // For example 0xFFFFFFFF is written as -1, and BodyReader::Signed turns it back into the same
    // bits.
    return std::to_string(static_cast<std::int32_t>(v));
}

// The year is padded with blanks, not zeros: 7 March 900 becomes " 9000307". A year above 9999
// takes five places, which is why DateField finds month and day from the end of the text.
std::string Date(const SystemTime& t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%4d%02d%02d", t.year, t.month, t.day);
    return buffer;
}

// Reads the body line by line in the order it is written.
class BodyReader {
  public:
    // Holds only a view, so the body must outlive the reader. Each read uses up one line even when
    // it does not fit, so a failed read cannot be retried with another key.
    explicit BodyReader(std::string_view body) : rest_(body) {}

    bool Section(std::string_view name) {
        std::optional<std::string_view> line = Next();
        return line && *line == name;
    }
    // The rest of the line after "key=".
    std::optional<std::string_view> Value(std::string_view key) {
        std::optional<std::string_view> line = Next();
        // The length is tested before the character after the key is looked at. Nothing may stand
        // between key and equals sign, while an empty value is accepted here and left to the
        // caller to judge.
        if (!line || !line->starts_with(key) || line->size() <= key.size() ||
            (*line)[key.size()] != '=')
            return std::nullopt;
        return line->substr(key.size() + 1);
    }
    // "%d" and "%ld" fields: a 32-bit signed number, kept as its bit pattern.
    bool Signed(std::string_view key, std::uint32_t& into) {
        std::optional<std::string_view> v = Value(key);
        std::int32_t n = 0;
        // A number outside the signed 32-bit range fails, so 4294967295 is refused and -1 is the
        // way to write all bits set.
        if (!v || !Whole(*v, n))
            return false;
        into = static_cast<std::uint32_t>(n);
        return true;
    }
    // "%lu" fields.
    bool Unsigned(std::string_view key, std::uint32_t& into) {
        std::optional<std::string_view> v = Value(key);
        // A minus sign fails here, since from_chars takes one only for signed types.
        return v && Whole(*v, into);
    }
    // "%4d%02d%02d": the year (blank-padded to four places), then two digits each of month and
    // day. Only the date is taken; the time of day stays.
    bool DateField(std::string_view key, SystemTime& into) {
        std::optional<std::string_view> v = Value(key);
        // Eight characters are the least the writer produces, and they keep the offsets counted
        // from the end within the text.
        if (!v || v->size() < 8)
            return false;
        // "20240229" splits into 2024, 02 and 29. All but the last four characters are the year.
        std::string_view year = v->substr(0, v->size() - 4);
        while (!year.empty() && year.front() == ' ')
            year.remove_prefix(1);
        std::uint16_t y = 0, m = 0, d = 0;
        if (!Whole(year, y) || !Digits(v->substr(v->size() - 4, 2), m) ||
            !Digits(v->substr(v->size() - 2), d))
            return false;
        // Nothing is stored until all three parts have been read, so a bad date leaves the old one
        // whole. Whether such a day exists is not tested here; SystemTimeToFileTime does that when
        // the date is converted.
        into.year = y;
        into.month = m;
        into.day = d;
        return true;
    }

  private:
    std::optional<std::string_view> Next() {
        std::size_t end = rest_.find('\n');
        // A line counts only with its LF, so a body cut off within its last line fails. A CR
        // before the LF stays part of the line.
        if (end == std::string_view::npos)
            return std::nullopt;
        std::string_view line = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        return line;
    }
    template <class T> static bool Whole(std::string_view s, T& into) {
        if (s.starts_with('+'))
            return false;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), into);
        // The whole text must be the number: blanks, trailing characters and overflow all fail. On
        // "12x" the target already holds 12 although the result is false, one reason
        // ParseFilterFile reads into a copy.
        return ec == std::errc() && end == s.data() + s.size() && !s.empty();
    }
    template <class T> static bool Digits(std::string_view s, T& into) {
        for (char c : s)
            if (c < '0' || c > '9')
                return false;
        // The check above leaves only digits, so a blank or sign in the month or day fails.
        return Whole(s, into);
    }

    std::string_view rest_;
};

bool ParseBody(std::string_view body, FilterSet& set) {
    BodyReader r(body);
    // Section names and keys must come in exactly the order FormatFilterBody writes them, and the
    // first line that differs ends the parse. The two functions therefore have to change together.
    if (!r.Section("[Name]") || !r.Signed("fAll", set.name.fAll))
        return false;
    std::optional<std::string_view> pattern = r.Value("pszName");
    if (!pattern)
        return false;
    set.name.pszName = *pattern; // the rest of the line, blanks included
    // The && chain reads the lines from left to right, so its order is the file's order. Size
    // bounds are read as unsigned and dwAttrib as signed, matching how they are written. Lines
    // after fExact are not read.
    return r.Signed("fCase", set.name.fCase) && r.Signed("fSubFolder", set.name.fSubFolder) &&
           r.Section("[Date]") && r.Signed("fAll", set.date.fAll) &&
           r.Signed("nType", set.date.nType) && r.DateField("stFrom", set.date.stFrom) &&
           r.DateField("stTo", set.date.stTo) && r.Signed("nMonth", set.date.nMonth) &&
           r.Signed("nDay", set.date.nDay) && r.Section("[Size]") &&
           r.Signed("fAll", set.size.fAll) && r.Signed("nType", set.size.nType) &&
           r.Unsigned("dwMin", set.size.dwMin) && r.Unsigned("dwMax", set.size.dwMax) &&
           r.Unsigned("dwAtLeast", set.size.dwAtLeast) &&
           r.Unsigned("dwAtMost", set.size.dwAtMost) && r.Section("[Attrib]") &&
           r.Signed("fAll", set.attrib.fAll) && r.Signed("dwAttrib", set.attrib.dwAttrib) &&
           r.Signed("fExact", set.attrib.fExact);
}

// The number of "CRC=<hex>" with one to eight digits, the line ending in LF or CR LF.
std::optional<std::uint32_t> ParseCrcLine(std::string_view line) {
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    if (!line.starts_with("CRC="))
        return std::nullopt;
    line.remove_prefix(4);
    std::uint32_t crc = 0;
    // Eight hex digits are the most a 32-bit number needs, so the conversion cannot overflow.
    if (line.empty() || line.size() > 8)
        return std::nullopt;
    // Both letter cases are taken, but no 0x prefix: "1a2b" gives 6699.
    auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), crc, 16);
    if (ec != std::errc() || end != line.data() + line.size())
        return std::nullopt;
    return crc;
}

} // namespace

// Produces the exact bytes the CRC covers, each line ending in LF. Any change to the spelling,
// order or number form here also changes what ParseBody has to accept.
std::string FormatFilterBody(const FilterSet& set) {
    const FilterName& n = set.name;
    const FilterDate& d = set.date;
    const FilterSize& s = set.size;
    const FilterAttrib& a = set.attrib;
    std::string body;
    body += "[Name]\nfAll=" + AsSigned(n.fAll) + "\npszName=" + n.pszName +
            "\nfCase=" + AsSigned(n.fCase) + "\nfSubFolder=" + AsSigned(n.fSubFolder) + "\n";
    body += "[Date]\nfAll=" + AsSigned(d.fAll) + "\nnType=" + AsSigned(d.nType) +
            "\nstFrom=" + Date(d.stFrom) + "\nstTo=" + Date(d.stTo) +
            "\nnMonth=" + AsSigned(d.nMonth) + "\nnDay=" + AsSigned(d.nDay) + "\n";
    body += "[Size]\nfAll=" + AsSigned(s.fAll) + "\nnType=" + AsSigned(s.nType) +
            "\ndwMin=" + std::to_string(s.dwMin) + "\ndwMax=" + std::to_string(s.dwMax) +
            "\ndwAtLeast=" + std::to_string(s.dwAtLeast) +
            "\ndwAtMost=" + std::to_string(s.dwAtMost) + "\n";
    body += "[Attrib]\nfAll=" + AsSigned(a.fAll) + "\ndwAttrib=" + AsSigned(a.dwAttrib) +
            "\nfExact=" + AsSigned(a.fExact) + "\n";
    return body;
}

std::string FormatFilterFile(const FilterSet& set) {
    std::string body = FormatFilterBody(set);
    char line[32];
    // The CRC is written without leading zeros, so it has one to eight digits, the range
    // ParseCrcLine allows. The line itself is not part of the checksum.
    std::snprintf(line, sizeof line, "CRC=%x\n", Crc32(body));
    return line + body;
}

FilterFileParse ParseFilterFile(std::string_view bytes, FilterSet& set) {
    FilterFileParse parse;
    std::size_t end = bytes.find('\n');
    // The longest CRC line, "CRC=" with eight digits, CR and LF, has its LF at index 13, so an LF
    // at 14 or later means this is no filter file.
    if (end == std::string_view::npos || end >= kCrcLineLimit)
        return parse;
    std::optional<std::uint32_t> stored = ParseCrcLine(bytes.substr(0, end));
    std::string_view body = bytes.substr(end + 1);
    if (!stored || body.size() > kFilterBodyLimit)
        return parse;
    // Both sums are handed back even on a mismatch, because ReadFilterFile puts them into its
    // message.
    parse.storedCrc = *stored;
    parse.computedCrc = Crc32(body);
    if (parse.computedCrc != parse.storedCrc) {
        parse.result = FilterFileParse::CrcMismatch;
        return parse;
    }
    // The copy starts from the caller's set, so the time of day of both dates, which the file does
    // not hold, is carried over.
    FilterSet read = set;
    if (!ParseBody(body, read))
        return parse;
    set = std::move(read);
    parse.result = FilterFileParse::Ok;
    return parse;
}

bool SaveFilterToFile(Host& host, std::string_view path, const FilterSet& set) {
    std::string content = FormatFilterFile(set);
    int error = 0;
    // Create and Write get separate messages, the latter with the number of bytes that were to be
    // written. The error number comes from ReplaceFileWith.
    switch (ReplaceFileWith(path, content, error)) {
    case ReplaceFailure::Create:
        return ReportFailure(host, "SaveFilterToFile", LogPolicy::Log, text::kErrCreateFileWrite,
                             {path, static_cast<long>(error)});
    case ReplaceFailure::Write:
        return ReportFailure(
            host, "SaveFilterToFile", LogPolicy::Log, text::kErrWriteFile,
            {static_cast<unsigned long>(content.size()), static_cast<long>(error)});
    case ReplaceFailure::None:
        break;
    }
    // Success clears the last error number, so that an older failure is not taken for one of this
    // call.
    SetLastErrorNumber(0);
    return true;
}

// Needs no Host: a failure is returned as a Status for the caller to report, and the set then
// stays unchanged.
Status ReadFilterFile(std::string_view path, FilterSet& set) {
    UniqueFd fd(::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return MakeFailure("LoadFilterFromFile", LogPolicy::Log, text::kErrCreateFileRead,
                           {path, static_cast<long>(errno)});
    // One byte more than a filter file can hold tells an oversized file from a full one.
    std::string bytes(kCrcLineLimit + kFilterBodyLimit + 1, '\0');
    ssize_t n = ReadFull(fd.get(), bytes.data(), bytes.size());
    if (n < 0)
        return MakeFailure("LoadFilterFromFile", LogPolicy::Log, text::kErrReadFile,
                           {static_cast<unsigned long>(bytes.size()), static_cast<long>(errno)});
    // Cuts the buffer to what was read, since the zero bytes behind it would otherwise count in
    // the CRC. For an oversized file the buffer is full, which leaves a body above
    // kFilterBodyLimit that ParseFilterFile refuses.
    bytes.resize(static_cast<std::size_t>(n));
    FilterFileParse parse = ParseFilterFile(bytes, set);
    switch (parse.result) {
    case FilterFileParse::CrcMismatch:
        return MakeFailure("LoadFilterFromFile", LogPolicy::Log, text::kErrCrc,
                           {parse.computedCrc, parse.storedCrc, path});
    case FilterFileParse::Invalid:
        return MakeFailure("LoadFilterFromFile", LogPolicy::Log, text::kErrNotFilterFile, {path});
    case FilterFileParse::Ok:
        break;
    }
    return {};
}

bool LoadFilterFromFile(Host& host, std::string_view path, FilterSet& set) {
    // Reports the failure that ReadFilterFile only describes; the last error number is cleared on
    // success alone.
    if (!Reported(host, ReadFilterFile(path, set)))
        return false;
    SetLastErrorNumber(0);
    return true;
}

} // namespace vaultine
