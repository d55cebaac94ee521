// What an operation did, item by item, in words the user can be shown.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/base/reason.h"

namespace tolva {

enum class Outcome {
    Copied,          // save: the item is in the new backup
    Restored,        // restore: the live item now holds its backup copy
    Removed,         // delete: the item is gone
    Missing,         // nothing stood there (left out at save, nothing to delete)
    NoBackupCopy,    // restore: no backup copy, the live item was left untouched
    Refused,         // unsafe input, not acted on
    Failed,          // tried and did not work; reason says why
    NotApplied,      // save: copied, but the earlier backup was kept (another item failed)
    SkippedSpecial,  // a special file that could not be made anew (a device, unless root)
};

// Short words for an outcome: "copied", "no backup copy", ... in English;
// marked for translation in the context "tolva::Outcome". The fixed reasons
// the engine gives are marked in the context "tolva::Reason".
const char* outcomeText(Outcome outcome);
// The stable English code --json gives: "copied", "noBackupCopy", ...
const char* outcomeCode(Outcome outcome);
// Whether the item went through: copied, restored or removed.
bool wentThrough(Outcome outcome);

struct ItemReport {
    std::string path;
    Outcome outcome;
    std::string reason;             // why, in English as the log keeps it (why.english()); empty when nothing to say
    bool insideListedItem = false;  // met inside a listed folder, not a listed item itself
    // What could not be tidied up after the item itself went through (the
    // previous version not removed, say): "path: reason", one line each.
    std::vector<std::string> cleanup = {};
    // Left as it is only because what it held could not be kept for undo:
    // the same operation without undo would act on it.
    bool notKeptForUndo = false;
    // Why, as codes with their arguments: the words are made from it in the
    // user's language (app/reason_text.h).
    Reason why = {};
};

struct Report {
    std::vector<ItemReport> items;
    // Clean-up problems that belong to no one item: what an earlier,
    // interrupted operation left, or the earlier backup not removed.
    std::vector<std::string> cleanup;

    // No item failed, was refused or was held back by another's failure, and
    // nothing was left untidy.
    bool allSucceeded() const;
    // Items copied, restored or removed.
    std::size_t itemsDone() const;
    // The items left as they are only because undo could not be kept.
    std::vector<std::string> itemsNotKeptForUndo() const;

    // The row added, for the caller to complete.
    ItemReport& add(std::string path, Outcome outcome, Reason why = {}, bool insideListedItem = false)
    {
        std::string reason = why.english();
        items.push_back({std::move(path), outcome, std::move(reason), insideListedItem, {}, false, std::move(why)});
        return items.back();
    }
};

}  // namespace tolva
