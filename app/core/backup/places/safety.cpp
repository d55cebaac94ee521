/*
 * Checks slot folder names and listed items before the engine acts on them, first by spelling and
 * then, for an item that exists, by file identity. Each refusal function returns the first reason
 * that applies, or none. The path helpers here (dot check, normalizing, containment) are shared
 * with ListedItems.
 */
#include "core/backup/places/safety.h"

#include <sys/stat.h>

#include <QtGlobal>

#include <vector>

#include "core/backup/places/backup_tree.h"
#include "core/base/paths.h"
#include "core/fs/fd.h"
#include "core/fs/tempnames.h"

namespace tolva {
namespace {

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "é" is two bytes but one
// character, so the key "éé" counts 2 and is too short.
std::size_t characterCount(const std::string& text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

// Identities of path and each of its ancestors that exist (stat follows links).
std::vector<FileId> chainIds(const std::string& path)
{
    // Walks up with parentPath until it gives the same path or an empty one; a level that does not
    // exist is skipped, not an error.
    std::vector<FileId> ids;
    std::string current = path;
    for (;;) {
        struct stat st {};
        if (!current.empty() && ::stat(current.c_str(), &st) == 0)
            ids.push_back(fileIdOf(st));
        const std::string parent = parentPath(current);
        if (parent == current || parent.empty())
            return ids;
        current = parent;
    }
}

bool contains(const std::vector<FileId>& ids, FileId id)
{
    for (const FileId& each : ids)
        if (each == id)
            return true;
    return false;
}

}  // namespace

bool isSameOrBelow(const std::string& path, const std::string& folder)
{
    // The boundary check keeps "/ab" from counting as below "/a", while "/a/b" is below it; under
    // folder "/" every longer path is below.
    return path == folder
           || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
               && (folder == "/" || path[folder.size()] == '/'));
}

bool hasDotComponent(const std::string& path)
{
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::size_t length = end - at;
        // Compares against the first length characters of "..", so a one-character part matches
        // "." and a two-character part matches "..".
        if ((length == 1 || length == 2) && path.compare(at, length, "..", length) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

std::string normalizedPath(const std::string& path)
{
    std::string result;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t slash = path.find('/', at);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        // Empty parts from doubled or trailing slashes are dropped; a slash goes before each kept
        // part except the first of a relative path, so "a//b/" gives "a/b".
        if (end > at) {
            if (!result.empty() || path[0] == '/')
                result += '/';
            result.append(path, at, end - at);
        }
        at = end + 1;
    }
    // A path made only of slashes reduces to "/".
    if (result.empty() && !path.empty() && path[0] == '/')
        return "/";
    return result;
}

std::optional<Reason> refusalOfSlotFolder(const std::string& slotKey, const std::string& folderName)
{
    if (characterCount(slotKey) < 3)
        return Reason(ReasonCode::SlotKeyTooShort, {slotKey});
    if (folderName.empty() || folderName == "." || folderName == "..")
        return Reason(ReasonCode::FolderNameNoFolder, {folderName});
    if (folderName.find('/') != std::string::npos || folderName.find('\0') != std::string::npos)
        return Reason(ReasonCode::FolderNameHoldsSlash, {folderName});
    if (isTemporaryName(folderName))
        return Reason(ReasonCode::FolderNameTemporary, {folderName});
    if (folderName == kHistoryFolderName)
        return Reason(ReasonCode::FolderNameHistory, {folderName});
    return std::nullopt;
}

std::optional<Reason> refusalOfItem(const std::string& item, const std::string& homeFolder,
                                    const std::string& backupFolder)
{
    // The checks by spelling come first and need no file system access.
    if (item.empty() || item[0] != '/')
        return Reason(ReasonCode::NotAbsolute);
    if (item.find('\0') != std::string::npos)
        return Reason(ReasonCode::HoldsNul);
    if (hasDotComponent(item))
        return Reason(ReasonCode::HoldsDotComponent);
    const std::string path = normalizedPath(item);
    if (path == "/")
        return Reason(ReasonCode::IsRoot);
    // Also refuses anything below "/.tolva-saved-items", the only absolute place a record's name
    // could collide with.
    if (isSameOrBelow(path, "/" + kManifestName))
        return Reason(ReasonCode::HasRecordName);
    const std::string home = normalizedPath(homeFolder);
    // Refused when the home folder is the item or lies inside it, that is, the item is home or one
    // of its ancestors; an item inside home passes.
    if (!home.empty() && isSameOrBelow(home, path))
        return Reason(ReasonCode::HoldsHome);
    const std::string backup = normalizedPath(backupFolder);
    if (isSameOrBelow(path, backup))
        return Reason(ReasonCode::InsideBackupFolder);
    if (isSameOrBelow(backup, path))
        return Reason(ReasonCode::HoldsBackupFolder);

    // The same checks by identity: another spelling (through a link higher up)
    // must not reach the home folder or the backup tree either.
    struct stat st {};
    // lstat does not follow a link item, so a link is judged by its own identity, not its
    // target's.
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;  // nothing there: nothing to protect
    const FileId id = fileIdOf(st);
    // The item's identity matching home or any existing ancestor of home means it would hold the
    // home folder.
    if (!home.empty() && contains(chainIds(home), id))
        return Reason(ReasonCode::HoldsHome);
    const std::vector<FileId> backupChain = chainIds(backup);
    struct stat backupStat {};
    if (::stat(backup.c_str(), &backupStat) == 0) {
        if (id == fileIdOf(backupStat))
            return Reason(ReasonCode::InsideBackupFolder);
        // The backup folder appearing among the ancestors of the item's parent means the item lies
        // somewhere inside the backup tree.
        if (contains(chainIds(parentPath(path)), fileIdOf(backupStat)))
            return Reason(ReasonCode::InsideBackupFolder);
    }
    // Only a folder can hold the backup folder; it does when its identity matches the backup
    // folder or one of its existing ancestors.
    if (S_ISDIR(st.st_mode) && contains(backupChain, id))
        return Reason(ReasonCode::HoldsBackupFolder);
    return std::nullopt;
}

}  // namespace tolva
