// What the engine must know of an entry before it replaces or removes it,
// beyond what stat tells: whether another file system is mounted there, and
// whether the entry can be removed at all. Per system: entry_facts_linux.cpp
// (statx) and entry_facts_posix.cpp (stat and BSD file flags).
#pragma once

#include <sys/types.h>

namespace tolva {

struct EntryFacts {
    bool isDirectory = false;
    bool mountRoot = false;  // a mount point, a bind mount of the same file system included
    bool immutable = false;  // chattr +i / chflags uchg: cannot be changed or removed
    bool appendOnly = false; // chattr +a / chflags uappnd: cannot be removed
    dev_t device = 0;
};

// Facts of the entry name in the open folder dirFd, never following a link;
// name "" means dirFd itself. Returns 0 or errno. parentDevice is the device
// of the folder that holds it: a different one always means a mount point.
int entryFactsAt(int dirFd, const char* name, dev_t parentDevice, EntryFacts& facts);

}  // namespace tolva
