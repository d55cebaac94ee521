/*
 * Answers whether a path falls within the items the store lists, comparing normalized spellings.
 * Paths and items that are not absolute, are only "/", or hold "." or ".." parts never match. add
 * merges a slot's items without exact duplicates; the queries search one slot or all of them.
 */
#include "core/backup/places/listed_items.h"

#include <algorithm>

#include "core/backup/places/safety.h"

namespace tolva {
namespace {

// A listed item that could never be acted on covers nothing.
bool usable(const std::string& item)
{
    // At least two characters and absolute, so "/" and relative paths are never usable.
    return item.size() > 1 && item[0] == '/';
}

bool coveredBy(const std::vector<std::string>& items, const std::string& path)
{
    if (!usable(path) || hasDotComponent(path))
        return false;
    const std::string wanted = normalizedPath(path);
    return std::any_of(items.begin(), items.end(), [&](const std::string& item) {
        // Both sides are normalized, so "/a//b/" still counts as inside "/a".
        return usable(item) && !hasDotComponent(item) && isSameOrBelow(wanted, normalizedPath(item));
    });
}

}  // namespace

bool ListedItems::coversInSlot(const std::string& slotFolderName, const std::string& path) const
{
    const auto slot = bySlot.find(slotFolderName);
    return slot != bySlot.end() && coveredBy(slot->second, path);
}

bool ListedItems::covers(const std::string& path) const
{
    return std::any_of(bySlot.begin(), bySlot.end(), [&](const auto& slot) { return coveredBy(slot.second, path); });
}

bool ListedItems::lists(const std::string& path) const
{
    if (!usable(path) || hasDotComponent(path))
        return false;
    const std::string wanted = normalizedPath(path);
    return std::any_of(bySlot.begin(), bySlot.end(), [&](const auto& slot) {
        return std::any_of(slot.second.begin(), slot.second.end(),
                           [&](const std::string& item) { return usable(item) && normalizedPath(item) == wanted; });
    });
}

void ListedItems::add(const std::string& slotFolderName, const std::vector<std::string>& items)
{
    std::vector<std::string>& into = bySlot[slotFolderName];
    // Duplicates are compared by exact spelling, so "/a/" and "/a" both stay.
    for (const std::string& item : items)
        if (std::find(into.begin(), into.end(), item) == into.end())
            into.push_back(item);
}

}  // namespace tolva
