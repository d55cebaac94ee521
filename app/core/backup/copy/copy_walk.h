// The walk of one copy (see fileops.h): copy_walk.cpp walks the tree,
// entering and leaving folders; copy_entry.cpp makes each entry anew, a file
// with its bytes (copy_data.h), a link, a pipe, socket or device, or another
// name of a file copied already, or a share of an unchanged file's previous
// copy (copy_share.cpp). Regular files go to the workers of copy_pool.h
// while the walk goes on; a folder is finished (its own mode and times set)
// only once its files are done. Private to the copy.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/backup/copy/copy.h"
#include "core/backup/copy/copy_pool.h"
#include "core/backup/record/contents.h"
#include "core/fs/copy_data.h"
#include "core/fs/dircursor.h"
#include "core/fs/fd.h"
#include "core/fs/fileops.h"
#include "core/platform/platform.h"

namespace tolva {

class CopyWalk {
public:
    // workers: threads copying regular files beside the walk; 0 copies every
    // file in the walk's own thread.
    CopyWalk(const std::string& display, CopyResult& result, std::size_t workers)
        : path_(display),
          result_(result),
          umask_(platform::currentUmask()),
          euid_(::geteuid()),
          egid_(::getegid()),
          workers_(workers)
    {
    }

    // The previous copy of the source (CopyOptions::previous), as the folder
    // holding it and its name there, and the record it is checked against
    // (with its path there) before it is shared.
    void sharePrevious(UniqueFd parent, const std::string& name, const Contents* record, const std::string& recordPath)
    {
        previousParent_ = std::move(parent);
        previousName_ = name;
        previousRecord_ = record;
        previousRecordPath_ = recordPath;
    }

    void noteHashesIn(KnownHashes* known) { knownHashes_ = known; }
    // Told at each entry the walk reaches (CopyOptions::entryReached).
    void tellEntriesTo(std::function<void()> entryReached) { entryReached_ = std::move(entryReached); }

    void run(int srcDir, const std::string& srcName, int dstDir, const std::string& dstName);

private:
    struct Frame {
        DirCursor cursor;  // the source folder
        UniqueFd dst;
        FileId dstId;
        UniqueFd previous;       // the same folder in the previous copy, if any
        struct stat st;          // applied to the copy when the folder is done
        std::size_t pathLength;  // path_ length before this folder's name
    };

    void copyEntry(int srcDir, const char* srcName, int dstDir, const char* dstName, unsigned char typeHint);
    // A regular file of the top folder, to a worker.
    void submitFile(int srcDir, const char* srcName, int dstDir, const char* dstName);
    // A regular file copied in this thread, at the walk's current path.
    void copyFileHere(int srcDir, const char* srcName, int dstDir, const char* dstName);
    // Copies one regular file; in a worker (inWorker) anything else than a
    // file of one name is handed back to the walk.
    void copyFile(const FileTask& task, FileDataCopy& data, FileTaskResult& result, bool inWorker);
    // Waits for the files given to workers and copies what they handed back.
    void finishFiles();
    void copyHandedBack(const FileTask& task);
    void copyFolderApart(int srcDir, const char* srcName, int dstDir, const char* dstName);
    void copyLink(int srcDir, const char* srcName, int dstDir, const char* dstName, const struct stat& st);
    void copySpecial(int dstDir, const char* dstName, const struct stat& st);
    void enterFolder(int srcDir, const char* srcName, int dstDir, const char* dstName);
    void leaveFolder();
    // A later name of a file met before in this walk: what linking it gave.
    enum class Earlier { None, Linked, NotLinked };
    Earlier linkToEarlier(const struct stat& st, int dstDir, const char* dstName);
    void remember(const struct stat& st, FileId copy);
    void afterMaking(int dstDir, const char* dstName, const struct stat& st, Earlier earlier);
    std::string pathInCopy() const;
    void copyAttributes(int in, int out, const std::string& path, std::vector<Problem>& errors);

    // Sharing with the previous copy (copy_share.cpp). The previous entry of
    // the entry about to be made in the folder on top of the stack (or the
    // root) is that folder's and the same name.
    int previousFolder() const;
    const char* previousNameOf(const char* dstName) const;
    // The entry about to be made has a previous copy that holds the file as
    // it is now (st); previous is its stat. compareAttributes: the attributes
    // are still to be compared, the file system telling nothing better.
    bool looksUnchanged(const struct stat& st, const FileTask& task, platform::FileStat& previous,
                        bool& compareAttributes);
    // Shares an unchanged file of one name by a link, with nothing opened;
    // false when it is to go the whole way.
    bool linkUnchanged(const FileTask& task, FileTaskResult& result);
    // The previous copy of the file in, open, when it is unchanged and may
    // be shared (recorded: its entry in the previous record); none else.
    UniqueFd unchangedPrevious(int in, const struct stat& st, const FileTask& task, platform::FileStat& previous,
                               const ContentEntry*& recorded, FileTaskResult& result);
    // Whether the previous copy (its stat; open as fd, or -1) is provably
    // as the previous save recorded it: the inode and change time noted
    // then, else (with fd) its bytes and metadata read against the record.
    enum class Previous { AsRecorded, NotProven, Damaged };
    Previous checkPrevious(const FileTask& task, const platform::FileStat& previous, int fd,
                           const ContentEntry*& recorded);
    // The task's file as another name of the previous copy; false when it could not be.
    bool linkPrevious(const struct stat& st, const platform::FileStat& previous, const FileTask& task,
                      FileTaskResult& result);
    // True when the previous copy stands for this source file alone (and now does).
    bool claimPrevious(const struct stat& st, const platform::FileStat& previous);
    void applyOwner(int fd, const struct stat& st);

    static Problem problemAt(const std::string& path, const std::string& what, int error)
    {
        return {path, what.empty() ? errorText(error) : what + ": " + errorText(error)};
    }
    void fail(const std::string& what, int error) { result_.errors.push_back(problemAt(path_, what, error)); }
    void tellEntryReached() const
    {
        if (entryReached_)
            entryReached_();
    }

    std::string path_;
    CopyResult& result_;
    mode_t umask_;
    uid_t euid_;
    gid_t egid_;
    FileDataCopy data_;
    std::size_t workers_;
    bool handingBack_ = false;  // copying what a worker handed back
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

    KnownHashes* knownHashes_ = nullptr;
    std::function<void()> entryReached_;
    UniqueFd previousParent_;
    std::string previousName_;
    const Contents* previousRecord_ = nullptr;
    std::string previousRecordPath_;
    // A reflink shares blocks and keeps files apart; asked once per walk.
    std::atomic<bool> shareByClone_ = true;
    // Previous copies shared, and the source file each stands for: two files
    // of the source never become one because their earlier copies were.
    std::mutex sharedMutex_;
    std::unordered_map<FileId, FileId, FileIdHash> sharedPrevious_;
    // Made with the first file given to it. Last, so that it goes first:
    // its workers use everything above.
    std::unique_ptr<CopyPool> pool_;
};

}  // namespace tolva
