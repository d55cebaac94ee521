/*
 * Seals a byte stream with a passphrase and opens it again. SealedWriter builds the header,
 * derives an Argon2id key from the passphrase and a random salt, and writes the header. It then
 * buffers plaintext into 64 KiB chunks, sealing and writing each to fd, and finish seals the rest
 * as the FINAL chunk. SealedReader reads the header back, checks magic, format, length and cost
 * caps, derives the same key, and pulls one sealed chunk at a time, handing its plaintext out
 * through read. Each side keeps its stream state, buffers and a sticky error in a private State.
 * The key, the stream state and the plaintext buffers are wiped when they go.
 */
#include "core/transfer/sealed_stream.h"

#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace tolva {
namespace {

constexpr std::size_t kSaltSize = crypto_pwhash_SALTBYTES;
constexpr std::size_t kStreamHeaderSize = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr std::size_t kKeySize = crypto_secretstream_xchacha20poly1305_KEYBYTES;
// A whole sealed chunk is 65536 plaintext bytes plus the 17-byte tag, 65553 bytes, and the reader
// reads this many at a time.
constexpr std::size_t kSealedChunkBytes = kSealedChunkSize + crypto_secretstream_xchacha20poly1305_ABYTES;
// Checks at compile time that the offsets below and the 57-byte header agree with the sizes
// libsodium uses.
static_assert(kSaltSize == 16 && kStreamHeaderSize == 24 && kSealedPrefixSize + kStreamHeaderSize == kSealedHeaderSize,
              "the header's layout is fixed by the format");
// Offsets inside the header: the magic fills 0..7, the format is at 8, opslimit at 9..12, memlimit
// in KiB at 13..16 and the salt at 17..32. The stream header follows at kSealedPrefixSize, 33.
constexpr std::size_t kFormatAt = 8;
constexpr std::size_t kOpslimitAt = 9;
constexpr std::size_t kMemlimitAt = 13;
constexpr std::size_t kSaltAt = 17;
using Header = std::array<unsigned char, kSealedHeaderSize>;
using StreamState = crypto_secretstream_xchacha20poly1305_state;

// A wrong key and a changed prefix both make the first chunk fail, and nothing tells the two
// apart, so they share one message.
const char kWrongPassphrase[] = "wrong passphrase, or the file was changed";
const char kCutShort[] = "the file ends before its end: it was cut short";

Result<void> startSodium()
{
    // A function's static starts once, whichever thread comes first.
    static const bool started = ::sodium_init() >= 0;
    // The static is set only once, so a failed start is never retried and every later begin
    // returns EIO.
    if (!started)
        return Error{EIO, "the encryption library could not start"};
    return {};
}

// Stores the value little-endian whatever the host's byte order: byte i gets bits 8i..8i+7, so
// 0x01020304 is stored as 04 03 02 01.
void putU32(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The inverse of putU32. It reads exactly four bytes, so the caller must have all four in hand.
std::uint32_t getU32(const unsigned char* at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return value;
}

// Opslimit must lie between libsodium's minimum and 16. Memlimit is checked in bytes against
// libsodium's minimum and in KiB against 1 GiB. The byte product is widened to 64 bits so a stored
// value near 2^32 KiB cannot wrap to a small number and pass. For example, 65536 KiB is 67108864
// bytes, which is inside both bounds.
bool withinCaps(SealedParameters parameters)
{
    const std::uint64_t memlimit = std::uint64_t{parameters.memlimitKiB} * 1024;
    return parameters.opslimit >= crypto_pwhash_OPSLIMIT_MIN && parameters.opslimit <= kSealedMaxOpslimit
           && memlimit >= crypto_pwhash_MEMLIMIT_MIN && parameters.memlimitKiB <= kSealedMaxMemlimitKiB;
}

// Names the numbers the file asked for, so that the message shows how far they are from the caps.
Error parametersRefused(SealedParameters parameters)
{
    return Error{kSealedParametersRefused,
                 "the key derivation the file asks for (" + std::to_string(parameters.opslimit) + " passes over "
                     + std::to_string(parameters.memlimitKiB) + " KiB) is outside what Tolva accepts (1 to "
                     + std::to_string(kSealedMaxOpslimit)
                     + " passes over 8 KiB to 1 GiB): it was changed, or not made by Tolva"};
}

// Argon2id's key for the header's salt and parameters, which the caller
// wipes; the passphrase is read where it lies.
Result<void> deriveKey(std::array<unsigned char, kKeySize>& key, std::string_view passphrase, const Header& header)
{
    // Passes a real pointer even for an empty view, whose data() may be null. The writer refuses
    // an empty passphrase, but the reader lets it through, and it then fails at the first chunk.
    const char* text = passphrase.empty() ? "" : passphrase.data();
    // Turns the stored KiB back into bytes. withinCaps has already bounded the value to 1 GiB, so
    // the product fits a size_t.
    const std::size_t memlimit = std::size_t{getU32(header.data() + kMemlimitAt)} * 1024;
    // Any nonzero return from crypto_pwhash is reported as a lack of memory.
    if (::crypto_pwhash(key.data(), key.size(), text, passphrase.size(), header.data() + kSaltAt,
                        getU32(header.data() + kOpslimitAt), memlimit, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return Error{ENOMEM, "there is not enough memory to derive the key from the passphrase"};
    return {};
}

// Writes all of it, going on after a short write or a signal.
Result<void> writeFully(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes zero bytes would repeat forever, so it counts as EIO.
        if (n <= 0)
            return Error::fromErrno(n == 0 ? EIO : errno, "cannot write the encrypted data");
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

// Reads until size bytes came or the file ended: fewer only at its end.
Result<std::size_t> readFully(int fd, unsigned char* into, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, into + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Error::fromErrno(errno, "cannot read the encrypted data");
        // End of file: the caller compares the count with size to tell a file that was cut short.
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// A chunk's worth of memory, wiped when it goes: it holds plaintext.
struct ChunkBuffer {
    // The buffer keeps its full capacity, so the destructor wipes all of it and not only the part
    // that was filled.
    explicit ChunkBuffer(std::size_t size) : bytes(new unsigned char[size]), capacity(size) {}
    ~ChunkBuffer() { wipeSecret(bytes.get(), capacity); }
    ChunkBuffer(const ChunkBuffer&) = delete;
    ChunkBuffer& operator=(const ChunkBuffer&) = delete;
    unsigned char* data() { return bytes.get(); }

    std::unique_ptr<unsigned char[]> bytes;
    std::size_t capacity;
};

}  // namespace

// libsodium's interactive limits. The header stores memlimit in KiB, so the byte constant is
// divided by 1024.
SealedParameters defaultSealedParameters()
{
    return SealedParameters{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024};
}

// Fewer bytes than the magic never match, because substr clips to what is there and the comparison
// needs all eight.
bool looksSealed(std::string_view firstBytes)
{
    return firstBytes.substr(0, kSealedMagic.size()) == kSealedMagic;
}

void wipeSecret(void* data, std::size_t size)
{
    if (data)
        ::sodium_memzero(data, size);
}

// ---- Writing

struct SealedWriter::State {
    // The stream state carries the key material, so it is wiped when the writer goes.
    ~State() { wipeSecret(&stream, sizeof stream); }

    int fd = -1;
    StreamState stream{};
    std::array<unsigned char, kSealedPrefixSize> prefix{};  // the first chunk's additional data
    // Only the first seal passes the prefix as additional data. Later seals pass null and 0.
    bool first = true;
    ChunkBuffer plain{kSealedChunkSize};
    // Bytes waiting in plain, from 0 to 65536.
    std::size_t filled = 0;
    ChunkBuffer sealed{kSealedChunkBytes};
    bool finished = false;
    // Once a write to fd fails, write and finish return this same error. The stream state has
    // already moved past the lost chunk.
    std::optional<Error> failed;

    Result<void> seal(unsigned char tag)
    {
        unsigned long long size = 0;
        ::crypto_secretstream_xchacha20poly1305_push(&stream, sealed.data(), &size, plain.data(), filled,
                                                     first ? prefix.data() : nullptr, first ? prefix.size() : 0, tag);
        // first and filled are reset before the write, because the stream state has advanced
        // whether or not the bytes reach fd.
        first = false;
        filled = 0;
        Result<void> written = writeFully(fd, sealed.data(), static_cast<std::size_t>(size));
        if (!written)
            failed = written.error();
        return written;
    }
};

SealedWriter::SealedWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
// A moved-from writer has a null state_, so afterwards it may only be destroyed or assigned to.
SealedWriter::SealedWriter(SealedWriter&&) noexcept = default;
SealedWriter& SealedWriter::operator=(SealedWriter&&) noexcept = default;
SealedWriter::~SealedWriter() = default;

Result<SealedWriter> SealedWriter::begin(int fd, std::string_view passphrase, SealedParameters parameters)
{
    if (Result<void> started = startSodium(); !started)
        return started.error();
    if (passphrase.empty())
        return Error{EINVAL, "the passphrase is empty"};
    // The writer uses the same caps as the reader, so it never makes a file the reader refuses.
    if (!withinCaps(parameters))
        return parametersRefused(parameters);

    auto state = std::make_unique<State>();
    state->fd = fd;
    // The header is built before the key, because deriveKey reads the limits and salt from it.
    // init_push then fills bytes 33..56 with the stream header.
    Header header{};
    std::memcpy(header.data(), kSealedMagic.data(), kSealedMagic.size());
    header[kFormatAt] = kSealedFormat;
    putU32(header.data() + kOpslimitAt, parameters.opslimit);
    putU32(header.data() + kMemlimitAt, parameters.memlimitKiB);
    ::randombytes_buf(header.data() + kSaltAt, kSaltSize);

    std::array<unsigned char, kKeySize> key{};
    Result<void> derived = deriveKey(key, passphrase, header);
    // init_push runs only with a derived key. The key is wiped on both paths before anything
    // returns.
    if (derived)
        ::crypto_secretstream_xchacha20poly1305_init_push(&state->stream, header.data() + kSealedPrefixSize,
                                                          key.data());
    wipeSecret(key.data(), key.size());
    if (!derived)
        return derived.error();

    // The prefix is kept for the first chunk, which binds the magic, format, costs and salt to the
    // stream.
    std::copy_n(header.begin(), kSealedPrefixSize, state->prefix.begin());
    // If this write fails, the state is dropped and its destructor wipes the stream.
    if (Result<void> written = writeFully(fd, header.data(), header.size()); !written)
        return written.error();
    return SealedWriter(std::move(state));
}

Result<void> SealedWriter::write(const void* data, std::size_t size)
{
    State& s = *state_;
    if (s.failed)
        return *s.failed;
    if (s.finished)
        return Error{EINVAL, "the encrypted data was already finished"};
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // A full chunk waits for more, so that the final one is never empty
        // unless the data is.
        if (s.filled == kSealedChunkSize) {
            if (Result<void> sealed = s.seal(crypto_secretstream_xchacha20poly1305_TAG_MESSAGE); !sealed)
                return sealed;
        }
        // For example, with filled at 65000 and 1000 bytes given, 536 bytes fill the chunk. The
        // next pass seals it and copies the remaining 464.
        const std::size_t taken = std::min(size, kSealedChunkSize - s.filled);
        std::memcpy(s.plain.data() + s.filled, bytes, taken);
        s.filled += taken;
        bytes += taken;
        size -= taken;
    }
    return {};
}

Result<void> SealedWriter::finish()
{
    State& s = *state_;
    if (s.failed)
        return *s.failed;
    if (s.finished)
        return Error{EINVAL, "the encrypted data was already finished"};
    // Seals whatever is buffered, from 0 to 65536 bytes, as the FINAL chunk. With no data at all,
    // that is a 17-byte chunk.
    Result<void> sealed = s.seal(crypto_secretstream_xchacha20poly1305_TAG_FINAL);
    // finished is set even when the write failed. The stream state is wiped because no chunk may
    // follow.
    s.finished = true;
    wipeSecret(&s.stream, sizeof s.stream);
    return sealed;
}

// ---- Reading

struct SealedReader::State {
    ~State() { wipeSecret(&stream, sizeof stream); }

    int fd = -1;
    StreamState stream{};
    std::array<unsigned char, kSealedPrefixSize> prefix{};
    bool first = true;
    // This position is used only for the byte offsets in error messages.
    std::uint64_t position = kSealedHeaderSize;  // bytes of fd read so far
    ChunkBuffer sealed{2 * kSealedChunkBytes};   // a chunk, and the one after when it fails
    ChunkBuffer plain{kSealedChunkSize};
    // plain[plainOffset, plainSize) holds what read has not handed out yet.
    std::size_t plainSize = 0;
    std::size_t plainOffset = 0;
    // Set after the FINAL chunk, which stops read from pulling again.
    bool ended = false;
    std::optional<Error> failed;

    // The next chunk, authenticated, into plain.
    Result<void> pull()
    {
        const std::uint64_t chunkStart = position;
        // Reads up to one whole sealed chunk. A short count means the file ended inside this chunk
        // or right after it.
        const Result<std::size_t> got = readFully(fd, sealed.data(), kSealedChunkBytes);
        if (!got)
            return got.error();
        position += *got;
        // Fewer than 17 bytes cannot hold even an empty chunk. This includes 0 bytes, when the
        // file ends on a chunk boundary without a FINAL chunk.
        if (*got < crypto_secretstream_xchacha20poly1305_ABYTES)
            return Error{kSealedTruncated, kCutShort};
        unsigned char tag = 0;
        if (!open(stream, *got, tag))
            return failure(chunkStart, *got);
        // first turns false only after a chunk authenticates, so failure still treats a failing
        // first chunk as a wrong passphrase.
        first = false;
        // The writer makes every MESSAGE chunk whole, so a short one that authenticates means the
        // FINAL chunk never came.
        if (tag != crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            if (*got < kSealedChunkBytes)  // the file ended with it
                return Error{kSealedTruncated, kCutShort};
            return {};
        }
        // The stream state is no longer needed after FINAL, so it is wiped here.
        ended = true;
        wipeSecret(&stream, sizeof stream);
        // One more byte is tried. Any byte after the final chunk is an error, reported at
        // position, which is where that chunk ended.
        unsigned char extra = 0;
        const Result<std::size_t> more = readFully(fd, &extra, 1);
        if (!more)
            return more.error();
        if (*more != 0)
            return trailingData(position);
        return {};
    }

    // The first size bytes of sealed, authenticated and opened into plain.
    bool open(StreamState& with, std::size_t size, unsigned char& tag)
    {
        unsigned long long opened = 0;
        if (::crypto_secretstream_xchacha20poly1305_pull(&with, plain.data(), &opened, &tag, sealed.data(), size,
                                                         first ? prefix.data() : nullptr, first ? prefix.size() : 0)
            != 0)
            return false;
        plainSize = static_cast<std::size_t>(opened);
        plainOffset = 0;
        return true;
    }

    // Why the size bytes at chunkStart did not authenticate.
    Error failure(std::uint64_t chunkStart, std::size_t size)
    {
        // Most often the passphrase: no search for the end below, which
        // would keep a mistyped passphrase waiting.
        if (first)
            return Error{kSealedWrongPassphrase, kWrongPassphrase};
        // Near the file's end the final chunk may be there whole, with
        // bytes added after it: the chunk's length is not stored, so each
        // shorter one is tried (a second at most, and only on this path).
        std::size_t tail = size;
        // A whole 65553-byte read may be a final chunk with bytes added after it, or a chunk in
        // the middle. Reading up to one more chunk into the second half of sealed shows where the
        // file ends.
        if (size == kSealedChunkBytes) {
            const Result<std::size_t> more = readFully(fd, sealed.data() + size, kSealedChunkBytes);
            if (!more)
                return more.error();
            position += *more;
            tail += *more;
        }
        // Two whole chunks in hand mean the file goes on, so this is a damaged middle chunk.
        // Otherwise the final chunk may start at chunkStart.
        if (tail < size + kSealedChunkBytes) {
            StreamState trial{};
            // For example, a final chunk of 1000 plaintext bytes (1017 sealed) with 3 bytes added
            // gives a tail of 1020. The loop tries 1019, then 1018, then 1017, which opens and
            // reports trailing data at chunkStart + 1017.
            for (std::size_t length = std::min(tail, kSealedChunkBytes) - 1;
                 length >= crypto_secretstream_xchacha20poly1305_ABYTES; --length) {
                // Each try starts again from the state as it was before this chunk.
                trial = stream;
                unsigned char tag = 0;
                // Only a FINAL tag ends the search. A MESSAGE chunk at a shorter length cannot be
                // the file's end.
                if (open(trial, length, tag) && tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
                    wipeSecret(&trial, sizeof trial);
                    return trailingData(chunkStart + length);
                }
            }
            wipeSecret(&trial, sizeof trial);
        }
        // A whole chunk that fails, and is not a final chunk with bytes added, is damage at that
        // point.
        if (size == kSealedChunkBytes)
            return Error{kSealedDamaged, "the file was changed or damaged at byte ~" + std::to_string(chunkStart)};
        // A short piece at the end is as well the start of a chunk cut short
        // there: no key tells which.
        return Error{kSealedTruncated,
                     "the file was cut short, or changed or damaged, at byte ~" + std::to_string(chunkStart)};
    }

    static Error trailingData(std::uint64_t end)
    {
        return Error{kSealedTrailingData,
                     "the file goes on after its end at byte " + std::to_string(end) + ": something was added to it"};
    }
};

SealedReader::SealedReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
SealedReader::SealedReader(SealedReader&&) noexcept = default;
SealedReader& SealedReader::operator=(SealedReader&&) noexcept = default;
SealedReader::~SealedReader() = default;

// The checks run from cheapest to costliest: magic, format, length, caps, and only then the key
// derivation.
Result<SealedReader> SealedReader::begin(int fd, std::string_view passphrase)
{
    if (Result<void> started = startSodium(); !started)
        return started.error();
    Header header{};
    const Result<std::size_t> got = readFully(fd, header.data(), header.size());
    if (!got)
        return got.error();
    const std::string_view read(reinterpret_cast<const char*>(header.data()), *got);
    if (!looksSealed(read)) {
        // A file shorter than the magic that matches its start is an export cut short, not another
        // kind of file. An example is a 5-byte file holding the magic's first five bytes.
        if (!read.empty() && kSealedMagic.substr(0, read.size()) == read)
            return Error{kSealedTruncated, kCutShort};
        return Error{kSealedNotSealed, "this is not an encrypted Tolva export"};
    }
    // The format byte is checked as soon as it has been read, so a cut-short file of an unknown
    // format is reported as that format.
    if (*got > kFormatAt && header[kFormatAt] != kSealedFormat)
        return Error{kSealedNotSealed, "this encrypted export has format " + std::to_string(header[kFormatAt])
                                           + ", which this version of Tolva cannot read"};
    if (*got < header.size())
        return Error{kSealedTruncated, kCutShort};
    const SealedParameters parameters{getU32(header.data() + kOpslimitAt), getU32(header.data() + kMemlimitAt)};
    if (!withinCaps(parameters))
        return parametersRefused(parameters);

    auto state = std::make_unique<State>();
    state->fd = fd;
    std::copy_n(header.begin(), kSealedPrefixSize, state->prefix.begin());
    std::array<unsigned char, kKeySize> key{};
    Result<void> derived = deriveKey(key, passphrase, header);
    // A failing init_pull is reported as a wrong passphrase too.
    const bool started = derived
                         && ::crypto_secretstream_xchacha20poly1305_init_pull(&state->stream,
                                                                              header.data() + kSealedPrefixSize,
                                                                              key.data())
                                == 0;
    // The key is wiped before any result is returned, whichever step failed.
    wipeSecret(key.data(), key.size());
    if (!derived)
        return derived.error();
    if (!started)
        return Error{kSealedWrongPassphrase, kWrongPassphrase};
    return SealedReader(std::move(state));
}

Result<std::size_t> SealedReader::read(void* buffer, std::size_t size)
{
    State& s = *state_;
    if (s.failed)
        return *s.failed;
    // The loop pulls again while the opened chunk gave nothing. Only an empty FINAL chunk does
    // that, and it sets ended, so empty data reads as 0.
    while (size > 0 && s.plainOffset == s.plainSize && !s.ended) {
        if (Result<void> pulled = s.pull(); !pulled) {
            // The plaintext from before the failing pull is wiped and dropped, so nothing is
            // handed out after an error.
            wipeSecret(s.plain.data(), s.plainSize);
            s.plainOffset = s.plainSize = 0;
            s.failed = pulled.error();
            return pulled.error();
        }
    }
    // For example, asking for 70000 bytes with a full chunk read up to offset 60000 gives 5536.
    // The next call pulls the next chunk.
    const std::size_t given = std::min(size, s.plainSize - s.plainOffset);
    if (given > 0)
        std::memcpy(buffer, s.plain.data() + s.plainOffset, given);
    s.plainOffset += given;
    return given;
}

}  // namespace tolva
