// The copy: a file's bytes go through the kernel (a reflink where the file
// system shares blocks, else copy_file_range, else read and write; a sparse
// file's data segments only, so its holes stay holes), then its permission
// bits, owner where we may, extended attributes and times. Links are copied
// as links, never followed; pipes, sockets and devices are made anew; names
// of one file inside one item stay names of one file. The walk is iterative
// with a bounded number of open folders, so neither a deep tree nor a loop
// can hurt it. Regular files are copied by workers beside the walk
// (copy_pool.h); a folder waits for its files before it is entered further
// or finished, so every task's folders are open and its previous copy known.
#include "core/backup/copy/copy_walk.h"

#include <cerrno>
#include <functional>

#include "core/fs/work_threads.h"

namespace tolva {
namespace {

// Folders held open at once (source and copy each); deeper ones are parked.
constexpr std::size_t kOpenFolders = 48;

}  // namespace

void CopyWalk::run(int srcDir, const std::string& srcName, int dstDir, const std::string& dstName)
{
    destRootDir_ = dstDir;
    destRootName_ = dstName;
    rootPathLength_ = path_.size();
    tellEntryReached();
    copyEntry(srcDir, srcName.c_str(), dstDir, dstName.c_str(), DT_UNKNOWN);
    walkFolders(
        stack_, path_,
        [this](Frame& top, const DirEntryView& entry) {
            tellEntryReached();
            if (entry.type == DT_REG && workers_ > 0)
                submitFile(top.cursor.fd(), entry.name, top.dst.get(), entry.name);
            else
                copyEntry(top.cursor.fd(), entry.name, top.dst.get(), entry.name, entry.type);
        },
        [this](const Error& error) { fail("reading the folder", error.code); }, [this] { leaveFolder(); });
    // Nothing is left to a worker here: every folder waited for its files when it was left.
}

void CopyWalk::copyEntry(int srcDir, const char* srcName, int dstDir, const char* dstName, unsigned char typeHint)
{
    if (typeHint == DT_REG)
        return copyFileHere(srcDir, srcName, dstDir, dstName);
    if (typeHint == DT_DIR)
        return enterFolder(srcDir, srcName, dstDir, dstName);
    struct stat st {};
    if (::fstatat(srcDir, srcName, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail("", errno);
    if (S_ISREG(st.st_mode))
        return copyFileHere(srcDir, srcName, dstDir, dstName);
    if (S_ISDIR(st.st_mode))
        return enterFolder(srcDir, srcName, dstDir, dstName);
    if (S_ISLNK(st.st_mode))
        return copyLink(srcDir, srcName, dstDir, dstName, st);
    copySpecial(dstDir, dstName, st);
}

void CopyWalk::submitFile(int srcDir, const char* srcName, int dstDir, const char* dstName)
{
    if (!pool_) {
        pool_ = std::make_unique<CopyPool>(workers_,
                                           [this](const FileTask& task, FileDataCopy& data, FileTaskResult& result) {
                                               copyFile(task, data, result, true);
                                           });
    }
    pool_->submit({srcDir, srcName, dstDir, dstName, previousFolder(), previousNameOf(dstName), path_});
}

void CopyWalk::finishFiles()
{
    if (!pool_)
        return;
    std::uint64_t entries = 0;
    const std::vector<FinishedTask> finished = pool_->drain(entries);
    result_.entriesCopied += entries;
    for (const FinishedTask& done : finished) {
        result_.errors.insert(result_.errors.end(), done.result.errors.begin(), done.result.errors.end());
        result_.previousDamaged.insert(result_.previousDamaged.end(), done.result.previousDamaged.begin(),
                                       done.result.previousDamaged.end());
        if (done.result.handBack)
            copyHandedBack(done.task);
    }
}

// The task's entry is no file of one name (any longer): copied here, as the
// walk copies anything else, with the folder it is in on top of the stack.
void CopyWalk::copyHandedBack(const FileTask& task)
{
    const std::string walkPath = path_;
    path_ = task.path;
    handingBack_ = true;
    copyEntry(task.srcDir, task.srcName.c_str(), task.dstDir, task.dstName.c_str(), DT_UNKNOWN);
    handingBack_ = false;
    path_ = walkPath;
}

// A folder met while the walk waits on its files (a file that became one
// meanwhile) is walked apart, with a stack of its own: the folders the walk
// holds open, and the names read from them, stay as they are.
void CopyWalk::copyFolderApart(int srcDir, const char* srcName, int dstDir, const char* dstName)
{
    CopyWalk apart(path_, result_, 0);
    apart.ancestors_ = ancestors_;
    apart.destRoot_ = destRoot_;
    apart.haveDestRoot_ = haveDestRoot_;
    apart.knownHashes_ = knownHashes_;
    apart.run(srcDir, srcName, dstDir, dstName);
}

void CopyWalk::enterFolder(int srcDir, const char* srcName, int dstDir, const char* dstName)
{
    if (handingBack_)
        return copyFolderApart(srcDir, srcName, dstDir, dstName);
    // The files of the folder above first: what they hand back is copied
    // with that folder on top, and parking below may close its folders.
    finishFiles();
    const int srcFd = openDirectoryAt(srcDir, srcName);
    if (srcFd < 0) {
        const int error = errno;
        if (error == ELOOP || error == ENOTDIR)  // no longer a folder
            return copyEntry(srcDir, srcName, dstDir, dstName, DT_UNKNOWN);
        return fail("", error);
    }
    struct stat st {};
    if (::fstat(srcFd, &st) != 0) {
        const int error = errno;
        ::close(srcFd);
        return fail("", error);
    }
    const FileId id = fileIdOf(st);
    // A folder met again below itself (a bind mount) or the copy's own root
    // (copying a folder into itself) would never end.
    if (ancestors_.count(id) || (haveDestRoot_ && id == destRoot_)) {
        ::close(srcFd);
        result_.errors.push_back({path_, "the folder contains itself; not copied again"});
        return;
    }
    DirCursor cursor(srcFd, id);
    // Owner-only until its contents are in; its own mode is applied at the end.
    if (::mkdirat(dstDir, dstName, 0700) != 0)
        return fail("creating the folder", errno);
    UniqueFd dst(openDirectoryAt(dstDir, dstName));
    struct stat dstStat {};
    if (!dst || ::fstat(dst.get(), &dstStat) != 0)
        return fail("opening the new folder", errno);
    if (!haveDestRoot_) {
        destRoot_ = fileIdOf(dstStat);
        haveDestRoot_ = true;
    }
    copyAttributes(srcFd, dst.get(), path_, result_.errors);
    UniqueFd previous;
    if (const int previousDir = previousFolder(); previousDir >= 0)
        previous.reset(openDirectoryAt(previousDir, previousNameOf(dstName)));
    // Park the oldest open folders so that depth never exhausts descriptors.
    // A parked folder's previous copy is not reopened: the rest of it is copied.
    if (stack_.size() - firstOpen_ >= kOpenFolders) {
        Frame& oldest = stack_[firstOpen_];
        if (const Result<void> parked = oldest.cursor.park(); !parked)
            result_.errors.push_back({path_, "reading a parent folder: " + errorText(parked.error().code)});
        oldest.dst.reset();
        oldest.previous.reset();
        ++firstOpen_;
    }
    ancestors_.insert(id);
    stack_.push_back(
        Frame{std::move(cursor), std::move(dst), fileIdOf(dstStat), std::move(previous), st, path_.size()});
}

void CopyWalk::leaveFolder()
{
    // Its files first: setting its mode and times comes after every entry.
    finishFiles();
    Frame& top = stack_.back();
    applyOwner(top.dst.get(), top.st);
    if (::fchmod(top.dst.get(), top.st.st_mode & 07777) != 0)
        fail("setting permissions", errno);
    const platform::FileStat source = platform::fileStatOf(top.st);
    const timespec times[2] = {source.accessed, source.modified};
    if (::futimens(top.dst.get(), times) != 0)
        fail("setting times", errno);
    if (platform::syncWritten(top.dst.get()) != 0)
        fail("writing", errno);
    ++result_.entriesCopied;
    // Reopen the parked parent through this folder's "..", before closing it.
    if (stack_.size() >= 2 && firstOpen_ == stack_.size() - 1) {
        Frame& parent = stack_[stack_.size() - 2];
        const Result<void> resumed = parent.cursor.resume(top.cursor.fd());
        Result<UniqueFd> dst = resumed ? reopenParent(top.dst.get(), parent.dstId) : Result<UniqueFd>(resumed.error());
        if (!dst) {
            // The tree moved under us: what is left of the folders above can no
            // longer be reached safely, so the copy ends here, incomplete.
            result_.errors.push_back(
                {path_, "a folder above was moved during the copy: " + errorText(dst.error().code)});
            stack_.clear();
            ancestors_.clear();
            firstOpen_ = 0;
            return;
        }
        parent.dst = std::move(*dst);
        --firstOpen_;
    }
    ancestors_.erase(top.cursor.id());
    path_.resize(top.pathLength);
    stack_.pop_back();
}

CopyResult copyAt(int sourceDirFd, const std::string& sourceName, int destDirFd, const std::string& destName,
                  const std::string& displaySource, const CopyOptions& options)
{
    CopyResult result;
    CopyWalk walk(displaySource, result, workThreads(options.threads) - 1);
    if (!options.previous.empty()) {
        // No previous copy (the first save) is no problem: everything is copied.
        std::string parent;
        std::string name;
        splitParent(options.previous, parent, name);
        UniqueFd parentFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (parentFd)
            walk.sharePrevious(std::move(parentFd), name, options.previousRecord, options.previousRecordPath);
    }
    walk.noteHashesIn(options.knownHashes);
    walk.tellEntriesTo(options.entryReached);
    walk.run(sourceDirFd, sourceName, destDirFd, destName);
    return result;
}

CopyResult copyPath(const std::string& source, const std::string& destination, const CopyOptions& options)
{
    CopyResult result;
    std::string destName;
    UniqueFd destDir = openParentOf(destination, destName, result.errors);
    if (!destDir)
        return result;
    return copyAt(AT_FDCWD, source, destDir.get(), destName, source, options);
}

}  // namespace tolva
