// The desktop entry reader on arbitrary text: no crash, and what it gives
// keeps the shape the rest of the program relies on.
#include "core/desktop/desktop_entry.h"
#include "fuzz_check.h"

namespace tolva::fuzz {

void desktopEntry(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<DesktopEntry> entry = parseDesktopEntry(text);
    // A result may only come from text that holds the group header, so an accepted entry without
    // "[Desktop Entry]" fails.
    check(!entry || text.find("[Desktop Entry]") != std::string::npos, "an entry without its group");
    if (!entry)
        return;
    // Each stored pair must keep its key trimmed and free of equals signs and newlines, and its
    // raw value on one line.
    for (const auto& [key, raw] : entry->values) {
        check(!key.empty() && key.find('=') == std::string::npos && key.find('\n') == std::string::npos,
              "a key that is empty or spans an equals sign or a line");
        check(key.front() != ' ' && key.front() != '\t' && key.back() != ' ' && key.back() != '\t',
              "a key with surrounding blanks");
        check(raw.find('\n') == std::string::npos, "a raw value spans lines");
        const std::optional<std::string> value = entry->value(key);
        // Every stored key must be found again by value(), and undoing escapes may only shorten
        // it, as a two-character escape becomes one character.
        check(value && value->size() <= raw.size(), "undoing escapes made a value longer");
        std::size_t total = 0;
        // Splitting drops separators, so the items' summed lengths must stay within the raw
        // value's.
        for (const std::string& item : splitDesktopList(raw))
            total += item.size();
        check(total <= raw.size(), "list items longer than their value");
    }
}

}  // namespace tolva::fuzz

// Defines LLVMFuzzerTestOneInput only when TOLVA_LIBFUZZER is defined; otherwise it expands to
// nothing.
TOLVA_FUZZ_ENTRY(tolva::fuzz::desktopEntry)
