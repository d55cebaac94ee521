// Where there are no loop devices nor Linux's mount call, no scratch file
// system can be made: --fs says so, and the bench runs in the folder it is given.
#include <cerrno>

#include "scratch_fs.h"

namespace bench {

tolva::Result<std::string> mountScratch(const std::string& /*kind*/, std::uint64_t /*bytes*/)
{
    return tolva::Error{ENOSYS, "scratch file systems are made on Linux only"};
}

tolva::Result<void> releaseScratch()
{
    return {};
}

}  // namespace bench
