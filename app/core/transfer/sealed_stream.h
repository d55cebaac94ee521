// A stream sealed with a passphrase: what an encrypted export holds around
// its tar+zstd bytes. Argon2id (libsodium's crypto_pwhash, ARGON2ID13)
// derives a key from the passphrase and a random salt; the data follows as
// libsodium secretstream XChaCha20-Poly1305 chunks. Byte for byte:
//
//   offset  size  what
//        0     8  magic "TOLVAENC"
//        8     1  format, 1
//        9     4  Argon2id opslimit, u32 little-endian
//       13     4  Argon2id memlimit in KiB, u32 little-endian
//       17    16  salt (crypto_pwhash_SALTBYTES)
//       33    24  secretstream header (crypto_secretstream_xchacha20poly1305_HEADERBYTES)
//       57        chunks
//
// The plaintext is cut into chunks of 64 KiB. Each sealed chunk is the
// ciphertext of exactly 65536 plaintext bytes, 65536 + 17 bytes
// (crypto_secretstream_xchacha20poly1305_ABYTES), tagged TAG_MESSAGE, except
// the last, which holds at most 65536 bytes (none for empty data) and is
// tagged TAG_FINAL; nothing follows it. The first chunk takes bytes 0..32
// (magic to salt) as additional data, so a changed parameter or salt fails
// its authentication as a wrong passphrase does.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/base/error.h"

namespace tolva {

inline constexpr std::string_view kSealedMagic = "TOLVAENC";
inline constexpr std::uint8_t kSealedFormat = 1;
inline constexpr std::size_t kSealedChunkSize = 65536;
// Magic to salt: the first chunk's additional data.
inline constexpr std::size_t kSealedPrefixSize = 8 + 1 + 4 + 4 + 16;
inline constexpr std::size_t kSealedHeaderSize = kSealedPrefixSize + 24;

// What went wrong with a sealed stream, as its Error's code, so that a
// caller can tell the cases apart. Reading or writing fd fails with the
// system's own error number.
inline constexpr int kSealedNotSealed = ENOTSUP;         // no magic, or a format this version does not know
inline constexpr int kSealedParametersRefused = ERANGE;  // Argon2id parameters beyond what is sane
inline constexpr int kSealedWrongPassphrase = EACCES;    // the first chunk fails: passphrase or header
inline constexpr int kSealedDamaged = EBADMSG;           // a later whole chunk fails its authentication
inline constexpr int kSealedTruncated = ENODATA;         // the file ends before its final chunk
inline constexpr int kSealedTrailingData = EOVERFLOW;    // bytes after the final chunk

// Argon2id's cost, as the header stores it.
struct SealedParameters {
    std::uint32_t opslimit = 0;
    std::uint32_t memlimitKiB = 0;
};
// libsodium's interactive cost: the header stores it, so it can be raised later.
SealedParameters defaultSealedParameters();
// What a reader accepts: beyond it a file would make Argon2 run for hours or
// take more memory than the machine has.
inline constexpr std::uint32_t kSealedMaxOpslimit = 16;
inline constexpr std::uint32_t kSealedMaxMemlimitKiB = 1024 * 1024;  // 1 GiB

// Writes a sealed stream to fd (blocking), which it does not own. Nothing
// of the plaintext reaches fd unsealed; the passphrase is not copied.
class SealedWriter {
public:
    // Derives the key and writes the header.
    static Result<SealedWriter> begin(int fd, std::string_view passphrase,
                                      SealedParameters parameters = defaultSealedParameters());
    SealedWriter(SealedWriter&&) noexcept;
    SealedWriter& operator=(SealedWriter&&) noexcept;
    ~SealedWriter();

    // Buffers the bytes; seals and writes each chunk once it is full and
    // more follows.
    Result<void> write(const void* data, std::size_t size);
    // Seals what is left as the final chunk. Without it the stream reads
    // as cut short.
    Result<void> finish();

private:
    struct State;
    explicit SealedWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Reads a sealed stream from fd (blocking), which it does not own.
class SealedReader {
public:
    // Reads and checks the header, refuses parameters beyond the caps, and
    // derives the key.
    static Result<SealedReader> begin(int fd, std::string_view passphrase);
    SealedReader(SealedReader&&) noexcept;
    SealedReader& operator=(SealedReader&&) noexcept;
    ~SealedReader();

    // Up to size bytes of plaintext, each from an authenticated chunk. 0
    // once the final chunk was read and nothing follows it (or when size is
    // 0). An error stays: every later call gives it again.
    Result<std::size_t> read(void* buffer, std::size_t size);

private:
    struct State;
    explicit SealedReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Whether the first bytes of a file are a sealed stream's (its magic).
bool looksSealed(std::string_view firstBytes);

// Overwrites memory that held a secret, in a way the compiler keeps.
void wipeSecret(void* data, std::size_t size);

}  // namespace tolva
