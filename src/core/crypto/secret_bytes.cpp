/*
 * Gives each non-empty secret an anonymous mapping of its own, made by the size constructor, which
 * copying and FromHex also go through, and undone by Release. The pointer and both sizes change
 * together, and an empty object has a null pointer and zeros. A copy gets new pages, while a move
 * hands over the pages and leaves the source empty.
 */
#include "core/crypto/secret_bytes.h"

#include "core/io/hex_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace vaultine {

SecretBytes::SecretBytes(std::size_t size) {
    if (size == 0)
        return;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: if a page is 4096 bytes, 32 bytes map 4096 and 4097 bytes map
    // 8192.
    const std::size_t mapped = (size + page - 1) / page * page;
    void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
#if __cpp_exceptions
        throw std::bad_alloc();
#else
        std::abort(); // the self-extracting stub's build, which has no exceptions
#endif
    }
    // Both are best effort: the lock may exceed RLIMIT_MEMLOCK, and neither changes the data.
    ::mlock(p, mapped);
    ::madvise(p, mapped, MADV_DONTDUMP);
    data_ = static_cast<std::uint8_t*>(p); // anonymous pages start as zeros
    size_ = size;
    mapped_ = mapped;
}

SecretBytes::SecretBytes(std::span<const std::uint8_t> bytes) : SecretBytes(bytes.size()) {
    if (!bytes.empty())
        std::memcpy(data_, bytes.data(), bytes.size());
}

SecretBytes::~SecretBytes() {
    Release();
}

SecretBytes::SecretBytes(const SecretBytes& other) : SecretBytes(other.bytes()) {}

SecretBytes& SecretBytes::operator=(const SecretBytes& other) {
    // The copy is complete before the old pages are released, so a failed mapping that throws
    // leaves this object unchanged.
    if (this != &other)
        *this = SecretBytes(other);
    return *this;
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    // Without this check a self-move would release the very pages it is meant to keep.
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

SecretBytes SecretBytes::FromHex(std::string_view text, std::size_t size) {
    SecretBytes secret(size);
    HexToBytes(text, {secret.data_, secret.size_});
    return secret;
}

void SecretBytes::Release() {
    if (!data_)
        return;
    // A compiler may drop a plain memset before an unmap, but not this call. It runs while the
    // pages are still locked.
    explicit_bzero(data_, mapped_);
    ::munlock(data_, mapped_);
    ::munmap(data_, mapped_);
    data_ = nullptr;
    size_ = mapped_ = 0;
}

} // namespace vaultine
