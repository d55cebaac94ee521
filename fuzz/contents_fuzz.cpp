// The contents record reader on arbitrary bytes: no crash, no allocation
// beyond the input's size, and a record it accepts is written back to the
// very same bytes and read back the same.
#include "core/backup/record/contents.h"
#include "fuzz_check.h"

namespace tolva::fuzz {

void contentsRecord(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Result<Contents> read = parseContents(bytes);
    if (!read)
        return;
    const std::string written = serializeContents(*read);
    check(written == bytes, "an accepted record is not written back to the same bytes");
    const Result<Contents> again = parseContents(written);
    check(again && again->entries == read->entries && again->items == read->items && again->time == read->time,
          "a written record does not read back the same");
    for (const ContentEntry& entry : read->entries)
        check(read->find(entry.path) == &entry, "an entry is not found at its own path");
}

}  // namespace tolva::fuzz

TOLVA_FUZZ_ENTRY(tolva::fuzz::contentsRecord)
