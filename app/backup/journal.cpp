#include "backup/journal.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "backup/paths.h"
#include "backup/tempnames.h"

namespace tolva {
namespace {

const std::string kJournalName = kTemporaryPrefix + "journal";

bool writeAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

void appendProblems(std::vector<Problem>& to, const std::vector<Problem>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// Moves an aside copy to "<live>.tolva-kept" (or "-2", "-3", ...), a name
// recovery never touches, and says where it went.
void keepAside(const JournalRecord& record, std::vector<Problem>& problems)
{
    std::string kept = record.live + ".tolva-kept";
    for (int n = 2; exists(kept) && n < 1000; ++n)
        kept = record.live + ".tolva-kept-" + std::to_string(n);
    const int error = exists(kept) ? EEXIST : ::rename(record.oldCopy.c_str(), kept.c_str()) == 0 ? 0 : errno;
    if (error) {
        problems.push_back({record.oldCopy, "an interrupted operation left the earlier version here; it could not be "
                                            "given a name of its own: " + errorText(error)});
        return;
    }
    problems.push_back({record.live, "an interrupted operation left the earlier version; it was kept as " + kept});
}

// 0 or errno.
int readAll(int fd, std::string& data)
{
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        data.append(buffer, static_cast<std::size_t>(n));
    }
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
    : path_(stringByAppendingPathComponent(backupFolder, kJournalName))
{
}

std::vector<JournalRecord> Journal::read(int& error) const
{
    error = 0;
    std::vector<JournalRecord> records;
    UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        if (errno != ENOENT)
            error = errno;
        return records;
    }
    std::string data;
    if ((error = readAll(fd.get(), data)) != 0)
        return records;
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

std::vector<Problem> settleRecord(const JournalRecord& record)
{
    std::vector<Problem> problems;
    // Only our own temporary names are ever acted on, whatever the file says.
    if (!isTemporaryName(lastPathComponent(record.newCopy)) || !isTemporaryName(lastPathComponent(record.oldCopy))
        || record.live.empty() || record.live[0] != '/') {
        problems.push_back({record.live, "journal entry ignored: not one of ours"});
        return problems;
    }
    if (exists(record.oldCopy)) {
        if (!exists(record.live)) {
            // The live item was put aside and the new one never arrived: put it back.
            if (::rename(record.oldCopy.c_str(), record.live.c_str()) != 0)
                problems.push_back({record.oldCopy, "putting back: " + errorText(errno)});
        } else if (exists(record.newCopy)) {
            // Put aside, the new one never moved in, and something has made
            // the live item again since: both are the user's. Keep the
            // earlier one under a name of its own.
            keepAside(record, problems);
        } else {
            appendProblems(problems, removeFileAtPath(record.oldCopy).errors);
        }
    }
    if (exists(record.newCopy))
        appendProblems(problems, removeFileAtPath(record.newCopy).errors);
    return problems;
}

std::vector<Problem> Journal::recover()
{
    std::vector<Problem> problems;
    int error = 0;
    const std::vector<JournalRecord> records = read(error);
    if (error) {
        problems.push_back({path_, errorText(error)});
        return problems;
    }
    for (const JournalRecord& record : records)
        appendProblems(problems, settleRecord(record));
    // Anything that could not be settled stays recorded for the next time.
    // With no journal there is nothing to remove; an unlink would still
    // fail on a read-only folder, and that is no problem of the user's.
    struct stat st {};
    if (problems.empty() && ::lstat(path_.c_str(), &st) == 0 && ::unlink(path_.c_str()) != 0 && errno != ENOENT)
        problems.push_back({path_, errorText(errno)});
    return problems;
}

bool Journal::add(const JournalRecord& record, int& error)
{
    error = 0;
    if (!fd_) {
        fd_.reset(::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd_) {
            error = errno;
            return false;
        }
        // A journal kept from before may end in a torn record: cut it off, or
        // every record appended after it would be read out of step.
        std::string kept;
        error = readAll(fd_.get(), kept);
        const std::size_t whole = wholeRecordsLength(kept);
        if (!error && whole < kept.size() && ::ftruncate(fd_.get(), static_cast<off_t>(whole)) != 0)
            error = errno;
        if (error) {
            fd_.reset();
            return false;
        }
    }
    std::string data;
    data.reserve(record.live.size() + record.newCopy.size() + record.oldCopy.size() + 3);
    for (const std::string* field : {&record.live, &record.newCopy, &record.oldCopy}) {
        data += *field;
        data += '\0';
    }
    if (!writeAll(fd_.get(), data) || ::fdatasync(fd_.get()) != 0) {
        error = errno ? errno : EIO;
        return false;
    }
    return true;
}

std::vector<Problem> Journal::finish()
{
    std::vector<Problem> problems;
    if (!fd_)
        return problems;
    fd_.reset();
    return recover();
}

namespace {
bool moveAsideForced = false;
}  // namespace

void forceMoveAsideSwap(bool force)
{
    moveAsideForced = force;
}

int swapIntoPlace(int dirFd, const std::string& newName, const std::string& liveName,
                  const std::string& oldName, std::string& leftover)
{
    leftover.clear();
    struct stat live {};
    struct stat made {};
    if (::fstatat(dirFd, newName.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (::fstatat(dirFd, liveName.c_str(), &live, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return errno;
        return ::renameat(dirFd, newName.c_str(), dirFd, liveName.c_str()) == 0 ? 0 : errno;
    }
    // A non-folder replaces a non-folder in one atomic step.
    if (!S_ISDIR(live.st_mode) && !S_ISDIR(made.st_mode))
        return ::renameat(dirFd, newName.c_str(), dirFd, liveName.c_str()) == 0 ? 0 : errno;
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    if (!moveAsideForced) {
        if (::renameat2(dirFd, newName.c_str(), dirFd, liveName.c_str(), RENAME_EXCHANGE) == 0) {
            leftover = newName;
            return 0;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;
    }
#elif defined(__APPLE__)
    if (!moveAsideForced) {
        if (::renameatx_np(dirFd, newName.c_str(), dirFd, liveName.c_str(), RENAME_SWAP) == 0) {
            leftover = newName;
            return 0;
        }
        if (errno != ENOTSUP && errno != EINVAL)
            return errno;
    }
#endif
    // No exchange on this file system: move the live item aside (recorded in
    // the journal, so recovery puts it back if we die here), then move in.
    if (::renameat(dirFd, liveName.c_str(), dirFd, oldName.c_str()) != 0)
        return errno;
    if (::renameat(dirFd, newName.c_str(), dirFd, liveName.c_str()) != 0) {
        const int error = errno;
        (void)::renameat(dirFd, oldName.c_str(), dirFd, liveName.c_str());
        return error;
    }
    leftover = oldName;
    return 0;
}

}  // namespace tolva
