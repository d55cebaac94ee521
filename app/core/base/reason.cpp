/*
 * Maps each ReasonCode to a stable name and to English words marked for translation, and builds
 * Reason values as lists of parts. The kReasons table is the one source for both lookups; wordsOf
 * finds a code's row by scanning it. A Reason keeps its parts in the order they were joined with
 * then, and english fills each part's template through fillTemplate and joins the results with ";
 * ".
 */
#include "core/base/reason.h"

#include <QtGlobal>

#include <iterator>

namespace tolva {
namespace {

// One row of kReasons: a code, its name for --json, and its template, whose %1 and %2 take the
// part's arguments.
struct ReasonWords {
    ReasonCode code;
    const char* name;
    const char* words;
};

// One row a code: its stable name for --json and its English words.
constexpr ReasonWords kReasons[] = {
    {ReasonCode::Text, "text", "%1"},
    {ReasonCode::LeftAsItIs, "leftAsItIs", QT_TRANSLATE_NOOP("tolva::Reason", "left as it is")},
    {ReasonCode::LiveItemLeftAsItWas, "liveItemLeftAsItWas",
     QT_TRANSLATE_NOOP("tolva::Reason", "the live item was left as it was")},
    {ReasonCode::PresentVersionNotKept, "presentVersionNotKept",
     QT_TRANSLATE_NOOP("tolva::Reason", "its present version could not be kept for undo")},
    {ReasonCode::NotAbsolute, "notAbsolute", QT_TRANSLATE_NOOP("tolva::Reason", "not an absolute path")},
    {ReasonCode::HoldsNul, "holdsNul", QT_TRANSLATE_NOOP("tolva::Reason", "holds a NUL character")},
    {ReasonCode::HoldsDotComponent, "holdsDotComponent",
     QT_TRANSLATE_NOOP("tolva::Reason", "holds a \".\" or \"..\" component")},
    {ReasonCode::IsRoot, "isRoot", QT_TRANSLATE_NOOP("tolva::Reason", "is the root folder")},
    {ReasonCode::HasRecordName, "hasRecordName",
     QT_TRANSLATE_NOOP("tolva::Reason", "has the name a backup keeps its record of saved items under")},
    {ReasonCode::HoldsHome, "holdsHome", QT_TRANSLATE_NOOP("tolva::Reason", "is the home folder or holds it")},
    {ReasonCode::InsideBackupFolder, "insideBackupFolder",
     QT_TRANSLATE_NOOP("tolva::Reason", "lies inside the backup folder")},
    {ReasonCode::HoldsBackupFolder, "holdsBackupFolder", QT_TRANSLATE_NOOP("tolva::Reason", "holds the backup folder")},
    {ReasonCode::NotListed, "notListed",
     QT_TRANSLATE_NOOP("tolva::Reason", "it is not one of the slot's listed items, nor inside one")},
    {ReasonCode::NotListedNow, "notListedNow",
     QT_TRANSLATE_NOOP("tolva::Reason", "it is not one of the slot's listed items now, nor inside one")},
    {ReasonCode::BeyondNonFolder, "beyondNonFolder",
     QT_TRANSLATE_NOOP("tolva::Reason", "it lies beyond %1, which is not a folder now")},
    {ReasonCode::BeyondLink, "beyondLink",
     QT_TRANSLATE_NOOP("tolva::Reason", "it lies beyond %1, which the backup holds as a link")},
    {ReasonCode::SlotKeyTooShort, "slotKeyTooShort",
     QT_TRANSLATE_NOOP("tolva::Reason", "the slot key \"%1\" is too short to name a backup folder")},
    {ReasonCode::FolderNameNoFolder, "folderNameNoFolder",
     QT_TRANSLATE_NOOP("tolva::Reason", "the backup folder name \"%1\" would not name a folder of its own")},
    {ReasonCode::FolderNameHoldsSlash, "folderNameHoldsSlash",
     QT_TRANSLATE_NOOP("tolva::Reason", "the backup folder name \"%1\" holds a \"/\"")},
    {ReasonCode::FolderNameTemporary, "folderNameTemporary",
     QT_TRANSLATE_NOOP("tolva::Reason", "the backup folder name \"%1\" is reserved for temporary copies")},
    {ReasonCode::FolderNameHistory, "folderNameHistory",
     QT_TRANSLATE_NOOP("tolva::Reason", "the backup folder name \"%1\" is reserved for earlier saves")},
    {ReasonCode::MountedInside, "mountedInside",
     QT_TRANSLATE_NOOP("tolva::Reason",
                       "another file system is mounted at %1; a restore would take it away with the folder")},
    {ReasonCode::Immutable, "immutable",
     QT_TRANSLATE_NOOP("tolva::Reason",
                       "%1 is marked immutable (chattr +i), so the version it belongs to could never be removed")},
    {ReasonCode::AppendOnly, "appendOnly",
     QT_TRANSLATE_NOOP("tolva::Reason",
                       "%1 is marked append-only (chattr +a), so the version it belongs to could never be removed")},
    {ReasonCode::NoBackupCopySaved, "noBackupCopySaved",
     QT_TRANSLATE_NOOP("tolva::Reason", "no backup copy was saved")},
    {ReasonCode::OnlyInsideSaved, "onlyInsideSaved",
     QT_TRANSLATE_NOOP("tolva::Reason", "the last save did not hold it, only items inside it")},
    {ReasonCode::LeftOut, "leftOut", QT_TRANSLATE_NOOP("tolva::Reason", "left out of the backup")},
    {ReasonCode::NothingToRemove, "nothingToRemove", QT_TRANSLATE_NOOP("tolva::Reason", "nothing to remove")},
    {ReasonCode::EarlierVersionNotKept, "earlierVersionNotKept",
     QT_TRANSLATE_NOOP("tolva::Reason", "its earlier version was not kept")},
    {ReasonCode::LinkHeld, "linkHeld",
     QT_TRANSLATE_NOOP("tolva::Reason", "the backup holds a link to %1, not %1's content")},
    {ReasonCode::NotThereBeforeNorNow, "notThereBeforeNorNow",
     QT_TRANSLATE_NOOP("tolva::Reason", "it was not there before, and is not there now")},
    {ReasonCode::NotUndoEntryOfFolder, "notUndoEntryOfFolder",
     QT_TRANSLATE_NOOP("tolva::Reason", "not an undo entry of this install folder")},
    {ReasonCode::NoSlotForEntry, "noSlotForEntry",
     QT_TRANSLATE_NOOP("tolva::Reason", "no slot has this entry's backup folder now")},
    {ReasonCode::UndoGivenUp, "undoGivenUp", QT_TRANSLATE_NOOP("tolva::Reason", "undo was given up")},
    {ReasonCode::RollingBackUndo, "rollingBackUndo",
     QT_TRANSLATE_NOOP("tolva::Reason", "rolling back an interrupted undo")},
    {ReasonCode::RecordUnreadable, "recordUnreadable",
     QT_TRANSLATE_NOOP("tolva::Reason", "the backup's record of saved items cannot be read: %1")},
    {ReasonCode::BackupFolderUnwritable, "backupFolderUnwritable",
     QT_TRANSLATE_NOOP("tolva::Reason", "the backup folder %1 cannot be written: %2")},
    {ReasonCode::RemovedButNot, "removedButNot",
     QT_TRANSLATE_NOOP("tolva::Reason", "everything on its own file system was removed, but not %1")},
    {ReasonCode::Damaged, "damaged", QT_TRANSLATE_NOOP("tolva::Reason", "its backup copy is damaged (%1)")},
    {ReasonCode::ReplacingFailed, "replacingFailed", QT_TRANSLATE_NOOP("tolva::Reason", "replacing the live item: %1")},
    {ReasonCode::NotFileFolderOrLink, "notFileFolderOrLink",
     QT_TRANSLATE_NOOP("tolva::Reason", "the backup copy is not a file, folder or link")},
    {ReasonCode::EarlierKeptItemFailed, "earlierKeptItemFailed",
     QT_TRANSLATE_NOOP("tolva::Reason", "the earlier backup was kept because another item could not be copied")},
    {ReasonCode::EarlierKeptRecordUnwritable, "earlierKeptRecordUnwritable",
     QT_TRANSLATE_NOOP("tolva::Reason",
                       "the earlier backup was kept because the record of what this backup holds could not be "
                       "written: %1")},
    {ReasonCode::EarlierNotReplaced, "earlierNotReplaced",
     QT_TRANSLATE_NOOP("tolva::Reason", "the new backup could not replace the earlier one: %1")},
};

// Compares the row count with the codes, which number from 0 up to kLastReasonCode; a new code
// needs a row here, and kLastReasonCode must move to it when it is added last.
static_assert(std::size(kReasons) == static_cast<std::size_t>(kLastReasonCode) + 1, "a row for every code");

const ReasonWords& wordsOf(ReasonCode code)
{
    // A linear scan, so the rows need not follow the enum's order.
    for (const ReasonWords& row : kReasons)
        if (row.code == code)
            return row;
    // A code with no row falls back to the Text row, whose "%1" shows the first argument as it
    // stands.
    return kReasons[0];
}

}  // namespace

const char* reasonCodeName(ReasonCode code)
{
    return wordsOf(code).name;
}

// QT_TRANSLATE_NOOP only marks its literal for the translation tools and yields it unchanged, so
// this returns the English words.
const char* reasonTemplate(ReasonCode code)
{
    return wordsOf(code).words;
}

Reason::Reason(std::string text)
{
    // Empty text makes no part, so Reason("") is empty() and adds nothing when joined with then.
    if (!text.empty())
        parts_.push_back({ReasonCode::Text, {std::move(text)}});
}

Reason::Reason(ReasonCode code, std::vector<std::string> args)
{
    // Always exactly one part, even with no arguments; a placeholder with no argument then fills
    // as nothing.
    parts_.push_back({code, std::move(args)});
}

Reason Reason::then(ReasonCode code, std::vector<std::string> args) const
{
    // Wraps code and args in a one-part Reason and appends it like any other.
    return then(Reason(code, std::move(args)));
}

Reason Reason::then(const Reason& more) const
{
    // Works on a copy, so this reason stays as it was and one base can be continued in several
    // ways.
    Reason joined = *this;
    joined.parts_.insert(joined.parts_.end(), more.parts_.begin(), more.parts_.end());
    return joined;
}

std::string Reason::english() const
{
    std::string text;
    for (const ReasonPart& part : parts_) {
        // The separator depends on the text built so far, so a leading part that fills to nothing
        // adds no "; ".
        if (!text.empty())
            text += "; ";
        // For example, parts HoldsBackupFolder then LeftAsItIs give "holds the backup folder; left
        // as it is".
        text += fillTemplate(reasonTemplate(part.code), part.args);
    }
    return text;
}

// For example, "the backup folder %1 cannot be written: %2" with {"/b", "No space left on device"}
// gives "the backup folder /b cannot be written: No space left on device".
std::string fillTemplate(const std::string& words, const std::vector<std::string>& args)
{
    // One pass, so that an argument holding "%2" is never filled in again.
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const char next = i + 1 < words.size() ? words[i + 1] : '\0';
        // Only a % followed by a digit from 1 to 9 is a placeholder; "%0", "%%" and a % at the
        // very end are copied as they stand.
        if (words[i] == '%' && next >= '1' && next <= '9') {
            // A placeholder is one digit long: "%10" is the first argument followed by "0".
            const std::size_t index = static_cast<std::size_t>(next - '1');
            // A placeholder with no argument for it is dropped: "%2" with a single argument leaves
            // nothing in its place.
            if (index < args.size())
                text += args[index];
            // Skips the digit that was just used.
            ++i;
        } else {
            text += words[i];
        }
    }
    return text;
}

}  // namespace tolva
