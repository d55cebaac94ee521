#ifndef __linux__
#include "core/backup/entry_facts.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace tolva {

int entryFactsAt(int dirFd, const char* name, dev_t parentDevice, EntryFacts& facts)
{
    struct stat st {};
    const int result = *name == '\0' ? ::fstat(dirFd, &st) : ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW);
    if (result != 0)
        return errno;
    facts.isDirectory = S_ISDIR(st.st_mode);
    facts.device = st.st_dev;
    facts.mountRoot = st.st_dev != parentDevice;
#if defined(UF_IMMUTABLE) && defined(UF_APPEND)
    facts.immutable = st.st_flags & (UF_IMMUTABLE | SF_IMMUTABLE);
    facts.appendOnly = st.st_flags & (UF_APPEND | SF_APPEND);
#endif
    return 0;
}

}  // namespace tolva
#endif
