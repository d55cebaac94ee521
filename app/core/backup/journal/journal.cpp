#include "core/backup/journal/journal.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "core/backup/copy/copy.h"
#include "core/backup/places/backup_tree.h"
#include "core/backup/places/safety.h"
#include "core/base/paths.h"
#include "core/fs/dirs.h"
#include "core/fs/tempnames.h"
#include "core/platform/platform.h"

namespace tolva {
namespace {

const std::string kJournalName = kTemporaryPrefix + "journal";
// Journals start with this and hold five fields per record; one without it
// was written before records could keep a copy, with three.
const std::string kHeader = std::string("tolva journal 2") + '\0';
constexpr int kFields = 5;
constexpr int kLegacyFields = 3;
// Far more than the records of any operation.
constexpr std::uint64_t kLargestJournal = 64 << 20;
const std::string kNotAFile = "not a regular file: no journal can be kept there until it is moved away";

bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

void appendProblems(std::vector<Problem>& to, const std::vector<Problem>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// "<live><suffix>", or with "-2", "-3", ... when taken: a name recovery
// never touches. Empty when all are taken.
std::string freeNameBeside(const std::string& live, const std::string& suffix)
{
    std::string name = live + suffix;
    for (int n = 2; exists(name); ++n) {
        if (n == 1000)
            return {};
        name = live + suffix + "-" + std::to_string(n);
    }
    return name;
}

// Moves an aside copy to "<live>.tolva-kept", and says where it went.
void keepAside(const JournalRecord& record, std::vector<Problem>& problems)
{
    const std::string kept = freeNameBeside(record.live, ".tolva-kept");
    const int error = kept.empty() ? EEXIST : ::rename(record.oldCopy.c_str(), kept.c_str()) == 0 ? 0 : errno;
    if (error) {
        problems.push_back({record.oldCopy, "an interrupted operation left the earlier version here; it could not be "
                                            "given a name of its own: "
                                                + errorText(error)});
        return;
    }
    problems.push_back({record.live, "an interrupted operation left the earlier version; it was kept as " + kept});
}

std::string encoded(const JournalRecord& record)
{
    std::string data;
    for (const std::string* field :
         {&record.live, &record.newCopy, &record.oldCopy, &record.keepIn, &record.keepIdentity}) {
        data += *field;
        data += '\0';
    }
    return data;
}

bool hasHeader(const std::string& data)
{
    return data.compare(0, kHeader.size(), kHeader) == 0;
}

// Bytes of the header and whole records at the start of a journal: NUL-
// terminated fields, a fixed number per record. What follows is a record torn
// by a kill mid-write.
std::size_t wholeRecordsLength(const std::string& data)
{
    const std::size_t start = hasHeader(data) ? kHeader.size() : 0;
    const int perRecord = start ? kFields : kLegacyFields;
    std::size_t length = start;
    int fields = 0;
    for (std::size_t at = start; (at = data.find('\0', at)) != std::string::npos; ++at) {
        if (++fields % perRecord == 0)
            length = at + 1;
    }
    return length;
}

std::vector<JournalRecord> parseRecords(const std::string& data)
{
    const std::size_t start = hasHeader(data) ? kHeader.size() : 0;
    const std::size_t perRecord = start ? kFields : kLegacyFields;
    std::vector<std::string> fields;
    std::size_t at = start;
    for (std::size_t end; (end = data.find('\0', at)) != std::string::npos; at = end + 1)
        fields.push_back(data.substr(at, end - at));
    std::vector<JournalRecord> records;
    for (std::size_t i = 0; i + perRecord <= fields.size(); i += perRecord) {
        JournalRecord record{fields[i], fields[i + 1], fields[i + 2]};
        if (perRecord == kFields) {
            record.keepIn = fields[i + 3];
            record.keepIdentity = fields[i + 4];
        }
        records.push_back(std::move(record));
    }
    return records;
}

// Only a path inside a history folder, not taken, may receive a kept copy,
// whatever a journal says.
bool mayKeepIn(const std::string& keepIn)
{
    return !keepIn.empty() && keepIn[0] == '/' && keepIn.find("/.tolva-history/") != std::string::npos
           && !hasDotComponent(keepIn) && !exists(keepIn);
}

// path lies inside folder, not folder itself, and has no "." or ".." part.
bool isPlainPathBelow(const std::string& path, const std::string& folder)
{
    if (path.empty() || path[0] != '/' || hasDotComponent(path))
        return false;
    const std::string wanted = normalizedPath(path);
    const std::string base = normalizedPath(folder);
    return wanted != base && isSameOrBelow(wanted, base);
}

// The part of path inside backupFolder that is a link or no folder, down to
// path's own folder.
std::optional<std::string> linkInBackupTree(const std::string& backupFolder, const std::string& path)
{
    if (!isPlainPathBelow(path, backupFolder))
        return std::nullopt;
    const Result<void> real = realFoldersBelow(normalizedPath(backupFolder), parentPath(normalizedPath(path)));
    return real ? std::nullopt : std::optional(real.error().message);
}

// Why recovery must not act on the record, or none: only where the
// operation that wrote it could have acted (see journal.h).
std::optional<std::string> refusalOfRecord(const JournalRecord& record, const std::string& backupFolder,
                                           const ListedItems& listed)
{
    const std::string& live = record.live;
    if (live.empty() || live[0] != '/')
        return std::nullopt;  // not one of ours: settleRecord says so
    const std::string folder = parentPath(normalizedPath(live));
    if (parentPath(normalizedPath(record.newCopy)) != folder || parentPath(normalizedPath(record.oldCopy)) != folder)
        return "its temporary names are not beside " + live;
    if (!isPlainPathBelow(live, backupFolder) && !listed.covers(live))
        return live + " is not a listed item nor inside the backup folder";
    if (const std::optional<std::string> link = linkInBackupTree(backupFolder, live))
        return *link;
    if (!record.keepIn.empty()) {
        const std::string history = joinPath(backupFolder, kHistoryFolderName);
        // <history>/<slot>/<entry>[/...]
        if (!isPlainPathBelow(record.keepIn, history)
            || parentPath(normalizedPath(record.keepIn)) == normalizedPath(history))
            return record.keepIn + " is not inside this backup folder's history";
        if (const std::optional<std::string> link = linkInBackupTree(backupFolder, record.keepIn))
            return *link;
    }
    return std::nullopt;
}

// The previous version of the record's live item, found at copy.
bool isKept(const JournalRecord& record, const std::string& copy)
{
    return !record.keepIdentity.empty() && identityOf(copy) == record.keepIdentity;
}

}  // namespace

Journal::Journal(std::string backupFolder)
    : backupFolder_(std::move(backupFolder)), path_(joinPath(backupFolder_, kJournalName))
{
}

Result<std::vector<JournalRecord>> Journal::read() const
{
    // Not waiting on a pipe put in its place.
    const Result<std::optional<std::string>> read = readFileIfThere(path_, kLargestJournal);
    if (!read && read.error().code == EINVAL)
        return Error{EINVAL, kNotAFile};
    if (!read)
        return read.error();
    // A torn last record is ignored, since its names were not used before
    // the write finished.
    return *read ? parseRecords(**read) : std::vector<JournalRecord>();
}

std::string identityOf(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

std::string keepingName(const std::string& keepIn)
{
    return joinPath(parentPath(keepIn), kTemporaryPrefix + "keep-" + fileNameOf(keepIn));
}

std::vector<Problem> keepCopy(const std::string& copyPath, const std::string& keepIn, const std::string& live)
{
    // What was to be kept is never removed instead: it stays beside the
    // live item under a name of its own.
    const auto notKept = [&](const std::string& why) {
        const std::string kept = freeNameBeside(live, ".tolva-kept");
        if (!kept.empty() && ::rename(copyPath.c_str(), kept.c_str()) == 0)
            return std::vector<Problem>{
                {live, "the previous version could not be kept in the history (" + why + "); it was kept as " + kept}};
        return std::vector<Problem>{{copyPath, "the previous version could not be kept in the history (" + why
                                                   + "), nor given a name of its own; it is here"}};
    };
    if (!mayKeepIn(keepIn))
        return notKept(keepIn + " is not a free place in the history");
    const std::string folder = parentPath(keepIn);
    // Made from the backup folder down without following a link: one planted
    // in the history would lead the copy elsewhere.
    if (const Result<UniqueFd> made = makeRealFolders(backupFolderOfHistoryPath(keepIn), folder); !made)
        return notKept(made.error().message);
    if (::rename(copyPath.c_str(), keepIn.c_str()) != 0) {
        if (errno != EXDEV)
            return notKept(errorText(errno));
        // Another file system: a whole, synced copy first, then the rename.
        if (const Result<void> copied = copyWholeInto(copyPath, keepIn); !copied)
            return notKept(copied.error().message);
        return discardCopy(copyPath, live);
    }
    if (UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folderFd)
        (void)platform::syncFile(folderFd.get());
    return {};
}

Result<void> copyWholeInto(const std::string& source, const std::string& keepIn)
{
    const std::string keeping = keepingName(keepIn);
    const std::string folder = parentPath(keepIn);
    const CopyResult copy = tolva::copyPath(source, keeping);
    UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int error = !copy.ok() ? 0 : !folderFd ? errno : platform::syncFileSystemOf(folderFd.get()) != 0 ? errno : 0;
    if (copy.ok() && !error && ::rename(keeping.c_str(), keepIn.c_str()) != 0)
        error = errno;
    if (!copy.ok() || error) {
        (void)removeTree(keeping);
        if (!copy.ok())
            return Error{EIO, copy.errors.front().path + ": " + copy.errors.front().reason};
        return Error::fromErrno(error, keepIn);
    }
    (void)platform::syncFile(folderFd.get());
    return {};
}

std::vector<Problem> discardCopy(const std::string& copyPath, const std::string& live)
{
    const RemoveResult removal = removeTree(copyPath);
    if (removal.ok())
        return {};
    const Problem first = removal.problems().front();
    const std::string why = first.path + ": " + first.reason;
    const std::string leftover = freeNameBeside(live, ".tolva-leftover");
    if (!leftover.empty() && ::rename(copyPath.c_str(), leftover.c_str()) == 0)
        return {{leftover, "not removed entirely (" + why + "); what is left is kept under this name"}};
    return {{copyPath, "not removed entirely (" + why + ")"}};
}

SettledRecord settleRecord(const JournalRecord& record)
{
    SettledRecord settled;
    std::vector<Problem>& problems = settled.problems;
    // Only our own temporary names are ever acted on, whatever the file says.
    if (!isTemporaryName(fileNameOf(record.newCopy)) || !isTemporaryName(fileNameOf(record.oldCopy))
        || record.live.empty() || record.live[0] != '/') {
        problems.push_back({record.live, "journal entry ignored: not one of ours"});
        return settled;
    }
    // A copy across file systems into the history cut short.
    if (!record.keepIn.empty() && exists(keepingName(record.keepIn)))
        appendProblems(problems, discardCopy(keepingName(record.keepIn), record.live));
    if (exists(record.oldCopy)) {
        if (!exists(record.live)) {
            // The live item was put aside and the new one never arrived: put it back.
            if (::rename(record.oldCopy.c_str(), record.live.c_str()) != 0) {
                problems.push_back({record.oldCopy, "putting back: " + errorText(errno)});
                settled.keep = true;  // the user's item is still aside: try again next time
            }
        } else if (exists(record.newCopy)) {
            // Put aside, the new one never moved in, and something has made
            // the live item again since: both are the user's. Keep the
            // earlier one under a name of its own.
            keepAside(record, problems);
        } else if (isKept(record, record.oldCopy)) {
            appendProblems(problems, keepCopy(record.oldCopy, record.keepIn, record.live));
        } else {
            appendProblems(problems, discardCopy(record.oldCopy, record.live));
        }
    }
    if (exists(record.newCopy)) {
        // After an exchange the new name holds the previous version.
        if (isKept(record, record.newCopy))
            appendProblems(problems, keepCopy(record.newCopy, record.keepIn, record.live));
        else
            appendProblems(problems, discardCopy(record.newCopy, record.live));
    }
    return settled;
}

std::vector<Problem> Journal::recover(const ListedItems& listed)
{
    listed_ = listed;
    return settleFrom(0, true);
}

std::vector<Problem> Journal::settleFrom(std::size_t firstReported, bool recovering)
{
    std::vector<Problem> problems;
    const Result<std::vector<JournalRecord>> read = this->read();
    if (!read) {
        problems.push_back({path_, read.error().code == EINVAL ? read.error().message : errorText(read.error().code)});
        return problems;
    }
    const std::vector<JournalRecord>& records = *read;
    // A record is settled once: what could not be tidied up has been given a
    // name of its own and is reported now, so it never holds up another
    // operation. Only a user's item still put aside stays recorded.
    std::vector<JournalRecord> kept;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // This operation's own records name what it acted on; those found
        // from before may name anything, and are reported whenever refused.
        if (i < firstReported || recovering)
            if (const std::optional<std::string> why = refusalOfRecord(records[i], backupFolder_, listed_)) {
                problems.push_back({records[i].live, "journal record ignored: " + *why});
                continue;
            }
        SettledRecord settled = settleRecord(records[i]);
        if (settled.keep)
            kept.push_back(records[i]);
        if (i >= firstReported)
            appendProblems(problems, settled.problems);
    }
    // With no journal there is nothing to remove; an unlink would still
    // fail on a read-only folder, and that is no problem of the user's.
    if (kept.empty()) {
        if (exists(path_) && ::unlink(path_.c_str()) != 0 && errno != ENOENT)
            problems.push_back({path_, errorText(errno)});
    } else if (kept.size() < records.size()) {
        if (const Result<void> rewritten = rewrite(kept); !rewritten)
            problems.push_back({path_, "keeping what is left to recover: " + errorText(rewritten.error().code)});
    }
    return problems;
}

Result<void> Journal::rewrite(const std::vector<JournalRecord>& records) const
{
    const std::string next = path_ + "-next";
    UniqueFd fd(::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd)
        return Error::fromErrno(errno, "writing " + next);
    if (struct stat st{}; ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Error{EINVAL, next + ": " + kNotAFile};
    std::string data = kHeader;
    for (const JournalRecord& record : records)
        data += encoded(record);
    if (!writeAll(fd.get(), data) || platform::syncFile(fd.get()) != 0 || ::rename(next.c_str(), path_.c_str()) != 0) {
        const Error error = Error::fromErrno(errno, "writing " + next);
        (void)::unlink(next.c_str());
        return error;
    }
    return {};
}

Result<void> Journal::openForAdding()
{
    // Not waiting on a pipe put in its place; made here only when missing, so
    // that a failure can take away what it made.
    constexpr int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    fd_.reset(::open(path_.c_str(), flags | O_CREAT | O_EXCL, 0600));
    createdHere_ = static_cast<bool>(fd_);
    if (!fd_ && errno == EEXIST)
        fd_.reset(::open(path_.c_str(), flags));
    if (!fd_)
        return Error::fromErrno(errno, "opening " + path_);
    if (struct stat st{}; ::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        fd_.reset();
        return Error{EINVAL, path_ + ": " + kNotAFile};
    }
    // A journal kept from before may end in a torn record: cut it off, or
    // every record appended after it would be read out of step.
    const Result<std::string> kept = readAll(fd_.get());
    if (!kept)
        return kept.error();
    const std::size_t whole = wholeRecordsLength(*kept);
    const std::vector<JournalRecord> before = parseRecords(kept->substr(0, whole));
    // Records kept from before are not this operation's to report.
    recordsBefore_ = before.size();
    if (!hasHeader(*kept) && !kept->empty()) {
        // From before records could keep a copy: written anew in today's form.
        fd_.reset();
        if (const Result<void> rewritten = rewrite(before); !rewritten)
            return rewritten;
        fd_.reset(::open(path_.c_str(), flags));
        if (!fd_)
            return Error::fromErrno(errno, "opening " + path_);
    } else if (kept->empty()) {
        if (!writeAll(fd_.get(), kHeader))
            return Error::fromErrno(errno ? errno : EIO, "writing " + path_);
    } else if (whole < kept->size() && ::ftruncate(fd_.get(), static_cast<off_t>(whole)) != 0) {
        return Error::fromErrno(errno, "cutting off a torn record of " + path_);
    }
    return {};
}

Result<void> Journal::add(const JournalRecord& record)
{
    // Nothing of ours is written through a link in the backup tree.
    for (const std::string* path : {&record.live, &record.keepIn})
        if (const std::optional<std::string> link = linkInBackupTree(backupFolder_, *path))
            return Error{ELOOP, "not recorded: " + *link};
    // What a failure leaves is taken away: an empty journal made here, or the
    // part of a record written, so that records appended later stay in step.
    const auto undoAttempt = [this](off_t size) {
        if (createdHere_ && size <= static_cast<off_t>(kHeader.size())) {
            fd_.reset();
            (void)::unlink(path_.c_str());
            createdHere_ = false;
        } else if (fd_ && size >= 0) {
            (void)::ftruncate(fd_.get(), size);
        }
    };
    if (!fd_) {
        if (const Result<void> opened = openForAdding(); !opened) {
            if (createdHere_)
                undoAttempt(0);
            fd_.reset();
            return opened;
        }
    }
    const off_t size = ::lseek(fd_.get(), 0, SEEK_END);
    if (!writeAll(fd_.get(), encoded(record)) || platform::syncFileData(fd_.get()) != 0) {
        const Error error = Error::fromErrno(errno ? errno : EIO, "writing " + path_);
        undoAttempt(size);
        return error;
    }
    return {};
}

std::vector<Problem> Journal::finish()
{
    std::vector<Problem> problems;
    if (!fd_)
        return problems;
    fd_.reset();
    return settleFrom(recordsBefore_, false);
}

Result<std::string> swapIntoPlace(int dirFd, const std::string& newName, const std::string& liveName,
                                  const std::string& oldName, const SwapOptions& options)
{
    auto failure = [&liveName](int error) { return Error::fromErrno(error, "replacing " + liveName); };
    auto renamed = [&](const std::string& from, const std::string& to) {
        return ::renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0;
    };
    struct stat live {};
    struct stat made {};
    if (::fstatat(dirFd, newName.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0)
        return failure(errno);
    if (::fstatat(dirFd, liveName.c_str(), &live, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || !renamed(newName, liveName))
            return failure(errno);
        return std::string();
    }
    // A non-folder replaces a non-folder in one atomic step.
    if (!options.keepPrevious && !S_ISDIR(live.st_mode) && !S_ISDIR(made.st_mode)) {
        if (!renamed(newName, liveName))
            return failure(errno);
        return std::string();
    }
    if (!options.moveAside) {
        if (platform::exchangeNames(dirFd, newName.c_str(), liveName.c_str()) == 0)
            return newName;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ENOTSUP)
            return failure(errno);
    }
    // No exchange on this file system: move the live item aside (recorded in
    // the journal, so recovery puts it back if we die here), then move in.
    if (!renamed(liveName, oldName))
        return failure(errno);
    if (!renamed(newName, liveName)) {
        const Error error = failure(errno);
        (void)renamed(oldName, liveName);
        return error;
    }
    return oldName;
}

}  // namespace tolva
