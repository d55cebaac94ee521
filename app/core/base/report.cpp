/*
 * Turns each Outcome into English words for display and into a stable code, and sums up a Report's
 * items: whether all succeeded, how many went through, and which were not kept for undo.
 */
#include "core/base/report.h"

#include <QtGlobal>

namespace tolva {

// The words are marked in the context "tolva::Outcome" and returned in English; NotApplied reads
// "not saved" though its code is "notApplied".
const char* outcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Copied: return QT_TRANSLATE_NOOP("tolva::Outcome", "copied");
    case Outcome::Restored: return QT_TRANSLATE_NOOP("tolva::Outcome", "restored");
    case Outcome::Removed: return QT_TRANSLATE_NOOP("tolva::Outcome", "removed");
    case Outcome::Missing: return QT_TRANSLATE_NOOP("tolva::Outcome", "not there");
    case Outcome::NoBackupCopy: return QT_TRANSLATE_NOOP("tolva::Outcome", "no backup copy");
    case Outcome::Refused: return QT_TRANSLATE_NOOP("tolva::Outcome", "refused");
    case Outcome::Failed: return QT_TRANSLATE_NOOP("tolva::Outcome", "failed");
    case Outcome::NotApplied: return QT_TRANSLATE_NOOP("tolva::Outcome", "not saved");
    case Outcome::SkippedSpecial: return QT_TRANSLATE_NOOP("tolva::Outcome", "skipped");
    }
    // Reached only for a value outside the enumerators, which gets an empty string.
    return "";
}

const char* outcomeCode(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Copied: return "copied";
    case Outcome::Restored: return "restored";
    case Outcome::Removed: return "removed";
    case Outcome::Missing: return "missing";
    case Outcome::NoBackupCopy: return "noBackupCopy";
    case Outcome::Refused: return "refused";
    case Outcome::Failed: return "failed";
    case Outcome::NotApplied: return "notApplied";
    case Outcome::SkippedSpecial: return "skipped";
    }
    return "";
}

bool wentThrough(Outcome outcome)
{
    return outcome == Outcome::Copied || outcome == Outcome::Restored || outcome == Outcome::Removed;
}

bool Report::allSucceeded() const
{
    // Missing, NoBackupCopy and SkippedSpecial do not count against success; Failed, Refused,
    // NotApplied, or any item with something in its cleanup, do.
    for (const ItemReport& item : items)
        if (item.outcome == Outcome::Failed || item.outcome == Outcome::Refused || item.outcome == Outcome::NotApplied
            || !item.cleanup.empty())
            return false;
    // Even when every item is fine, cleanup left on the report itself makes the result false.
    return cleanup.empty();
}

std::size_t Report::itemsDone() const
{
    std::size_t done = 0;
    // Each true comparison adds 1, so this counts the same three outcomes that wentThrough
    // accepts.
    for (const ItemReport& item : items)
        done += item.outcome == Outcome::Copied || item.outcome == Outcome::Restored
                || item.outcome == Outcome::Removed;
    return done;
}

std::vector<std::string> Report::itemsNotKeptForUndo() const
{
    std::vector<std::string> paths;
    // Keeps the items' order, one path for each item flagged.
    for (const ItemReport& item : items)
        if (item.notKeptForUndo)
            paths.push_back(item.path);
    return paths;
}

}  // namespace tolva
