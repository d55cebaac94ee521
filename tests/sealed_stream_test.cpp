// Sealed streams on real files and pipes: what is written reads back whole
// with the passphrase, and every change, cut or addition to the file is
// refused with the error that tells it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/fs/fd.h"
#include "core/transfer/sealed_stream.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Argon2id's least cost: the tests derive many keys.
constexpr SealedParameters kQuick{1, 8};
constexpr std::string_view kPassphrase = "correct horse battery staple";
constexpr std::size_t kSealedChunk = kSealedChunkSize + 17;

// Bytes that differ from chunk to chunk, so that a chunk moved elsewhere
// would not read as the same.
std::string patterned(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + i / kSealedChunkSize * 7 + 3) & 0xff);
    return bytes;
}

// Seals plain to fd in pieces of odd sizes, across chunk boundaries.
Result<void> sealTo(int fd, const std::string& plain, SealedParameters parameters = kQuick,
                    std::string_view passphrase = kPassphrase)
{
    Result<SealedWriter> writer = SealedWriter::begin(fd, passphrase, parameters);
    if (!writer)
        return writer.error();
    static const std::size_t pieces[] = {1, 7, 4093, 65537, 100, 65535, 3001};
    for (std::size_t at = 0, i = 0; at < plain.size(); ++i) {
        const std::size_t size = std::min(pieces[i % std::size(pieces)], plain.size() - at);
        if (Result<void> written = writer->write(plain.data() + at, size); !written)
            return written;
        at += size;
    }
    return writer->finish();
}

std::string sealBytes(const std::string& plain, SealedParameters parameters = kQuick,
                      std::string_view passphrase = kPassphrase)
{
    TempDir dir;
    const std::string path = dir / "export";
    const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd)
        throw std::runtime_error("cannot make " + path);
    if (Result<void> sealed = sealTo(fd.get(), plain, parameters, passphrase); !sealed)
        throw std::runtime_error(sealed.error().message);
    return readFile(path);
}

// What a reader gave before it ended, and the error it ended with if any.
struct Opened {
    std::string plain;
    std::optional<Error> error;
};

Opened openFd(int fd, std::string_view passphrase = kPassphrase)
{
    Result<SealedReader> reader = SealedReader::begin(fd, passphrase);
    if (!reader)
        return Opened{{}, reader.error()};
    Opened opened;
    static const std::size_t readSizes[] = {1, 999, 70000, 65536};
    std::vector<char> buffer(70000);
    for (std::size_t i = 0;; ++i) {
        const Result<std::size_t> got = reader->read(buffer.data(), readSizes[i % std::size(readSizes)]);
        if (!got) {
            opened.error = got.error();
            // The error stays.
            const Result<std::size_t> again = reader->read(buffer.data(), buffer.size());
            EXPECT_TRUE(!again && again.error().code == got.error().code);
            return opened;
        }
        if (*got == 0) {
            const Result<std::size_t> again = reader->read(buffer.data(), buffer.size());
            EXPECT_TRUE(again && *again == 0);
            return opened;
        }
        opened.plain.append(buffer.data(), *got);
    }
}

Opened openBytes(const std::string& sealed, std::string_view passphrase = kPassphrase)
{
    TempDir dir;
    writeFile(dir / "export", sealed);
    const UniqueFd fd(::open((dir / "export").c_str(), O_RDONLY | O_CLOEXEC));
    return openFd(fd.get(), passphrase);
}

std::uint32_t u32At(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void putU32At(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

std::string describe(const std::optional<Error>& error)
{
    return error ? std::to_string(error->code) + " " + error->message : "no error";
}

TEST(SealedStream, RoundTripsEverySizeInTheDocumentedLayout)
{
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kSealedChunkSize - 1, kSealedChunkSize,
                                   kSealedChunkSize + 1, 3 * kSealedChunkSize + 5}) {
        SCOPED_TRACE(size);
        const std::string plain = patterned(size);
        const std::string sealed = sealBytes(plain);
        // Full chunks, then a final one that is never empty unless the data is.
        const std::size_t chunks = std::max<std::size_t>(1, (size + kSealedChunkSize - 1) / kSealedChunkSize);
        EXPECT_EQ(sealed.size(), kSealedHeaderSize + size + chunks * 17);
        EXPECT_EQ(sealed.substr(0, 9), std::string("TOLVAENC\x01"));
        EXPECT_EQ(u32At(sealed, 9), kQuick.opslimit);
        EXPECT_EQ(u32At(sealed, 13), kQuick.memlimitKiB);
        EXPECT_TRUE(looksSealed(sealed));

        const Opened opened = openBytes(sealed);
        EXPECT_FALSE(opened.error) << describe(opened.error);
        EXPECT_TRUE(opened.plain == plain) << opened.plain.size();
    }
}

