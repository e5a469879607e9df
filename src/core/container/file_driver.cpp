/*
 * Enciphers or deciphers one whole file into another with a key given as hex text. The two entry
 * points at the end turn the text into key bytes, build a block cipher from them and hand it to a
 * shared loop. That loop reads the input a buffer at a time and pushes it through a stream encoder
 * or decoder, which writes to the output through a common sink. Finish must follow the last Write,
 * and the run record is filled in once the output has closed without error.
 */
#include "core/container/file_driver.h"

#include "core/config/key_set.h"
#include "core/host/abort_flag.h"
#include "core/host/report.h"
#include "core/io/fd_io.h"
#include "core/io/hex_text.h"
#include "core/io/last_error.h"
#include "core/text/string_ids.h"

#include <cerrno>
#include <fcntl.h>
#include <span>
#include <unistd.h>

namespace vaultine {

KeyMaterial::KeyMaterial(std::string_view keyText, std::size_t keyBytes, std::string_view ivText,
                         bool cbc) {
    // Fills the first keyBytes of the key array; the IV text is read for CBC alone, so ECB callers
    // may pass anything there.
    HexToBytes(keyText, std::span(key.data(), keyBytes));
    if (cbc)
        HexToBytes(ivText, iv);
}

// Wipes key and IV on every way out of the functions that hold them, early failures included.
KeyMaterial::~KeyMaterial() {
    ClearSecret(key);
    ClearSecret(iv);
}

bool RunCipherFile(Host& host, const char* name, bool log, std::string_view input,
                   std::string_view output, BlockCipher& cipher, int direction, RunRecord* record) {
    const LogPolicy policy = log ? LogPolicy::Log : LogPolicy::ShowOnly;
    UniqueFd in(::open(std::string(input).c_str(), O_RDONLY | O_CLOEXEC));
    if (!in)
        return ReportFailure(host, name, policy, text::kErrCreateFileRead,
                             {input, static_cast<long>(errno)});
    UniqueFd out(
        ::open(std::string(output).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!out)
        return ReportFailure(host, name, policy, text::kErrCreateFileWrite,
                             {output, static_cast<long>(errno)});

    // Remembers the size of the latest write attempted, because the encoder and decoder report
    // just that a write failed and the message needs a byte count.
    std::size_t lastWrite = 0;
    ByteSink sink = [&](const std::uint8_t* data, std::size_t size) {
        lastWrite = size;
        return WriteAll(out.get(), data, size);
    };
    CipherStreamEncoder encoder(cipher, sink);
    CipherStreamDecoder decoder(cipher, sink);
    std::vector<std::uint8_t> buffer(kCipherWorkBuffer);
    auto writeFailed = [&] {
        // An errno of 0 is reported as ENOSPC, so the message never carries a zero error number.
        return ReportFailure(
            host, name, policy, text::kErrWriteFile,
            {static_cast<unsigned long>(lastWrite), static_cast<long>(errno ? errno : ENOSPC)});
    };
    auto malformed = [&] {
        return ReportFailure(
            host, name, policy, text::kErrMalformedStream,
            {input, static_cast<unsigned long>(decoder.streamLength()), decoder.countByte()});
    };
    for (;;) {
        ssize_t n = ReadFull(in.get(), buffer.data(), buffer.size());
        if (n < 0)
            return ReportFailure(
                host, name, policy, text::kErrReadFile,
                {static_cast<unsigned long>(buffer.size()), static_cast<long>(errno)});
        // Reached for an empty input or one that is an exact multiple of the buffer: two full
        // buffers take a third read that returns 0. Finish still runs.
        if (n == 0)
            break;
        // Checked once per buffer; an abort sets the error number and returns without a message.
        if (AbortRequested()) {
            SetLastErrorNumber(kUserAbort);
            return false;
        }
        if (direction == kEncrypt) {
            if (!encoder.Write(buffer.data(), static_cast<std::size_t>(n)))
                return writeFailed();
        } else {
            auto status = decoder.Write(buffer.data(), static_cast<std::size_t>(n));
            // A malformed stream does not end the loop; it is reported from the status of Finish.
            if (status == CipherStreamDecoder::Status::WriteFailed)
                return writeFailed();
        }
        if (static_cast<std::size_t>(n) < buffer.size())
            break;
    }
    if (direction == kEncrypt) {
        if (!encoder.Finish())
            return writeFailed();
    } else {
        auto status = decoder.Finish();
        if (status == CipherStreamDecoder::Status::Malformed)
            return malformed();
        if (status == CipherStreamDecoder::Status::WriteFailed)
            return writeFailed();
    }
    // Some file systems report a failed write at close, so its result counts. release() gives up
    // ownership first, so the descriptor is not closed twice.
    if (::close(out.release()) != 0)
        return writeFailed();
    if (record)
        *record = direction == kEncrypt ? encoder.record() : decoder.record();
    SetLastErrorNumber(0);
    return true;
}

bool des(Host& host, std::string_view input, std::string_view output, std::string_view keyText,
         std::string_view ivText, int type, int mode, int order, int direction, RunRecord* record) {
    // Any mode but CBC runs ECB, and any order but EEE runs EDE.
    const CipherRow* row = FindCipher(type, mode == kModeCbc ? kModeCbc : kModeEcb,
                                      order == kOrderEee ? kOrderEee : kOrderEde);
    // Blowfish rows are refused here, as bf runs that cipher. A row that is not writable is
    // refused for encrypting but still deciphers.
    if (!row || !row->kind || row->kind == CipherKind::Blowfish ||
        (direction == kEncrypt && !row->writable))
        return ReportFailure(host, "des", LogPolicy::Log, text::kErrCannotEncrypt, {type});
    // Declared before the cipher, so it is destroyed, and wiped, after it.
    const KeyMaterial m(keyText, row->keyBytes, ivText, mode == kModeCbc);
    BlockCipher cipher(*row->kind, mode == kModeCbc, m.key.data(), m.iv.data());
    return RunCipherFile(host, "des", true, input, output, cipher, direction, record);
}

bool bf(Host& host, std::string_view input, std::string_view output, std::string_view keyText,
        std::string_view ivText, int mode, int direction, RunRecord* record) {
    // Takes the full key length, with no table row to give a shorter one.
    const KeyMaterial m(keyText, KeyMaterial::kMaxKeyBytes, ivText, mode == kModeCbc);
    BlockCipher cipher(CipherKind::Blowfish, mode == kModeCbc, m.key.data(), m.iv.data());
    return RunCipherFile(host, "bf", false, input, output, cipher, direction, record);
}

} // namespace vaultine
