// Undo as an operation: an undo entry's items put back by the engine's
// careful copy and swap, like a restore.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/backup/history/undo.h"
#include "core/backup/places/listed_items.h"
#include "core/backup/work_options.h"
#include "core/base/report.h"

namespace tolva {

// What an undo may do, besides its entry.
struct UndoOptions {
    // The entry acts only on the listed items of its own slot now (or on
    // entries inside them): a record is not an order.
    ListedItems listed = {};
    // What the undo replaces or removes is kept in an entry of its own; an
    // item whose version cannot be kept (the data folder is full) is left as
    // it is. False: such an item goes back anyway, and cannot be undone.
    bool keepUndo = true;
    std::function<void(std::size_t, std::size_t, const std::string&)> progress = nullptr;
    // How the copies and swaps are made, and who is told of each entry copied.
    WorkOptions work = {};
    // The undone entry and the expired ones are removed after the report, by
    // the background clean-up (background_cleanup.h), as a restore does.
    bool cleanUpLater = false;
};

// Puts every item of the entry back as it was before its operation, each by
// the same careful copy and swap as a restore: an item that was there gets
// its copy back, one that was not is removed. What it replaces or removes
// becomes an undo entry of its own ("Undo " + description), so an undo can be
// undone. The entry goes once every item went back; it stays otherwise.
// An entry of no slot in options.listed, or an item that is not a listed
// item of its slot now, is refused and left as it is.
Report undo(const std::string& installFolder, const std::string& homeFolder, const UndoEntry& entry,
            const UndoOptions& options = {});

class Journal;
// Rolls back every undo cut off midway (UndoEntry::undoing): each item it put
// back gets the version its entry kept, what it removed comes back, and its
// entry goes; the entry it was taking back stays, whole. Each operation does
// this after the journal's own recovery. What could not be settled is
// returned; such an entry stays marked, to be tried again.
std::vector<Problem> rollBackInterruptedUndos(const std::string& installFolder, const std::string& homeFolder,
                                              const ListedItems& listed, Journal& journal);

}  // namespace tolva
