// The walk of one copy (see fileops.h): copy_walk.cpp walks the tree,
// entering and leaving folders; copy_entry.cpp makes each entry anew, a file
// with its bytes (copy_data.h), a link, a pipe, socket or device, or another
// name of a file copied already, or a share of an unchanged file's previous
// copy (copy_share.cpp). Private to the copy.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/backup/copy_data.h"
#include "core/backup/dircursor.h"
#include "core/backup/fd.h"
#include "core/backup/fileops.h"
#include "core/platform/platform.h"

namespace tolva {

class CopyWalk {
public:
    CopyWalk(const std::string& display, CopyResult& result)
        : path_(display), result_(result), umask_(platform::currentUmask()), euid_(::geteuid()),
          egid_(::getegid())
    {
    }

    // The previous copy of the source (CopyOptions::previous), as the folder
    // holding it and its name there.
    void sharePrevious(UniqueFd parent, const std::string& name)
    {
        previousParent_ = std::move(parent);
        previousName_ = name;
    }

    void run(int srcDir, const std::string& srcName, int dstDir, const std::string& dstName);

private:
    struct Frame {
        DirCursor cursor;  // the source folder
        UniqueFd dst;
        FileId dstId;
        UniqueFd previous;        // the same folder in the previous copy, if any
        struct stat st;           // applied to the copy when the folder is done
        std::size_t pathLength;   // path_ length before this folder's name
    };

    void copyEntry(int srcDir, const char* srcName, int dstDir, const char* dstName,
                   unsigned char typeHint);
    void copyFile(int srcDir, const char* srcName, int dstDir, const char* dstName);
    void copyLink(int srcDir, const char* srcName, int dstDir, const char* dstName,
                  const struct stat& st);
    void copySpecial(int dstDir, const char* dstName, const struct stat& st);
    void enterFolder(int srcDir, const char* srcName, int dstDir, const char* dstName);
    void leaveFolder();
    // A later name of a file met before in this walk: what linking it gave.
    enum class Earlier { None, Linked, NotLinked };
    Earlier linkToEarlier(const struct stat& st, int dstDir, const char* dstName);
    void remember(const struct stat& st, FileId copy);
    void afterMaking(int dstDir, const char* dstName, const struct stat& st, Earlier earlier);
    std::string pathInCopy() const;
    void copyAttributes(int in, int out);

    // Sharing with the previous copy (copy_share.cpp). The previous entry of
    // the entry about to be made in the folder on top of the stack (or the
    // root) is that folder's and the same name.
    int previousFolder() const;
    const char* previousNameOf(const char* dstName) const;
    // The entry about to be made has a previous copy that holds the file as
    // it is now (st); previous is its stat. compareAttributes: the attributes
    // are still to be compared, the file system telling nothing better.
    bool looksUnchanged(const struct stat& st, const char* previousName, struct stat& previous,
                        bool& compareAttributes);
    // Shares an unchanged file of one name by a link, with nothing opened;
    // false when it is to go the whole way.
    bool linkUnchanged(int srcDir, const char* srcName, int dstDir, const char* dstName);
    // The previous copy of the file in, open, when it is unchanged and may
    // be shared; none else.
    UniqueFd unchangedPrevious(int in, const struct stat& st, const char* dstName, struct stat& previous);
    // dstName as another name of the previous copy; false when it could not be.
    bool linkPrevious(const struct stat& st, const struct stat& previous, const char* dstName, int dstDir);
    void rememberShared(const struct stat& st, const struct stat& previous);
    void applyOwner(int fd, const struct stat& st);

    void fail(const std::string& what, int error)
    {
        result_.errors.push_back({path_, what.empty() ? errorText(error) : what + ": " + errorText(error)});
    }

    std::string path_;
    CopyResult& result_;
    mode_t umask_;
    uid_t euid_;
    gid_t egid_;
    FileDataCopy data_;
    std::deque<Frame> stack_;
    std::size_t firstOpen_ = 0;                         // frames below it are parked
    std::unordered_set<FileId, FileIdHash> ancestors_;  // source folders being walked
    FileId destRoot_{};
    bool haveDestRoot_ = false;

    // Names are the same on both sides, so an entry's path in the copy is the
    // copy's root name and what path_ holds past the source's root.
    int destRootDir_ = AT_FDCWD;  // the caller's, open for the whole walk
    std::string destRootName_;
    std::size_t rootPathLength_ = 0;
    struct Copied {
        std::string path;  // below destRootDir_
        FileId copy;
        nlink_t namesLeft;  // forgotten when none is left to meet
    };
    // Only files with several names: ordinary trees cost nothing here.
    std::unordered_map<FileId, Copied, FileIdHash> multiLinked_;

    UniqueFd previousParent_;
    std::string previousName_;
    // A reflink shares blocks and keeps files apart; asked once per walk.
    bool shareByClone_ = true;
    // Previous copies shared, and the source file each stands for: two files
    // of the source never become one because their earlier copies were.
    std::unordered_map<FileId, FileId, FileIdHash> sharedPrevious_;
};

}  // namespace tolva
