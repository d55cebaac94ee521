// Why an item did not go through, or a note on how it did: a code with its
// arguments, so that the words are made in one place (app/reason_text.h),
// in the user's language, and --json can give a stable code. A reason may
// be made of parts, each with a code of its own: "holds the backup folder;
// left as it is".
#pragma once

#include <string>
#include <vector>

namespace tolva {

enum class ReasonCode {
    Text,  // words made elsewhere, kept as they are: the system's, a path with them
    // What became of the item
    LeftAsItIs,
    LiveItemLeftAsItWas,
    PresentVersionNotKept,
    // An item the engine refuses to act on
    NotAbsolute,
    HoldsNul,
    HoldsDotComponent,
    IsRoot,
    HasRecordName,
    HoldsHome,
    InsideBackupFolder,
    HoldsBackupFolder,
    NotListed,
    NotListedNow,
    BeyondNonFolder,
    BeyondLink,
    // A slot whose backup folder cannot be named
    SlotKeyTooShort,
    FolderNameNoFolder,
    FolderNameHoldsSlash,
    FolderNameTemporary,
    FolderNameHistory,
    // What stands in a restore's way
    MountedInside,
    Immutable,
    AppendOnly,
    // Nothing to act on
    NoBackupCopySaved,
    OnlyInsideSaved,
    LeftOut,
    NothingToRemove,
    EarlierVersionNotKept,
    LinkHeld,
    NotThereBeforeNorNow,
    // Undo entries
    NotUndoEntryOfFolder,
    NoSlotForEntry,
    UndoGivenUp,
    RollingBackUndo,
    // Failures with the system's words
    RecordUnreadable,
    BackupFolderUnwritable,
    RemovedButNot,
    Damaged,
    ReplacingFailed,
    NotFileFolderOrLink,
    // A save that kept the earlier backup
    EarlierKeptItemFailed,
    EarlierKeptRecordUnwritable,
    EarlierNotReplaced,
};
inline constexpr ReasonCode kLastReasonCode = ReasonCode::EarlierNotReplaced;

// The stable English code --json gives: "insideBackupFolder".
const char* reasonCodeName(ReasonCode code);
// The English words of a code, with %1, %2 for its arguments, marked for
// translation in the context "tolva::Reason".
const char* reasonTemplate(ReasonCode code);

struct ReasonPart {
    ReasonCode code = ReasonCode::Text;
    std::vector<std::string> args = {};
    bool operator==(const ReasonPart&) const = default;
};

class Reason {
public:
    Reason() = default;
    // Words made elsewhere (the system's), kept as they are.
    Reason(std::string text);  // NOLINT(google-explicit-constructor): most reasons are the system's words
    Reason(const char* text) : Reason(std::string(text)) {}  // NOLINT(google-explicit-constructor)
    Reason(ReasonCode code, std::vector<std::string> args = {});

    // This reason followed by another part: "...; left as it is".
    Reason then(ReasonCode code, std::vector<std::string> args = {}) const;
    Reason then(const Reason& more) const;

    const std::vector<ReasonPart>& parts() const { return parts_; }
    bool empty() const { return parts_.empty(); }
    // In English, the parts joined by "; ", as the log keeps them.
    std::string english() const;

    bool operator==(const Reason&) const = default;

private:
    std::vector<ReasonPart> parts_;
};

// The template with its arguments put in: "%1 is marked immutable" and
// {"/a"} give "/a is marked immutable".
std::string fillTemplate(const std::string& words, const std::vector<std::string>& args);

}  // namespace tolva
