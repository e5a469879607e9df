#pragma once
// The one checked formatter for the string table's printf-style texts. Arguments are typed
// values, so a wrong count or type gives a visible, well-defined text instead of undefined
// behaviour: a missing argument prints nothing, an extra one is ignored, a number given for
// %s prints in decimal and a text given for a number prints as text.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace vaultine::text {

class FormatArg {
  public:
    enum class Kind { Signed, Unsigned, Text };

    template <class T>
    requires std::is_integral_v<T> FormatArg(T value) { // NOLINT(google-explicit-constructor)
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Signed;
            signed_ = value;
        } else {
            kind_ = Kind::Unsigned;
            unsigned_ = value;
        }
    }
    FormatArg(const char* value) : kind_(Kind::Text), text_(value ? value : "") {}
    FormatArg(std::string_view value) : kind_(Kind::Text), text_(value) {}
    FormatArg(const std::string& value) : kind_(Kind::Text), text_(value) {}

    Kind kind() const { return kind_; }
    std::int64_t AsSigned() const;
    std::uint64_t AsUnsigned() const;
    std::string_view text() const { return text_; }

  private:
    Kind kind_;
    std::int64_t signed_ = 0;
    std::uint64_t unsigned_ = 0;
    std::string_view text_;
};

// Formats `format` with `args`; see the header comment for the rules on mismatches.
std::string FormatText(std::string_view format, std::span<const FormatArg> args);
inline std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args) {
    return FormatText(format, std::span<const FormatArg>(args.begin(), args.size()));
}

// Loads string `number` from the table and formats it.
std::string FormatString(int number, std::initializer_list<FormatArg> args);

} // namespace vaultine::text
