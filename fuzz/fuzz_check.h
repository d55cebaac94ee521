// What the fuzz targets share: a failed property throws, which ends a
// libFuzzer run as a crash and fails the replay test in the normal suite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tolva::fuzz {

struct PropertyFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline void check(bool holds, const std::string& what)
{
    if (!holds)
        throw PropertyFailure(what);
}

// True when text is well-formed UTF-8 (any code point, controls included).
bool isValidUtf8(const std::string& text);

// The bodies of the targets, callable without libFuzzer.
void storeRoundTrip(const std::uint8_t* data, std::size_t size);
void desktopEntry(const std::uint8_t* data, std::size_t size);
void namesAndPaths(const std::uint8_t* data, std::size_t size);
void contentsRecord(const std::uint8_t* data, std::size_t size);
void recordsActedOn(const std::uint8_t* data, std::size_t size);
void importedArchive(const std::uint8_t* data, std::size_t size);

// The store target writes its files here; the replay test reads them back
// with another reader after each input.
std::string storeFolder();

}  // namespace tolva::fuzz

// libFuzzer's entry point for one target body.
#ifdef TOLVA_LIBFUZZER
#define TOLVA_FUZZ_ENTRY(body)                                                        \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) \
    {                                                                                 \
        body(data, size);                                                             \
        return 0;                                                                     \
    }
#else
#define TOLVA_FUZZ_ENTRY(body)
#endif
