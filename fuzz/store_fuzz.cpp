// The three configuration files from arbitrary bytes: loading must keep every
// byte it does not take (as it stands or set aside), writing must succeed, and
// the written files must read back exactly as what the store holds.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "core/format/plist_file.h"
#include "core/store/store.h"
#include "fuzz_check.h"

namespace tolva::fuzz {
namespace {

// Separates the slot file, preference list file and slot name file in one
// input. Parts that are not there are missing files.
const std::string kSeparator = "@@@@";

std::vector<std::string> splitInput(const std::string& input)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (parts.size() < 2) {
        const std::size_t next = input.find(kSeparator, at);
        if (next == std::string::npos)
            break;
        parts.push_back(input.substr(at, next - at));
        at = next + kSeparator.size();
    }
    parts.push_back(input.substr(at));
    return parts;
}

std::optional<std::string> contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void emptyFolder(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names)
        ::unlink((folder + "/" + name).c_str());
}

void removeStoreFolder()
{
    emptyFolder(storeFolder());
    ::rmdir(storeFolder().c_str());
}

// Every file in the folder whose bytes are exactly content.
bool somewhereHolds(const std::string& folder, const std::string& content)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (contentOf(folder + "/" + name) == content) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

void checkStorable(const StoreData& store)
{
    check(store.slotKeys.size() == kSlotCount, "slot keys are not twelve");
    check(store.slotNames.size() == kSlotCount, "slot names are not twelve");
    for (const StringList* list : {&store.slotKeys, &store.slotNames})
        for (const std::string& text : *list)
            check(isPlistText(text), "loaded text a property list cannot carry");
    for (const auto& [key, list] : store.preferenceLists) {
        check(isPlistText(key), "loaded key a property list cannot carry");
        for (const std::string& text : list)
            check(isPlistText(text), "loaded item a property list cannot carry");
    }
}

}  // namespace

std::string storeFolder()
{
    // Never destroyed: the exit handler that removes the folder needs it.
    static const std::string& folder = *new std::string([] {
        // Memory-backed when there is one: the store syncs every file it writes.
        std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        if (const char* tmp = std::getenv("TOLVA_FUZZ_TMP"))
            base = tmp;
        std::string pattern = base + "/tolva-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a folder for the store target");
        std::atexit(removeStoreFolder);
        return pattern;
    }());
    return folder;
}

void storeRoundTrip(const std::uint8_t* data, std::size_t size)
{
    const std::string folder = storeFolder();
    emptyFolder(folder);
    const std::vector<std::string> parts = splitInput(std::string(reinterpret_cast<const char*>(data), size));
    const std::string paths[] = {slotFilePath(folder), preferenceListFilePath(folder), slotNameFilePath(folder)};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::ofstream out(paths[i], std::ios::binary);
        out.write(parts[i].data(), static_cast<std::streamsize>(parts[i].size()));
        check(out.good(), "cannot write the input file");
    }

    StoreData store;
    loadStore(store, folder);
    checkStorable(store);
    // No byte of the input is lost: each file still holds it or was set aside whole.
    for (std::size_t i = 0; i < parts.size(); ++i)
        check(somewhereHolds(folder, parts[i]), "the content of " + paths[i] + " was lost at load");
    for (std::size_t i = parts.size(); i < 3; ++i)
        check(!contentOf(paths[i]), "load made a file that was missing");

    check(writeStore(store).empty(), "writing the store failed");
    const PlistRead<StringList> keys = readStringList(paths[0]);
    const PlistRead<StringListMap> lists = readStringListMap(paths[1]);
    const PlistRead<StringList> names = readStringList(paths[2]);
    check(keys.status == PlistReadStatus::Ok && keys.value == store.slotKeys, "slot file reads back different");
    check(lists.status == PlistReadStatus::Ok && lists.value == store.preferenceLists,
          "preference list file reads back different");
    check(names.status == PlistReadStatus::Ok && names.value == store.slotNames, "slot name file reads back different");

    // What was written loads as it stands, into the same store.
    StoreData again;
    const LoadOutcome outcome = loadStore(again, folder);
    check(outcome.keysGaveTwelve && outcome.notes.empty(), "the written files are not taken as they stand");
    check(again.slotKeys == store.slotKeys && again.slotNames == store.slotNames
              && again.preferenceLists == store.preferenceLists,
          "the written files load into a different store");
}

}  // namespace tolva::fuzz

TOLVA_FUZZ_ENTRY(tolva::fuzz::storeRoundTrip)
