#include "core/container/gzip_stream.h"

#include <vector>
#include <zlib.h>

namespace vaultine {

namespace {
constexpr std::size_t kChunk = 16384;
}

// The self-extracting stub only inflates; without the deflater its build does not link zlib's
// compressor in.
#ifndef VAULTINE_COMPACT
struct GzipDeflater::State {
    z_stream z{};
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(kChunk);
};

GzipDeflater::GzipDeflater(ByteSink sink)
    : state_(std::make_unique<State>()), sink_(std::move(sink)) {
    // 15 + 16: a gzip wrapper, as zlib's gzip-file writer makes.
    ok_ = deflateInit2(&state_->z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

GzipDeflater::~GzipDeflater() {
    if (ok_)
        deflateEnd(&state_->z);
}

bool GzipDeflater::Pump(int flush) {
    z_stream& z = state_->z;
    for (;;) {
        z.next_out = state_->out.data();
        z.avail_out = static_cast<uInt>(state_->out.size());
        int rc = deflate(&z, flush);
        if (rc == Z_STREAM_ERROR)
            return false;
        std::size_t produced = state_->out.size() - z.avail_out;
        if (produced && !sink_(state_->out.data(), produced))
            return false;
        written_ += produced;
        if (flush == Z_FINISH ? rc == Z_STREAM_END : z.avail_out != 0)
            return true;
    }
}

bool GzipDeflater::Write(const std::uint8_t* data, std::size_t size) {
    z_stream& z = state_->z;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    return ok_ && Pump(Z_NO_FLUSH);
}

bool GzipDeflater::Finish() {
    state_->z.next_in = nullptr;
    state_->z.avail_in = 0;
    return ok_ && Pump(Z_FINISH);
}
#endif

struct GzipInflater::State {
    z_stream z{};
    bool ready = false;
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(kChunk);
};

GzipInflater::GzipInflater(ByteSink sink)
    : state_(std::make_unique<State>()), sink_(std::move(sink)) {
    state_->ready = inflateInit2(&state_->z, 15 + 16) == Z_OK;
}

GzipInflater::~GzipInflater() {
    if (state_->ready)
        inflateEnd(&state_->z);
}

GzipInflater::Status GzipInflater::Write(const std::uint8_t* data, std::size_t size) {
    if (!state_->ready)
        return Status::Damaged;
    if (ended_)
        return Status::Ok; // bytes after the stream's end are not part of it
    z_stream& z = state_->z;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    while (z.avail_in || z.avail_out == 0) {
        z.next_out = state_->out.data();
        z.avail_out = static_cast<uInt>(state_->out.size());
        int rc = inflate(&z, Z_NO_FLUSH);
        std::size_t produced = state_->out.size() - z.avail_out;
        if (produced && !sink_(state_->out.data(), produced))
            return Status::WriteFailed;
        written_ += produced;
        if (rc == Z_STREAM_END) {
            ended_ = true;
            return Status::Ok;
        }
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && produced == 0 && z.avail_in == 0))
            return Status::Damaged;
        if (produced == 0 && z.avail_in == 0)
            break;
    }
    return Status::Ok;
}

GzipInflater::Status GzipInflater::Finish() {
    return ended_ ? Status::Ok : Status::Damaged;
}

} // namespace vaultine
