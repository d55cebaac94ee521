/*
 * Fills one undo entry of the history while a restore, delete or undo runs. prepare() notes each
 * item in the entry's record, which is rewritten whole through the journal before the item is
 * touched, and answers where the item's previous version goes inside the entry. done() marks an
 * item whose operation went through. finish() trims the record to the done items, or removes the
 * entry when none went through. An item that holds one already done closes the current entry and
 * starts another, and once disabled the keeper keeps nothing more.
 */
#include "core/backup/history/undo_keeper.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/backup/journal/journal.h"
#include "core/backup/places/safety.h"
#include "core/base/paths.h"
#include "core/fs/dirs.h"
#include "core/fs/fd.h"
#include "core/fs/tempnames.h"
#include "core/platform/platform.h"

namespace tolva {

std::string encodeUndoRecord(const std::string& description, const std::vector<UndoItem>& items,
                             const std::string& undoing)
{
    // NUL-terminated fields: a header, the description, (in the second form)
    // the entry being undone, the count, one field per item (its flag then
    // its path) and an end mark, so that a record cut short anywhere is told
    // from a whole one.
    std::string data = undoing.empty() ? std::string("tolva undo 1") + '\0' + description + '\0'
                                       : std::string("tolva undo 2") + '\0' + description + '\0' + undoing + '\0';
    // For one item /Apps that was there and no undoing, the bytes are the header, the description,
    // "1", "+/Apps" and "end", each followed by a NUL.
    data += std::to_string(items.size()) + '\0';
    for (const UndoItem& item : items)
        data += (item.wasThere ? "+" : "-") + item.path + '\0';
    return data + "end" + '\0';
}

Result<void> writeUndoRecord(const std::string& entryPath, const std::string& description,
                             const std::vector<UndoItem>& items, Journal& journal, const std::string& undoing)
{
    // The final, temporary and aside names are journaled before any byte is written, so that
    // recovery after a kill can tidy up a half-written temporary record.
    const std::string record = joinPath(entryPath, kUndoRecordName);
    const std::string temporary = temporaryName("new", kUndoRecordName);
    if (const Result<void> added = journal.add(
            {record, joinPath(entryPath, temporary), joinPath(entryPath, temporaryName("old", kUndoRecordName))});
        !added)
        return added.error();
    UniqueFd folder(::open(entryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return Error::fromErrno(errno, "opening " + entryPath);
    // O_EXCL fails on a name that already exists instead of writing into it, and O_NOFOLLOW
    // refuses a link at that name.
    UniqueFd fd(::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    int error = fd ? 0 : errno;
    if (!error
        && (!writeAll(fd.get(), encodeUndoRecord(description, items, undoing)) || platform::syncFile(fd.get()) != 0))
        error = errno ? errno : EIO;
    // Closed before the rename and on every failure path.
    fd.reset();
    // The rename replaces the previous record in one step, so a reader finds either the old record
    // or the new one, whole.
    if (!error && ::renameat(folder.get(), temporary.c_str(), folder.get(), kUndoRecordName.c_str()) != 0)
        error = errno;
    if (error) {
        (void)::unlinkat(folder.get(), temporary.c_str(), 0);
        return Error::fromErrno(error, "writing " + record);
    }
    (void)platform::syncFile(folder.get());
    return {};
}

std::vector<Problem> removeUndoEntry(const std::string& entryPath, Journal& journal,
                                     std::vector<CopyToDiscard>* removeLater)
{
    std::string parent;
    std::string name;
    splitParent(entryPath, parent, name);
    // The temporary name sits in the same parent folder, so the rename stays within one file
    // system.
    const std::string temporary = joinPath(parent, temporaryName("new", name));
    if (const Result<void> added = journal.add({entryPath, temporary, joinPath(parent, temporaryName("old", name))});
        !added)
        return {{entryPath, "not removed: " + added.error().message}};
    if (::rename(entryPath.c_str(), temporary.c_str()) != 0)
        return {{entryPath, "not removed: " + errorText(errno)}};
    // The caller discards the renamed entry later.
    if (removeLater) {
        removeLater->push_back({temporary, entryPath});
        return {};
    }
    return discardCopy(temporary, entryPath);
}

UndoKeeper::UndoKeeper(std::string installFolder, std::string slotFolderName, EntryKind kind, std::string description,
                       Journal& journal)
    : installFolder_(std::move(installFolder)),
      slotFolderName_(std::move(slotFolderName)),
      kind_(kind),
      description_(std::move(description)),
      journal_(journal)
{
}

void UndoKeeper::disable(const Reason& why)
{
    if (why_.empty())
        why_ = why;
}

std::string UndoKeeper::prepare(const std::string& givenItem, bool wasThere)
{
    if (!why_.empty())
        return {};
    const std::string item = normalizedPath(givenItem);
    // It lies inside an item already done, whose kept copy holds it.
    for (const UndoItem& done : done_)
        if (isSameOrBelow(item, done.path))
            return {};
    // Its copy would have to hold one kept already, at the same place: it
    // goes to an entry of its own, a later one, undone first.
    if (std::any_of(done_.begin(), done_.end(), [&](const UndoItem& done) { return isSameOrBelow(done.path, item); })) {
        std::vector<Problem> problems = finish();
        problems_.insert(problems_.end(), problems.begin(), problems.end());
    }
    // The entry folder is made only when the first item needs keeping.
    if (path_.empty()) {
        const std::string path = newEntryPath(installFolder_, slotFolderName_, kind_);
        // Made without following a link planted in the history.
        if (const Result<UniqueFd> made = makeRealFolders(parentPath(historyFolderPath(installFolder_)), path); !made) {
            why_ = made.error().message;
            return {};
        }
        path_ = path;
    }
    noted_.push_back({item, wasThere});
    // Every noted item is written each time, so the record always lists all items touched so far.
    if (const Result<void> written = writeUndoRecord(path_, description_, noted_, journal_, undoing_); !written) {
        // A failed write leaves the item unnoted and disables the keeper, so every later prepare()
        // answers empty.
        noted_.pop_back();
        why_ = written.error().message;
        // An entry that never had a record holds nothing: it goes at once,
        // without the journal, which may be what could not be written.
        if (noted_.empty() && ::rmdir(path_.c_str()) == 0)
            path_.clear();
        return {};
    }
    // The copy is nested under the entry folder by the item's absolute path.
    return joinPath(path_, item);
}

void UndoKeeper::done(const std::string& givenItem)
{
    const std::string item = normalizedPath(givenItem);
    // Searched from the newest note; an item never noted is ignored.
    const auto noted =
        std::find_if(noted_.rbegin(), noted_.rend(), [&](const UndoItem& each) { return each.path == item; });
    if (noted != noted_.rend())
        done_.push_back(*noted);
}

std::vector<Problem> UndoKeeper::finish()
{
    // Problems from entries closed early by prepare() come first.
    std::vector<Problem> problems = std::move(problems_);
    problems_.clear();
    if (path_.empty())
        return problems;
    if (done_.empty()) {
        const std::vector<Problem> removal = removeUndoEntry(path_, journal_);
        problems.insert(problems.end(), removal.begin(), removal.end());
    } else if (done_.size() < noted_.size() || !undoing_.empty()) {
        if (const Result<void> written = writeUndoRecord(path_, description_, done_, journal_); !written)
            problems.push_back({path_, "listing only what went through: " + written.error().message});
    }
    // Cleared so that the next prepare() starts a new entry.
    path_.clear();
    noted_.clear();
    done_.clear();
    return problems;
}

}  // namespace tolva
