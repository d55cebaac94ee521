/*
 * Maps the store onto three property-list files in the install folder: slot keys and slot names,
 * each kSlotCount strings, and a map from key to preference list. loadStore starts from
 * emptyStore's defaults, takes each file as far as it is usable, and notes a damaged one, moving
 * it to a free .unreadable name unless told to leave it. writeStore serialises and writes each
 * file atomically, collecting failures.
 */
#include "core/store/store.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/format/slot_keys.h"
#include "core/fs/atomic_file.h"
#include "core/fs/fd.h"

namespace tolva {
namespace {

StringList twelveUnassigned()
{
    return StringList(kSlotCount, kUnassigned);
}

bool takenAsItStands(PlistReadStatus status)
{
    // A missing file is not kept aside and gets no note.
    return status == PlistReadStatus::Ok || status == PlistReadStatus::Missing;
}

void keepAside(const std::string& path, const std::string& why, LoadOutcome& outcome, UnusableFile unusable)
{
    // Every branch only adds a note, so a file that cannot be moved never fails the load.
    if (unusable == UnusableFile::LeaveInPlace)
        outcome.notes.push_back(path + " " + why + "; left as it is");
    else if (const Result<std::string> aside = setAside(path))
        outcome.notes.push_back(path + " " + why + "; kept as " + *aside);
    else
        outcome.notes.push_back(path + " " + why + "; it could not be kept aside (" + errorText(aside.error().code)
                                + ")");
}

// Reads one of the two slot arrays; a list of other than twelve entries, or
// a file not taken as it stands, is kept aside and gives twelve "Unassigned".
StringList loadTwelve(const std::string& path, LoadOutcome& outcome, bool& gaveTwelve, UnusableFile unusable)
{
    PlistRead<StringList> read = readStringList(path);
    // Decided from the value alone; the status only decides whether the file is kept aside.
    gaveTwelve = read.value && read.value->size() == kSlotCount;
    if (!takenAsItStands(read.status))
        keepAside(path, "is unusable (" + read.detail + ")", outcome, unusable);
    else if (read.value && !gaveTwelve)
        keepAside(path, "holds " + std::to_string(read.value->size()) + " entries instead of 12", outcome, unusable);
    // Example: a slot file of 11 entries is kept aside and the slots load as twelve kUnassigned.
    return gaveTwelve ? std::move(*read.value) : twelveUnassigned();
}

}  // namespace

std::string slotFilePath(const std::string& installFolder)
{
    return installFolder + "/Tolvane.plist";
}

std::string preferenceListFilePath(const std::string& installFolder)
{
    return installFolder + "/TolvaneFiles.plist";
}

std::string slotNameFilePath(const std::string& installFolder)
{
    return installFolder + "/TolvaneBtnNames.plist";
}

StoreData emptyStore(const std::string& installFolder)
{
    StoreData store;
    store.slotKeys = twelveUnassigned();
    store.slotNames = twelveUnassigned();
    store.slotFile = slotFilePath(installFolder);
    store.preferenceListFile = preferenceListFilePath(installFolder);
    store.slotNameFile = slotNameFilePath(installFolder);
    return store;
}

LoadOutcome loadStore(StoreData& store, const std::string& installFolder, UnusableFile unusable)
{
    LoadOutcome outcome;
    // Resetting first gives every field the files do not supply, the three paths included, its
    // default.
    store = emptyStore(installFolder);

    bool namesGaveTwelve = false;
    store.slotKeys = loadTwelve(store.slotFile, outcome, outcome.keysGaveTwelve, unusable);
    // Only the keys' count result reaches the outcome; the names' result is dropped.
    store.slotNames = loadTwelve(store.slotNameFile, outcome, namesGaveTwelve, unusable);

    PlistRead<StringListMap> lists = readStringListMap(store.preferenceListFile);
    if (!takenAsItStands(lists.status))
        keepAside(store.preferenceListFile, "is unusable (" + lists.detail + ")", outcome, unusable);
    // The map has no size rule: whatever value the read produced is used, else an empty map.
    store.preferenceLists = lists.value ? std::move(*lists.value) : StringListMap{};
    return outcome;
}

std::vector<Error> writeStore(const StoreData& store)
{
    std::vector<Error> failures;
    // Each file is handled on its own, so one failure still lets the others be written.
    auto write = [&failures](const std::string& path, const Result<std::string>& bytes) {
        if (!bytes)
            failures.push_back({bytes.error().code, path + ": " + bytes.error().message});
        else if (const Result<void> written = writeFileAtomically(path, *bytes); !written)
            failures.push_back(written.error());
    };
    write(store.slotFile, toXmlPlist(store.slotKeys));
    write(store.preferenceListFile, toXmlPlist(store.preferenceLists));
    write(store.slotNameFile, toXmlPlist(store.slotNames));
    return failures;
}

Result<std::string> setAside(const std::string& path)
{
    const std::string what = "keeping " + path + " aside";
    for (int attempt = 1; attempt <= 100; ++attempt) {
        // Names run .unreadable, .unreadable.2 up to .unreadable.100; with the first two taken,
        // Tolvane.plist becomes Tolvane.plist.unreadable.3.
        std::string aside = path + ".unreadable";
        if (attempt > 1)
            aside += "." + std::to_string(attempt);
        // A hard link never replaces an existing file; the original name is
        // dropped only once the aside name holds the content.
        if (::link(path.c_str(), aside.c_str()) == 0) {
            ::unlink(path.c_str());
            return aside;
        }
        if (errno == EEXIST)
            continue;
        // Filesystems without hard links: rename, having checked the name is free.
        const int linkError = errno;
        // rename would replace an existing file, so it is tried only when access reports the name
        // free; otherwise the link's error is returned.
        if (::access(aside.c_str(), F_OK) != 0 && errno == ENOENT) {
            if (std::rename(path.c_str(), aside.c_str()) == 0)
                return aside;
            return Error::fromErrno(errno, what);
        }
        return Error::fromErrno(linkError, what);
    }
    // Every one of the hundred names was taken.
    return Error::fromErrno(EEXIST, what);
}

const StringList& preferenceList(const StoreData& store, const std::optional<std::string>& key)
{
    // A shared empty list answers a missing or unknown key, so the returned reference never refers
    // to a temporary.
    static const StringList empty;
    if (!key)
        return empty;
    auto found = store.preferenceLists.find(*key);
    return found == store.preferenceLists.end() ? empty : found->second;
}

}  // namespace tolva
