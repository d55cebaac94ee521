// On disk: a first line naming the format, then each item's path followed by
// a NUL byte, since a path may hold any byte but NUL (new lines included).
#include "core/backup/record/manifest.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "core/backup/places/backup_tree.h"
#include "core/backup/places/safety.h"
#include "core/base/paths.h"
#include "core/fs/fd.h"
#include "core/platform/platform.h"

namespace tolva {
namespace {

const std::string kHeader = "Tolva saved items 1\n";

}  // namespace

Manifest::Manifest(std::vector<std::string> items)
{
    for (const std::string& item : items)
        items_.push_back(normalizedPath(item));
}

bool Manifest::covers(const std::string& item) const
{
    const std::string path = normalizedPath(item);
    return std::any_of(items_.begin(), items_.end(),
                       [&](const std::string& saved) { return isSameOrBelow(path, saved); });
}

Result<void> Manifest::write(int slotFolderFd) const
{
    std::string data = kHeader;
    for (const std::string& item : items_) {
        data += item;
        data += '\0';
    }
    UniqueFd fd(
        ::openat(slotFolderFd, kManifestName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    // Not synced on its own: the save syncs the whole file system before its swap.
    if (!fd || !writeAll(fd.get(), data))
        return Error::fromErrno(errno, "writing the record of saved items");
    return {};
}

Result<std::optional<Manifest>> Manifest::read(const std::string& slotFolder)
{
    const std::string path = joinPath(slotFolder, kManifestName);
    const Result<std::optional<std::string>> read = readFileIfThere(path, std::numeric_limits<std::uint64_t>::max());
    if (!read)
        return read.error();
    if (!*read)
        return std::optional<Manifest>();
    const std::string& data = **read;
    if (data.compare(0, kHeader.size(), kHeader) != 0 || (data.size() > kHeader.size() && data.back() != '\0'))
        return Error::fromErrno(EBADMSG, "reading " + path);
    std::vector<std::string> items;
    for (std::size_t at = kHeader.size(), end; at < data.size(); at = end + 1) {
        end = data.find('\0', at);
        items.push_back(data.substr(at, end - at));
    }
    return std::optional<Manifest>(Manifest(std::move(items)));
}

}  // namespace tolva
