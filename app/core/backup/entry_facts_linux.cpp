#ifdef __linux__
#include "core/backup/entry_facts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

namespace tolva {

int entryFactsAt(int dirFd, const char* name, dev_t parentDevice, EntryFacts& facts)
{
    struct statx st {};
    int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
    if (*name == '\0')
        flags |= AT_EMPTY_PATH;
    if (::statx(dirFd, name, flags, STATX_TYPE | STATX_MODE, &st) != 0)
        return errno;
    facts.isDirectory = S_ISDIR(st.stx_mode);
    facts.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    // A bind mount of the same file system keeps the device number; only
    // the mount-root attribute tells it (Linux 5.8 and later).
    facts.mountRoot = facts.device != parentDevice
                      || ((st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT));
    facts.immutable = st.stx_attributes & STATX_ATTR_IMMUTABLE;
    facts.appendOnly = st.stx_attributes & STATX_ATTR_APPEND;
    return 0;
}

}  // namespace tolva
#endif
