#include "core/backup/history/history.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QSettings>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "core/backup/journal/journal.h"
#include "core/backup/places/backup_tree.h"
#include "core/backup/record/manifest.h"
#include "core/base/paths.h"
#include "core/fs/dirs.h"
#include "core/fs/fd.h"
#include "core/fs/fileops.h"
#include "core/fs/tempnames.h"
#include "core/platform/platform.h"

namespace tolva {
namespace {

const QString kSettingsFileName = QStringLiteral("TolvaSettings.ini");
const QString kHistoryLengthKey = QStringLiteral("history/length");

// The entries in one slot's history folder, of the kinds wanted. A history
// or slot history folder that is a link lists nothing: it leads elsewhere.
void collect(const std::string& installFolder, const std::string& slotFolderName, bool saves,
             std::vector<HistoryEntry>& into)
{
    const std::string folder = slotHistoryPath(installFolder, slotFolderName);
    Result<UniqueFd> real = openRealFolders(backupFolderPath(installFolder), folder);
    if (!real)
        return;
    DIR* dir = ::fdopendir(real->release());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        std::optional<HistoryEntry> parsed = parseEntryName(entry->d_name);
        if (!parsed || (parsed->kind == EntryKind::Save) != saves)
            continue;
        parsed->path = joinPath(folder, entry->d_name);
        parsed->slotFolderName = slotFolderName;
        into.push_back(std::move(*parsed));
    }
    ::closedir(dir);
}

void newestFirst(std::vector<HistoryEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const HistoryEntry& a, const HistoryEntry& b) {
        return a.time != b.time ? a.time > b.time : fileNameOf(a.path) > fileNameOf(b.path);
    });
}

bool isRealFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes an entry: renamed to a temporary name first, recorded so that a
// kill midway leaves no half entry under the entry's name.
void removeEntry(const std::string& entry, Journal& journal, std::vector<Problem>& problems,
                 std::vector<CopyToDiscard>* removeLater)
{
    std::string folder;
    std::string name;
    splitParent(entry, folder, name);
    const std::string doomed = joinPath(folder, temporaryName("new", name));
    if (const Result<void> added = journal.add({entry, doomed, joinPath(folder, temporaryName("old", name))}); !added) {
        problems.push_back({entry, "not removed from the history: " + errorText(added.error().code)});
        return;
    }
    if (::rename(entry.c_str(), doomed.c_str()) != 0) {
        problems.push_back({entry, "not removed from the history: " + errorText(errno)});
        return;
    }
    if (removeLater) {
        removeLater->push_back({doomed, entry});
        return;
    }
    const std::vector<Problem> discarded = discardCopy(doomed, entry);
    problems.insert(problems.end(), discarded.begin(), discarded.end());
}

QString settingsPath(const std::string& installFolder)
{
    return QString::fromStdString(installFolder) + QLatin1Char('/') + kSettingsFileName;
}

// QSettings opens the file as it finds it and would wait forever on a pipe
// put in its place: only a regular file, or none yet, is handed to it.
bool settingsFileUsable(const QString& path)
{
    UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd)
        return true;  // missing, or refused: QSettings says which
    return ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string newEntryPath(const std::string& installFolder, const std::string& slotFolderName, EntryKind kind,
                         std::int64_t time)
{
    const std::string folder = slotHistoryPath(installFolder, slotFolderName);
    if (time <= 0)
        time = nowInMilliseconds();
    // Never older than an entry already there, so that names keep their order
    // even when the clock steps back.
    std::vector<HistoryEntry> all;
    collect(installFolder, slotFolderName, true, all);
    collect(installFolder, slotFolderName, false, all);
    for (const HistoryEntry& entry : all)
        time = std::max(time, entry.time + 1);
    return joinPath(folder, entryName(kind, time));
}

std::vector<HistoryEntry> listSaves(const std::string& installFolder, const std::string& slotFolderName)
{
    std::vector<HistoryEntry> saves;
    collect(installFolder, slotFolderName, true, saves);
    newestFirst(saves);
    const std::string latest = joinPath(backupFolderPath(installFolder), slotFolderName);
    if (const std::int64_t time = saveTimeOf(latest)) {
        HistoryEntry entry;
        entry.path = latest;
        entry.slotFolderName = slotFolderName;
        entry.latest = true;
        entry.time = time;
        saves.insert(saves.begin(), entry);
    }
    // From the newest down, each save's files: its own, or the next one's.
    std::vector<HistoryEntry> listed;
    for (HistoryEntry& save : saves) {
        struct stat marker {};
        const bool sameAsNext = !save.latest && ::lstat(joinPath(save.path, kSameAsNextName).c_str(), &marker) == 0;
        if (sameAsNext && !listed.empty() && listed.back().time == save.time)
            continue;
        save.files = sameAsNext && !listed.empty() ? listed.back().files : save.path;
        listed.push_back(std::move(save));
    }
    return listed;
}

