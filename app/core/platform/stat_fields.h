// The fields of struct stat that every system names alike; the times are
// each system's own (platform_*.cpp).
#pragma once

#include <sys/stat.h>

#include "core/platform/platform.h"

namespace tolva::platform {

inline FileStat sharedFieldsOf(const struct stat& st)
{
    FileStat ours;
    ours.device = st.st_dev;
    ours.inode = st.st_ino;
    ours.mode = st.st_mode;
    ours.links = st.st_nlink;
    ours.uid = st.st_uid;
    ours.gid = st.st_gid;
    ours.deviceNumber = st.st_rdev;
    ours.size = st.st_size;
    ours.blocks = st.st_blocks;
    return ours;
}

}  // namespace tolva::platform