// The cost of the key stands in the header as it was asked for.
TEST(SealedStream, DefaultParametersAreStoredAndReadBack)
{
    const SealedParameters defaults = defaultSealedParameters();
    const std::string plain = patterned(1000);
    const std::string sealed = sealBytes(plain, defaults);
    EXPECT_EQ(u32At(sealed, 9), defaults.opslimit);
    EXPECT_EQ(u32At(sealed, 13), defaults.memlimitKiB);
    const Opened opened = openBytes(sealed);
    EXPECT_FALSE(opened.error) << describe(opened.error);
    EXPECT_EQ(opened.plain, plain);
}

// A pipe gives a chunk in pieces (it holds less than one) and takes it in
// pieces: writer and reader each on one end.
TEST(SealedStream, PassesThroughAPipe)
{
    ::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    const std::string plain = patterned(3 * kSealedChunkSize + 5);
    std::future<std::string> sealing = std::async(std::launch::async, [&] {
        const Result<void> sealed = sealTo(writeEnd.get(), plain);
        writeEnd.reset();
        return sealed ? std::string() : sealed.error().message;
    });
    const Opened opened = openFd(readEnd.get());
    readEnd.reset();  // a writer left waiting fails instead
    EXPECT_EQ(sealing.get(), "");
    EXPECT_FALSE(opened.error) << describe(opened.error);
    EXPECT_TRUE(opened.plain == plain);
}

TEST(SealedStream, WrongPassphraseIsRefusedBeforeAnyByte)
{
    const std::string sealed = sealBytes(patterned(100000));
    for (const std::string_view wrong : {std::string_view("correct horse battery stapler"), std::string_view("x")}) {
        const Opened opened = openBytes(sealed, wrong);
        ASSERT_TRUE(opened.error);
        EXPECT_EQ(opened.error->code, kSealedWrongPassphrase);
        EXPECT_EQ(opened.error->message, "wrong passphrase, or the file was changed");
        EXPECT_EQ(opened.plain, "");
    }
}

TEST(SealedStream, EachHeaderFieldChangedIsRefused)
{
    const std::string plain = patterned(100);
    const std::string sealed = sealBytes(plain);
    struct Case {
        const char* field;
        std::size_t at;
        char flipped;  // the bits changed: the salt and stream header are random
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"magic", 0, 0x20, kSealedNotSealed, "this is not an encrypted Tolva export"},
        {"format", 8, 0x03, kSealedNotSealed, "has format 2, which this version of Tolva cannot read"},
        {"opslimit", 9, 0x03, kSealedWrongPassphrase, "wrong passphrase"},
        {"memlimit", 13, 0x18, kSealedWrongPassphrase, "wrong passphrase"},
        {"salt", 17 + 5, 0x01, kSealedWrongPassphrase, "wrong passphrase"},
        {"stream header", 33 + 5, 0x01, kSealedWrongPassphrase, "wrong passphrase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::string changed = sealed;
        changed[c.at] ^= c.flipped;
        const Opened opened = openBytes(changed);
        ASSERT_TRUE(opened.error);
        EXPECT_EQ(opened.error->code, c.code);
        EXPECT_NE(opened.error->message.find(c.says), std::string::npos) << opened.error->message;
        EXPECT_EQ(opened.plain, "");
    }
    EXPECT_FALSE(openBytes(sealed).error);
}