std::string filesOfSave(const std::string& installFolder, const std::string& slotFolderName, const std::string& path)
{
    for (const HistoryEntry& save : listSaves(installFolder, slotFolderName))
        if (save.path == path)
            return save.files;
    return path;
}

std::int64_t saveTimeOf(const std::string& slotFolder)
{
    // A backup made before the record existed has only its folder's time.
    struct stat st {};
    if (::lstat(joinPath(slotFolder, kManifestName).c_str(), &st) != 0 && ::lstat(slotFolder.c_str(), &st) != 0)
        return 0;
    const timespec modified = platform::fileStatOf(st).modified;
    return std::max<std::int64_t>(1, modified.tv_sec * std::int64_t(1000) + modified.tv_nsec / 1000000);
}

std::vector<HistoryEntry> listUndoEntries(const std::string& installFolder, const std::string& slotFolderName)
{
    std::vector<HistoryEntry> entries;
    if (!slotFolderName.empty()) {
        collect(installFolder, slotFolderName, false, entries);
    } else if (DIR* dir = ::opendir(historyFolderPath(installFolder).c_str())) {
        while (const dirent* slot = ::readdir(dir)) {
            const std::string name = slot->d_name;
            if (name != "." && name != "..")
                collect(installFolder, name, false, entries);
        }
        ::closedir(dir);
    }
    newestFirst(entries);
    return entries;
}

std::optional<std::string> refusalOfSave(const std::string& installFolder, const std::string& slotFolderName,
                                         const std::string& path)
{
    const std::string refusal = path + " is not one of this slot's saves";
    const std::vector<HistoryEntry> saves = listSaves(installFolder, slotFolderName);
    const auto found =
        std::find_if(saves.begin(), saves.end(), [&path](const HistoryEntry& e) { return e.path == path; });
    if (found == saves.end())
        return refusal;
    // Every folder on the way is ours and real: a link there leads elsewhere.
    if (!found->latest
        && !(isRealFolder(historyFolderPath(installFolder))
             && isRealFolder(slotHistoryPath(installFolder, slotFolderName))))
        return refusal + " (a link stands in the history's place)";
    if (!isRealFolder(path))
        return refusal + " (it is not a folder)";
    return std::nullopt;
}

std::vector<Problem> expireHistory(const std::string& installFolder, const std::string& slotFolderName, int length,
                                   Journal& journal, std::vector<CopyToDiscard>* removeLater)
{
    length = std::clamp(length, kMinimumHistoryLength, kMaximumHistoryLength);
    std::vector<HistoryEntry> saves;
    std::vector<HistoryEntry> undoEntries;
    collect(installFolder, slotFolderName, true, saves);
    collect(installFolder, slotFolderName, false, undoEntries);
    newestFirst(saves);
    newestFirst(undoEntries);
    std::vector<Problem> problems;
    // The latest save, in the slot backup folder, counts as one of length.
    for (std::size_t i = static_cast<std::size_t>(length - 1); i < saves.size(); ++i)
        removeEntry(saves[i].path, journal, problems, removeLater);
    for (std::size_t i = static_cast<std::size_t>(length); i < undoEntries.size(); ++i)
        removeEntry(undoEntries[i].path, journal, problems, removeLater);
    return problems;
}

int historyLength(const std::string& installFolder)
{
    if (!settingsFileUsable(settingsPath(installFolder)))
        return kDefaultHistoryLength;
    const QSettings settings(settingsPath(installFolder), QSettings::IniFormat);
    bool ok = false;
    const int length = settings.value(kHistoryLengthKey, kDefaultHistoryLength).toInt(&ok);
    return ok ? std::clamp(length, kMinimumHistoryLength, kMaximumHistoryLength) : kDefaultHistoryLength;
}

Result<void> setHistoryLength(const std::string& installFolder, int length)
{
    if (!settingsFileUsable(settingsPath(installFolder)))
        return Error{EINVAL,
                     "cannot write " + settingsPath(installFolder).toStdString() + ": it is not a regular file"};
    QSettings settings(settingsPath(installFolder), QSettings::IniFormat);
    settings.setValue(kHistoryLengthKey, std::clamp(length, kMinimumHistoryLength, kMaximumHistoryLength));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return Error::fromErrno(EACCES, "writing " + settingsPath(installFolder).toStdString());
    return {};
}

}  // namespace tolva
