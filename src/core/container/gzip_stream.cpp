#include "core/container/gzip_stream.h"

#include <vector>
#include <zlib.h>
#ifndef VAULTINE_COMPACT
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#endif

namespace vaultine {

namespace {
constexpr std::size_t kChunk = 16384;
}

// Members follow one another as RFC 1952 allows and zlib's gzip-file reader reads them; bytes
// after a member that do not begin another are ignored, as that reader ignores them.
#ifdef VAULTINE_COMPACT
// The self-extracting stub inflates with zlib, which it links anyway for the CRC.
struct GzipInflater::State {
    z_stream z{};
    bool ready = false;
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(kChunk);

    bool Init() { return inflateInit2(&z, 15 + 16) == Z_OK; }
    void End() { inflateEnd(&z); }
    void Reset() { inflateReset(&z); }
    void Input(const std::uint8_t* data, std::size_t size) {
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = static_cast<uInt>(size);
    }
    std::size_t InputLeft() const { return z.avail_in; }
    const std::uint8_t* InputAt() const { return z.next_in; }
    // One step: the bytes produced, whether the member ended, whether the data is damaged.
    std::size_t Step(bool& memberEnd, bool& damaged) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        int rc = inflate(&z, Z_NO_FLUSH);
        std::size_t produced = out.size() - z.avail_out;
        memberEnd = rc == Z_STREAM_END;
        damaged = rc != Z_OK && rc != Z_STREAM_END &&
                  !(rc == Z_BUF_ERROR && produced == 0 && z.avail_in == 0);
        return produced;
    }
    bool OutputFull() const { return z.avail_out == 0; }
};
#else
// ISA-L inflates two to three times as fast as zlib (measured on /usr/include), and streams.
struct GzipInflater::State {
    inflate_state s{};
    bool ready = false;
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(kChunk);

    bool Init() {
        Reset();
        return true;
    }
    void End() {}
    void Reset() {
        isal_inflate_init(&s);
        s.crc_flag = ISAL_GZIP;
    }
    void Input(const std::uint8_t* data, std::size_t size) {
        s.next_in = const_cast<std::uint8_t*>(data);
        s.avail_in = static_cast<std::uint32_t>(size);
    }
    std::size_t InputLeft() const { return s.avail_in; }
    const std::uint8_t* InputAt() const { return s.next_in; }
    std::size_t Step(bool& memberEnd, bool& damaged) {
        s.next_out = out.data();
        s.avail_out = static_cast<std::uint32_t>(out.size());
        int rc = isal_inflate(&s);
        memberEnd = s.block_state == ISAL_BLOCK_FINISH;
        damaged = rc < 0;
        return out.size() - s.avail_out;
    }
    bool OutputFull() const { return s.avail_out == 0; }
};
#endif

GzipInflater::GzipInflater(ByteSink sink)
    : state_(std::make_unique<State>()), sink_(std::move(sink)) {
    state_->ready = state_->Init();
}

GzipInflater::~GzipInflater() {
    if (state_->ready)
        state_->End();
}

GzipInflater::Status GzipInflater::Write(const std::uint8_t* data, std::size_t size) {
    if (!state_->ready)
        return Status::Damaged;
    if (ignoring_)
        return Status::Ok; // bytes after the last member are not part of the stream
    State& st = *state_;
    st.Input(data, size);
    while (st.InputLeft() || st.OutputFull()) {
        if (ended_ && !inMember_) {
            // After a member: another one, or the end of the stream (or of this piece).
            if (!st.InputLeft())
                break;
            if (st.InputAt()[0] != 0x1f) {
                ignoring_ = true;
                return Status::Ok;
            }
            const std::uint8_t* at = st.InputAt();
            const std::size_t left = st.InputLeft();
            st.Reset();
            st.Input(at, left);
        }
        inMember_ = true;
        bool memberEnd = false, damaged = false;
        std::size_t produced = st.Step(memberEnd, damaged);
        if (produced && !sink_(st.out.data(), produced))
            return Status::WriteFailed;
        written_ += produced;
        memberProduced_ += produced;
        if (damaged) {
            // A second "member" that is not one is trailing data, as for zlib's reader.
            if (ended_ && memberProduced_ == 0) {
                ignoring_ = true;
                return Status::Ok;
            }
            return Status::Damaged;
        }
        if (memberEnd) {
            ended_ = true;
            inMember_ = false;
            memberProduced_ = 0;
            continue;
        }
        if (produced == 0 && st.InputLeft() == 0)
            break;
    }
    return Status::Ok;
}

GzipInflater::Status GzipInflater::Finish() {
    return ended_ && (!inMember_ || ignoring_) ? Status::Ok : Status::Damaged;
}

#ifndef VAULTINE_COMPACT
namespace {
struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
} // namespace

std::optional<std::size_t> InflateWhole(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                                        std::size_t room) {
    // One per thread, made on its first use.
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor || size == 0)
        return std::nullopt; // an empty stream is damaged: the inflater says so
    std::size_t produced = 0;
    do {
        std::size_t used = 0, made = 0;
        if (libdeflate_gzip_decompress_ex(decompressor.get(), in, size, out + produced,
                                          room - produced, &used, &made) != LIBDEFLATE_SUCCESS)
            return std::nullopt;
        produced += made;
        in += used;
        size -= used;
    } while (size && in[0] == 0x1f);
    return produced;
}
#endif

} // namespace vaultine
