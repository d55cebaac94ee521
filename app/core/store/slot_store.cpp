/*
 * Keeps the store in memory and handles each change in the same order: check the slot number,
 * change data_, call write so the three files follow, then emit the signals the window watches.
 * Slot n lives at index n - 1 of both slot lists, and validSlot guards every such index. Of the
 * methods that change data_ after loading, makeCurrent alone does not call write.
 */
#include "core/store/slot_store.h"

#include <QString>

#include "core/app/data_folder.h"
#include "core/backup/places/safety.h"
#include "core/base/log.h"
#include "core/format/slot_keys.h"

namespace tolva {

// data_ is built from installFolder_, which the header declares first, so it is already set when
// emptyStore reads it; the parameter itself has been moved from by then.
SlotStore::SlotStore(std::string installFolder, QObject* parent)
    : QObject(parent), installFolder_(std::move(installFolder)), data_(emptyStore(installFolder_))
{
}

LoadOutcome SlotStore::load(UnusableFile unusable)
{
    // loadStore resets data_ before reading, so any change made in memory before load is lost.
    LoadOutcome outcome = loadStore(data_, installFolder_, unusable);
    for (const std::string& note : outcome.notes)
        logLine(note);
    return outcome;
}

bool SlotStore::write()
{
    // All three files are attempted even after one fails, so one call may log and emit writeFailed
    // up to three times.
    const std::vector<Error> failures = writeStore(data_);
    for (const Error& failure : failures) {
        logLine("Settings not saved: " + failure.message);
        emit writeFailed(QString::fromStdString(failure.message));
    }
    return failures.empty();
}

const std::string& SlotStore::slotKey(int slot) const
{
    // A slot outside 1 to kSlotCount gets the shared kUnassigned instead of reading past the list.
    return validSlot(slot) ? data_.slotKeys[slot - 1] : kUnassigned;
}

const std::string& SlotStore::slotName(int slot) const
{
    return validSlot(slot) ? data_.slotNames[slot - 1] : kUnassigned;
}

const StringList& SlotStore::currentList() const
{
    return preferenceList(data_, data_.currentKey);
}

std::string SlotStore::slotKeyWithBackupFolder(const std::string& slotFolderName) const
{
    for (const std::string& key : data_.slotKeys) {
        if (isAssigned(key) && slotBackupFolderName(key) == slotFolderName)
            return key;
    }
    return kUnassigned;
}

bool SlotStore::hasNothingToWorkOn(int slot) const
{
    const std::string& key = slotKey(slot);
    // Both tests are needed: an unassigned slot still has work when a list is stored under
    // kUnassigned, as setSlotList and setCurrentList can leave one.
    return !isAssigned(key) && preferenceList(data_, key).empty();
}

SlotContext SlotStore::contextOf(int slot) const
{
    SlotContext context;
    context.installFolder = installFolder_;
    context.slotKey = slotKey(slot);
    // "/x/link/" names the link itself: lstat would follow it, and a restore
    // would put a folder in its place.
    for (const std::string& item : preferenceList(data_, context.slotKey))
        context.items.push_back(normalizedPath(item));
    context.homeFolder = homeDirectory();
    context.listed = listedItems();
    return context;
}

ListedItems SlotStore::listedItems() const
{
    ListedItems listed;
    for (const std::string& key : data_.slotKeys)
        if (isAssigned(key))
            listed.add(slotBackupFolderName(key), preferenceList(data_, key));
    return listed;
}

void SlotStore::makeCurrent(int slot)
{
    if (!validSlot(slot))
        return;
    // An unassigned slot makes kUnassigned the current key rather than no key. Both signals fire
    // even if the key did not change.
    data_.currentKey = data_.slotKeys[slot - 1];
    emit currentSlotChanged();
    emit currentListChanged();
}

void SlotStore::assignApplication(int slot, const std::string& path)
{
    if (!validSlot(slot))
        return;
    const std::string key = slotKeyFor(slot, path);
    data_.slotKeys[slot - 1] = key;
    // The same application chosen again starts with an empty list too.
    data_.preferenceLists[key] = {};
    data_.currentKey = key;
    write();
    emit slotChanged(slot);
    emit currentSlotChanged();
    emit currentListChanged();
}

void SlotStore::renameSlot(int slot, const std::string& name)
{
    // An unchanged name returns early, with no write and no slotChanged.
    if (!validSlot(slot) || data_.slotNames[slot - 1] == name)
        return;
    data_.slotNames[slot - 1] = name;
    write();
    emit slotChanged(slot);
}

void SlotStore::setCurrentList(const StringList& list)
{
    // Only a missing key stops here; after unassignSlot the key is kUnassigned and the list is
    // stored under that word.
    if (!data_.currentKey)
        return;
    data_.preferenceLists[*data_.currentKey] = list;
    write();
    emit currentListChanged();
}

void SlotStore::setSlotList(int slot, const StringList& list)
{
    if (!validSlot(slot))
        return;
    const std::string& key = data_.slotKeys[slot - 1];
    data_.preferenceLists[key] = list;
    write();
    emit slotChanged(slot);
    // Compares the optional with the string: false when there is no current key.
    if (data_.currentKey == key)
        emit currentListChanged();
}

void SlotStore::unassignSlot(int slot)
{
    if (!validSlot(slot) || !isAssigned(data_.slotKeys[slot - 1]))
        return;
    // Taken before the key is cleared below; afterwards the comparison would test against
    // kUnassigned.
    const bool wasCurrent = data_.currentKey == data_.slotKeys[slot - 1];
    data_.slotKeys[slot - 1] = kUnassigned;
    data_.slotNames[slot - 1] = kUnassigned;
    if (wasCurrent)
        data_.currentKey = kUnassigned;
    write();
    emit slotChanged(slot);
    if (wasCurrent) {
        emit currentSlotChanged();
        emit currentListChanged();
    }
}

Configuration SlotStore::configuration() const
{
    return {data_.slotKeys, data_.slotNames, data_.preferenceLists, data_.currentKey};
}

void SlotStore::replaceConfiguration(const Configuration& configuration)
{
    // Any other count is ignored whole, since the loop below and validSlot index both lists up to
    // kSlotCount.
    if (configuration.slotKeys.size() != std::size_t(kSlotCount)
        || configuration.slotNames.size() != std::size_t(kSlotCount))
        return;
    const Configuration before = this->configuration();
    // A key absent from the map reads as an empty list, so a key that gains an empty list counts
    // as unchanged.
    const auto listOf = [](const Configuration& held, const std::string& key) {
        const auto found = held.preferenceLists.find(key);
        return found == held.preferenceLists.end() ? StringList{} : found->second;
    };
    data_.slotKeys = configuration.slotKeys;
    data_.slotNames = configuration.slotNames;
    data_.preferenceLists = configuration.preferenceLists;
    data_.currentKey = configuration.currentKey;
    write();
    emit configurationReplaced();
    // A slot is told changed when its key, its name or the list under its new key differs.
    // Example: slot 4 keeps key and name but its list grows from one path to two, so
    // slotChanged(4) fires alone besides the three unconditional signals.
    for (int slot = 1; slot <= kSlotCount; ++slot)
        if (before.slotKeys[slot - 1] != data_.slotKeys[slot - 1]
            || before.slotNames[slot - 1] != data_.slotNames[slot - 1]
            || listOf(before, data_.slotKeys[slot - 1]) != listOf(configuration, data_.slotKeys[slot - 1]))
            emit slotChanged(slot);
    emit currentSlotChanged();
    emit currentListChanged();
}

void SlotStore::resetSlots()
{
    data_.slotKeys.assign(kSlotCount, kUnassigned);
    data_.preferenceLists.clear();
    // Unlike unassignSlot this leaves no current key, so setCurrentList does nothing until
    // makeCurrent or assignApplication.
    data_.currentKey.reset();
    // Written at once, so that the files agree with the window even if the
    // process ends abnormally now.
    write();
    emit slotsReset();
    emit currentSlotChanged();
    emit currentListChanged();
}

}  // namespace tolva
