// Pieces of the C++ library and of zlib that the stub defines itself, smaller than the libraries'
// own: the stub links both statically, and its size is fixed (see CMakeLists.txt).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <zlib.h>

// The library's handler of an uncaught exception names it through its demangler, which the stub
// would carry for nothing but that message (45 KB); here it just ends.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
} // namespace __gnu_cxx

// Without exceptions nothing unwinds; the library's std::terminate comes with its exception
// handling (its personality routine, unwinder and exception allocator, 12 KB).
void std::terminate() noexcept {
    std::abort();
}

// The C++ library's throw helpers, which its containers and strings call on a size no allocation
// can have or an index out of range. The library's own definitions share one object that brings
// the old string ABI and every standard exception class with it (30-40 KB); the stub catches none
// of those, so they end it as an uncaught exception would. The stub is built without exceptions:
// the end, as a failed allocation does.
namespace std {
void __throw_bad_alloc() {
    abort();
}
void __throw_bad_array_new_length() {
    abort();
}
void __throw_bad_exception() {
    abort();
}
void __throw_bad_cast() {
    abort();
}
void __throw_bad_typeid() {
    abort();
}
void __throw_bad_function_call() {
    abort();
}
void __throw_logic_error(const char*) {
    abort();
}
void __throw_domain_error(const char*) {
    abort();
}
void __throw_invalid_argument(const char*) {
    abort();
}
void __throw_length_error(const char*) {
    abort();
}
void __throw_out_of_range(const char*) {
    abort();
}
void __throw_out_of_range_fmt(const char*, ...) {
    abort();
}
void __throw_runtime_error(const char*) {
    abort();
}
void __throw_range_error(const char*) {
    abort();
}
void __throw_overflow_error(const char*) {
    abort();
}
void __throw_underflow_error(const char*) {
    abort();
}
void __throw_system_error(int) {
    abort();
}
void __throw_future_error(int) {
    abort();
}
} // namespace std

// Without type information, make_shared's control block recognises its own tag by address; the
// library's definition of this test compares type information, and comes in one object with the
// locks of atomic shared pointers and their exceptions.
bool std::_Sp_make_shared_tag::_S_eq(const type_info& ti) noexcept {
    return &ti == &_S_ti();
}

// Without exceptions a failed allocation ends the stub; the library's operator new would throw, and
// bring the unwinder with it.
void* operator new(std::size_t size) {
    if (void* p = std::malloc(size ? size : 1))
        return p;
    std::abort();
}

// zlib's CRC-32 with one table of 256 entries made on first use, in place of its own with eight
// precomputed tables (11 KB); the stub reads from disk, so a byte at a time is fast enough.
namespace {
std::uint32_t crcTable[256];

std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t size) {
    if (!crcTable[1]) {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            crcTable[n] = c;
        }
    }
    if (!data)
        return 0;
    crc = ~crc;
    while (size--)
        crc = crcTable[(crc ^ *data++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
} // namespace

extern "C" {
uLong ZEXPORT crc32(uLong crc, const Bytef* buf, uInt len) {
    return Crc32(static_cast<std::uint32_t>(crc), buf, len);
}
uLong ZEXPORT crc32_z(uLong crc, const Bytef* buf, z_size_t len) {
    return Crc32(static_cast<std::uint32_t>(crc), buf, len);
}
}
