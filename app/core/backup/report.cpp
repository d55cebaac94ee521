/*
 * Turns outcomes into short texts and sums up a report. Success needs no failed, refused or
 * unapplied item and no cleanup note anywhere, while only copies, restores and removals count as
 * done.
 */
#include "core/backup/report.h"

namespace tolva {

const char* outcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Copied: return "copied";
    case Outcome::Restored: return "restored";
    case Outcome::Removed: return "removed";
    case Outcome::Missing: return "not there";
    case Outcome::NoBackupCopy: return "no backup copy";
    case Outcome::Refused: return "refused";
    case Outcome::Failed: return "failed";
    case Outcome::NotApplied: return "not saved";
    case Outcome::SkippedSpecial: return "skipped";
    }
    // An outcome value outside the enumeration gets an empty text.
    return "";
}

bool Report::allSucceeded() const
{
    // Missing, no-backup-copy and skipped items still count as success.
    for (const ItemReport& item : items)
        if (item.outcome == Outcome::Failed || item.outcome == Outcome::Refused
            || item.outcome == Outcome::NotApplied || !item.cleanup.empty())
            return false;
    return cleanup.empty();
}

std::size_t Report::itemsDone() const
{
    std::size_t done = 0;
    for (const ItemReport& item : items)
        done += item.outcome == Outcome::Copied || item.outcome == Outcome::Restored
                || item.outcome == Outcome::Removed;
    return done;
}

}  // namespace tolva
