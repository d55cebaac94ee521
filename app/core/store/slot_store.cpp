#include "core/store/slot_store.h"

#include <QString>

#include "core/backup/log.h"
#include "core/store/keys.h"

namespace tolva {

SlotStore::SlotStore(std::string installFolder, QObject* parent)
    : QObject(parent), m_installFolder(std::move(installFolder))
{
    m_data.slotKeys.assign(kSlotCount, kUnassigned);
    m_data.slotNames.assign(kSlotCount, kUnassigned);
    m_data.slotFile = slotFilePath(m_installFolder);
    m_data.preferenceListFile = preferenceListFilePath(m_installFolder);
    m_data.slotNameFile = slotNameFilePath(m_installFolder);
}

LoadOutcome SlotStore::load()
{
    LoadOutcome outcome = loadStore(m_data, m_installFolder);
    for (const std::string& note : outcome.notes)
        logLine(note);
    return outcome;
}

bool SlotStore::write()
{
    const std::vector<std::string> failures = writeStore(m_data);
    for (const std::string& failure : failures) {
        logLine("Settings not saved: " + failure);
        emit writeFailed(QString::fromStdString(failure));
    }
    return failures.empty();
}

const std::string& SlotStore::slotKey(int slot) const
{
    return validSlot(slot) ? m_data.slotKeys[slot - 1] : kUnassigned;
}

const std::string& SlotStore::slotName(int slot) const
{
    return slot >= 1 && slot <= int(m_data.slotNames.size()) ? m_data.slotNames[slot - 1] : kUnassigned;
}

const StringList& SlotStore::currentList() const
{
    return preferenceList(m_data, m_data.currentKey);
}

void SlotStore::makeCurrent(int slot)
{
    if (!validSlot(slot))
        return;
    m_data.currentKey = m_data.slotKeys[slot - 1];
    emit currentSlotChanged();
    emit currentListChanged();
}

void SlotStore::assignApplication(int slot, const std::string& path)
{
    if (!validSlot(slot))
        return;
    const std::string key = slotKeyFor(slot, path);
    m_data.slotKeys[slot - 1] = key;
    // The same application chosen again starts with an empty list too.
    m_data.preferenceLists[key] = {};
    m_data.currentKey = key;
    write();
    emit slotChanged(slot);
    emit currentSlotChanged();
    emit currentListChanged();
}

void SlotStore::renameSlot(int slot, const std::string& name)
{
    if (slot < 1 || slot > int(m_data.slotNames.size()) || m_data.slotNames[slot - 1] == name)
        return;
    m_data.slotNames[slot - 1] = name;
    write();
    emit slotChanged(slot);
}

void SlotStore::setCurrentList(const StringList& list)
{
    if (!m_data.currentKey)
        return;
    m_data.preferenceLists[*m_data.currentKey] = list;
    write();
    emit currentListChanged();
}

void SlotStore::resetSlots()
{
    m_data.slotKeys.assign(kSlotCount, kUnassigned);
    m_data.preferenceLists.clear();
    m_data.currentKey.reset();
    // Written at once, so that the files agree with the window even if the
    // process ends abnormally now.
    write();
    emit slotsReset();
    emit currentSlotChanged();
    emit currentListChanged();
}

}  // namespace tolva
