#include "core/backup/journal.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/backup/paths.h"
#include "core/backup/tempnames.h"
#include "core/platform/platform.h"

namespace tolva {
namespace {

const std::string kJournalName = kTemporaryPrefix + "journal";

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
                                            "given a name of its own: " + errorText(error)});
        return;
    }
    problems.push_back({record.live, "an interrupted operation left the earlier version; it was kept as " + kept});
}

std::string encoded(const JournalRecord& record)
{
    std::string data;
    data.reserve(record.live.size() + record.newCopy.size() + record.oldCopy.size() + 3);
    for (const std::string* field : {&record.live, &record.newCopy, &record.oldCopy}) {
        data += *field;
        data += '\0';
    }
    return data;
}

// Bytes of whole records at the start of a journal: three NUL-terminated
// paths each. What follows is a record torn by a kill mid-write.
std::size_t wholeRecordsLength(const std::string& data)
{
    std::size_t length = 0;
    int fields = 0;
    for (std::size_t at = 0; (at = data.find('\0', at)) != std::string::npos; ++at) {
        if (++fields % 3 == 0)
            length = at + 1;
    }
    return length;
}

}  // namespace

Journal::Journal(std::string backupFolder)
    : path_(joinPath(backupFolder, kJournalName))
{
}

Result<std::vector<JournalRecord>> Journal::read() const
{
    std::vector<JournalRecord> records;
    UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        if (errno != ENOENT)
            return Error::fromErrno(errno, "reading " + path_);
        return records;
    }
    const Result<std::string> read = readAll(fd.get());
    if (!read)
        return read.error();
    const std::string& data = *read;
    // Three NUL-terminated paths per record; a torn last record is ignored,
    // since its names were not used before the write finished.
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t end; (end = data.find('\0', at)) != std::string::npos; at = end + 1)
        fields.push_back(data.substr(at, end - at));
    for (std::size_t i = 0; i + 2 < fields.size(); i += 3)
        records.push_back({fields[i], fields[i + 1], fields[i + 2]});
    return records;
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
        } else {
            appendProblems(problems, discardCopy(record.oldCopy, record.live));
        }
    }
    if (exists(record.newCopy))
        appendProblems(problems, discardCopy(record.newCopy, record.live));
    return settled;
}

std::vector<Problem> Journal::recover()
{
    return settleFrom(0);
}

std::vector<Problem> Journal::settleFrom(std::size_t firstReported)
{
    std::vector<Problem> problems;
    const Result<std::vector<JournalRecord>> read = this->read();
    if (!read) {
        problems.push_back({path_, errorText(read.error().code)});
        return problems;
    }
    const std::vector<JournalRecord>& records = *read;
    // A record is settled once: what could not be tidied up has been given a
    // name of its own and is reported now, so it never holds up another
    // operation. Only a user's item still put aside stays recorded.
    std::vector<JournalRecord> kept;
    for (std::size_t i = 0; i < records.size(); ++i) {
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
    UniqueFd fd(::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        return Error::fromErrno(errno, "writing " + next);
    std::string data;
    for (const JournalRecord& record : records)
        data += encoded(record);
    if (!writeAll(fd.get(), data) || platform::syncFile(fd.get()) != 0 || ::rename(next.c_str(), path_.c_str()) != 0) {
        const Error error = Error::fromErrno(errno, "writing " + next);
        (void)::unlink(next.c_str());
        return error;
    }
    return {};
}

Result<void> Journal::add(const JournalRecord& record)
{
    if (!fd_) {
        fd_.reset(::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd_)
            return Error::fromErrno(errno, "opening " + path_);
        // A journal kept from before may end in a torn record: cut it off, or
        // every record appended after it would be read out of step.
        const Result<std::string> kept = readAll(fd_.get());
        if (!kept) {
            fd_.reset();
            return kept.error();
        }
        const std::size_t whole = wholeRecordsLength(*kept);
        // Records kept from before are not this operation's to report.
        recordsBefore_ = static_cast<std::size_t>(std::count(kept->begin(), kept->begin() + static_cast<std::ptrdiff_t>(whole), '\0')) / 3;
        if (whole < kept->size() && ::ftruncate(fd_.get(), static_cast<off_t>(whole)) != 0) {
            const Error error = Error::fromErrno(errno, "cutting off a torn record of " + path_);
            fd_.reset();
            return error;
        }
    }
    if (!writeAll(fd_.get(), encoded(record)) || platform::syncFileData(fd_.get()) != 0)
        return Error::fromErrno(errno ? errno : EIO, "writing " + path_);
    return {};
}

std::vector<Problem> Journal::finish()
{
    std::vector<Problem> problems;
    if (!fd_)
        return problems;
    fd_.reset();
    return settleFrom(recordsBefore_);
}

namespace {
bool moveAsideForced = false;
}  // namespace

void forceMoveAsideSwap(bool force)
{
    moveAsideForced = force;
}

Result<std::string> swapIntoPlace(int dirFd, const std::string& newName, const std::string& liveName,
                                  const std::string& oldName)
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
    if (!S_ISDIR(live.st_mode) && !S_ISDIR(made.st_mode)) {
        if (!renamed(newName, liveName))
            return failure(errno);
        return std::string();
    }
    if (!moveAsideForced) {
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