// A changed bit anywhere fails its chunk; what came before it was read, and
// nothing of the chunk itself.
TEST(SealedStream, FlippedBitFailsItsChunk)
{
    const std::size_t first = kSealedHeaderSize;
    const std::size_t second = first + kSealedChunk;
    struct Case {
        const char* where;
        std::size_t size;
        std::size_t at;
        bool fromEnd;  // at counts back from the file's end
        int code;
        std::string says;
        std::size_t readBefore;
    };
    const Case cases[] = {
        {"first chunk", 3 * kSealedChunkSize + 5, first + 100, false, kSealedWrongPassphrase,
         "wrong passphrase, or the file was changed", 0},
        {"middle chunk", 3 * kSealedChunkSize + 5, second + 100, false, kSealedDamaged,
         "the file was changed or damaged at byte ~" + std::to_string(second), kSealedChunkSize},
        // A short last chunk that fails could as well be a whole one cut short.
        {"short last chunk", 3 * kSealedChunkSize + 5, 3, true, kSealedTruncated,
         "the file was cut short, or changed or damaged, at byte ~" + std::to_string(first + 3 * kSealedChunk),
         3 * kSealedChunkSize},
        {"full last chunk", 2 * kSealedChunkSize, 3, true, kSealedDamaged,
         "the file was changed or damaged at byte ~" + std::to_string(second), kSealedChunkSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const std::string plain = patterned(c.size);
        std::string changed = sealBytes(plain);
        changed[c.fromEnd ? changed.size() - c.at : c.at] ^= 0x10;
        const Opened opened = openBytes(changed);
        ASSERT_TRUE(opened.error);
        EXPECT_EQ(opened.error->code, c.code);
        EXPECT_EQ(opened.error->message, c.says);
        EXPECT_EQ(opened.plain.size(), c.readBefore);
        EXPECT_TRUE(opened.plain == plain.substr(0, c.readBefore));
    }
}

TEST(SealedStream, FileCutShortIsRefused)
{
    const std::string plain = patterned(3 * kSealedChunkSize + 5);
    const std::string sealed = sealBytes(plain);
    const std::size_t chunks = kSealedHeaderSize;
    struct Case {
        const char* where;
        std::size_t length;
        int code;
    };
    const Case cases[] = {
        {"empty", 0, kSealedNotSealed},
        {"inside the magic", 5, kSealedTruncated},
        {"inside the salt", 20, kSealedTruncated},
        {"inside the stream header", 40, kSealedTruncated},
        {"after the header", chunks, kSealedTruncated},
        {"in the first chunk's first bytes", chunks + 10, kSealedTruncated},
        {"at a chunk boundary", chunks + kSealedChunk, kSealedTruncated},
        {"mid-chunk", chunks + kSealedChunk + 30000, kSealedTruncated},
        {"without the final chunk", chunks + 3 * kSealedChunk, kSealedTruncated},
        {"one byte short", sealed.size() - 1, kSealedTruncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const Opened opened = openBytes(sealed.substr(0, c.length));
        ASSERT_TRUE(opened.error);
        EXPECT_EQ(opened.error->code, c.code) << opened.error->message;
        EXPECT_EQ(opened.plain.size() % kSealedChunkSize, 0u);
        EXPECT_TRUE(opened.plain == plain.substr(0, opened.plain.size()));
    }
    EXPECT_EQ(openBytes(sealed.substr(0, chunks + kSealedChunk)).error->message,
              "the file ends before its end: it was cut short");
}

// Whether the final chunk is short or whole, bytes after it are refused,
// and none of its own bytes are given.
TEST(SealedStream, DataAfterTheFinalChunkIsRefused)
{
    const std::size_t shortFinal = 3 * kSealedChunkSize + 5;
    const std::string sealed = sealBytes(patterned(shortFinal));
    const std::string lastChunk = sealed.substr(sealed.size() - (5 + 17));
    const std::string wholeFinal = sealBytes(patterned(2 * kSealedChunkSize));
    struct Case {
        const char* what;
        const std::string& sealed;
        std::string added;
        std::size_t readBefore;
    };
    const Case cases[] = {
        {"a byte", sealed, "x", 3 * kSealedChunkSize},
        {"a nul byte", sealed, std::string(1, '\0'), 3 * kSealedChunkSize},
        {"the final chunk again", sealed, lastChunk, 3 * kSealedChunkSize},
        {"more than a chunk", sealed, std::string(70000, 'x'), 3 * kSealedChunkSize},
        {"a byte after a whole final chunk", wholeFinal, "x", kSealedChunkSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Opened opened = openBytes(c.sealed + c.added);
        ASSERT_TRUE(opened.error);
        EXPECT_EQ(opened.error->code, kSealedTrailingData);
        EXPECT_EQ(opened.error->message, "the file goes on after its end at byte " + std::to_string(c.sealed.size())
                                             + ": something was added to it");
        EXPECT_EQ(opened.plain.size(), c.readBefore);
    }
    // When the first chunk is the final one, its failure reads as a wrong
    // passphrase: the end is not searched for there.
    const Opened single = openBytes(sealBytes("abc") + "x");
    ASSERT_TRUE(single.error);
    EXPECT_EQ(single.error->code, kSealedWrongPassphrase);
}

// Parameters that would make Argon2 run for hours or take more memory than
// there is are refused from the header alone: had the key been derived, the
// error would be a wrong passphrase or a lack of memory.
TEST(SealedStream, ParametersBeyondTheCapsAreRefusedBeforeDerivingTheKey)
{
    const std::string sealed = sealBytes(patterned(100));
    const SealedParameters refused[] = {
        {17, 8}, {0xffffffff, 8}, {1, 1024 * 1024 + 1}, {1, 0xffffffff}, {0, 8}, {1, 7},
    };
    for (const SealedParameters& parameters : refused) {
        SCOPED_TRACE(std::to_string(parameters.opslimit) + " passes, " + std::to_string(parameters.memlimitKiB)
                     + " KiB");
        std::string changed = sealed;
        putU32At(changed, 9, parameters.opslimit);
        putU32At(changed, 13, parameters.memlimitKiB);
        const Opened opened = openBytes(changed);
        ASSERT_TRUE(opened.error);
        EXPECT_EQ(opened.error->code, kSealedParametersRefused) << opened.error->message;
        EXPECT_NE(opened.error->message.find("is outside what Tolva accepts"), std::string::npos);

        // Nor does a writer make such a file.
        const UniqueFd devNull(::open("/dev/null", O_WRONLY | O_CLOEXEC));
        const Result<SealedWriter> writer = SealedWriter::begin(devNull.get(), kPassphrase, parameters);
        ASSERT_FALSE(writer);
        EXPECT_EQ(writer.error().code, kSealedParametersRefused);
    }
}

// Nothing of the plaintext shows through, and the same data sealed twice
// looks nothing alike (a salt and a stream header of their own).
TEST(SealedStream, CiphertextShowsNoPlaintext)
{
    const std::string zeros(200000, '\0');
    const std::string sealedZeros = sealBytes(zeros);
    EXPECT_EQ(sealedZeros.find(std::string(16, '\0')), std::string::npos);

    const std::string phrase = "[Settings] slot=3 application=editor\n";
    std::string text;
    while (text.size() < 200000)
        text += phrase;
    const std::string sealedText = sealBytes(text);
    for (std::size_t at = 0; at < phrase.size(); ++at)
        EXPECT_EQ(sealedText.find((phrase + phrase).substr(at, 12)), std::string::npos) << at;

    const std::string again = sealBytes(text);
    EXPECT_NE(again.substr(17, 40), sealedText.substr(17, 40));
    EXPECT_NE(again.substr(kSealedHeaderSize, 64), sealedText.substr(kSealedHeaderSize, 64));
}

TEST(SealedStream, WriterReportsWhatCannotBeWritten)
{
    const UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    const Result<SealedWriter> header = SealedWriter::begin(full.get(), kPassphrase, kQuick);
    ASSERT_FALSE(header);
    EXPECT_EQ(header.error().code, ENOSPC);

    EXPECT_EQ(SealedWriter::begin(full.get(), "", kQuick).error().code, EINVAL);

    // A chunk that cannot be written fails its write and every call after.
    ::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    UniqueFd readEnd(ends[0]);
    const UniqueFd writeEnd(ends[1]);
    Result<SealedWriter> writer = SealedWriter::begin(writeEnd.get(), kPassphrase, kQuick);
    ASSERT_TRUE(writer);
    readEnd.reset();
    const std::string plain = patterned(kSealedChunkSize + 1);
    const Result<void> written = writer->write(plain.data(), plain.size());
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, EPIPE);
    EXPECT_EQ(writer->finish().error().code, EPIPE);
}

TEST(SealedStream, FinishedWriterTakesNoMore)
{
    TempDir dir;
    const UniqueFd fd(::open((dir / "export").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    Result<SealedWriter> writer = SealedWriter::begin(fd.get(), kPassphrase, kQuick);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->write("abc", 3));
    ASSERT_TRUE(writer->finish());
    EXPECT_EQ(writer->write("d", 1).error().code, EINVAL);
    EXPECT_EQ(writer->finish().error().code, EINVAL);
    EXPECT_EQ(openBytes(readFile(dir / "export")).plain, "abc");
}

TEST(SealedStream, LooksSealedByItsMagic)
{
    EXPECT_TRUE(looksSealed("TOLVAENC"));
    EXPECT_TRUE(looksSealed(std::string("TOLVAENC\x01\x02", 10)));
    EXPECT_FALSE(looksSealed("TOLVAEN"));
    EXPECT_FALSE(looksSealed(""));
    EXPECT_FALSE(looksSealed("tolvaenc"));
    EXPECT_FALSE(looksSealed("\x28\xb5\x2f\xfd zstd frame"));
}

}  // namespace
}  // namespace tolva
