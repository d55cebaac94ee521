// The copy with workers beside the walk against the copy in one thread, on a
// tree where their order matters: read-only folders (set only after their
// files are in), names of one file across folders, links, pipes and times.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/backup/copy/copy.h"
#include "core/backup/record/known_hashes.h"
#include "core/fs/fileops.h"
#include "core/platform/platform.h"
#include "backup/support/helpers.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

using test::TempDir;

// Forty folders of twenty-five files, every fifth folder read-only, a file
// with a name in each of three folders, a link and a pipe per folder, and
// folder times set in the past.
void buildTree(const std::string& root)
{
    for (int folder = 0; folder < 40; ++folder) {
        const std::string path = root + "/f" + std::to_string(folder) + "/inner";
        test::makeDirs(path);
        for (int file = 0; file < 25; ++file)
            test::writeFile(path + "/file" + std::to_string(file),
                            std::string(100 + folder * 25 + file, static_cast<char>('a' + file % 26)));
        ASSERT_EQ(::symlink("file0", (path + "/link").c_str()), 0);
        ASSERT_EQ(::mkfifo((path + "/pipe").c_str(), 0640), 0);
    }
    test::writeFile(root + "/shared", "one file, three names");
    ASSERT_EQ(::link((root + "/shared").c_str(), (root + "/f3/inner/shared").c_str()), 0);
    ASSERT_EQ(::link((root + "/shared").c_str(), (root + "/f31/inner/shared").c_str()), 0);
    for (int folder = 0; folder < 40; ++folder) {
        const std::string path = root + "/f" + std::to_string(folder) + "/inner";
        const timespec times[2] = {{1'500'000'000 + folder, 0}, {1'500'000'000 + folder, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        if (folder % 5 == 0) {
            ASSERT_EQ(::chmod(path.c_str(), 0555), 0);
        }
    }
}

TEST(ParallelCopy, EveryNumberOfThreadsMakesTheSameTree)
{
    TempDir dir;
    const std::string source = dir / "tree";
    buildTree(source);
    const auto tree = test::describeTree(source);
    for (const std::size_t threads : {1u, 2u, 4u, 9u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const std::string copy = dir / ("copy" + std::to_string(threads));
        CopyOptions options;
        options.threads = threads;
        const CopyResult result = copyPath(source, copy, options);
        ASSERT_TRUE(result.ok()) << result.errors.front().path << ": " << result.errors.front().reason;
        // Every entry once: the root, 40 x (two folders, 25 files, a link, a pipe), three names of one file.
        EXPECT_EQ(result.entriesCopied, 1u + 40u * (2u + 27u) + 3u);
        EXPECT_EQ(test::describeTree(copy), tree);
        const struct stat shared = test::lstatOf(copy + "/shared");
        EXPECT_EQ(shared.st_nlink, 3u);
        EXPECT_EQ(test::lstatOf(copy + "/f3/inner/shared").st_ino, shared.st_ino);
        EXPECT_EQ(test::lstatOf(copy + "/f31/inner/shared").st_ino, shared.st_ino);
        // A folder's time is set after its last entry was made, so it stays.
        for (int folder = 0; folder < 40; ++folder) {
            const std::string inner = copy + "/f" + std::to_string(folder) + "/inner";
            EXPECT_EQ(platform::fileStatOf(test::lstatOf(inner)).modified.tv_sec, 1'500'000'000 + folder) << inner;
            if (folder % 5 == 0)  // writable again, so that the temporary folder can go
                ::chmod(inner.c_str(), 0755);
        }
    }
    for (int folder = 0; folder < 40; folder += 5)
        ::chmod((source + "/f" + std::to_string(folder) + "/inner").c_str(), 0755);
}

// The hashes a copy notes on the way are those of the very bytes it wrote:
// a file of many blocks, one that ends inside a block, an empty one.
// A sparse file is left for reading back, and so is a file whose blocks a
// reflink shared (nothing passed through the copy then). A copy is noted as
// holding no extended attribute only when it holds none.
TEST(ParallelCopy, HashesNotedOnTheWayAreTheFilesOwn)
{
    TempDir dir;
    const std::string source = dir / "tree";
    test::makeDirs(source + "/inner");
    std::string many(900'001, '\0');  // several of the copy's blocks and a bit
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<char>('a' + (i * 31 + i / 4096) % 26);
    test::writeFile(source + "/many-blocks", many);
    test::writeFile(source + "/inner/short", "a short one");
    test::writeFile(source + "/inner/empty", "");
    const int shortFd = ::open((source + "/inner/short").c_str(), O_RDONLY | O_CLOEXEC);
    const bool withAttribute = platform::writeAttribute(shortFd, "user.note", "x", 1) == 0;
    ::close(shortFd);
    {
        const int fd = ::open((source + "/sparse").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "end", 3, 64 << 20), 3);
        ::close(fd);
    }
    const std::string probe = dir / "probe";
    test::writeFile(probe, "x");
    const int probeFd = ::open(probe.c_str(), O_RDONLY);
    const int dirFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    const int cloned = platform::cloneFileAt(probeFd, dirFd, "probe-clone", 0644);
    const bool sharesBlocks = cloned >= 0;
    for (const int fd : {probeFd, dirFd, cloned})
        if (fd >= 0)
            ::close(fd);

    for (const std::size_t threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const std::string copy = dir / ("copy" + std::to_string(threads));
        KnownHashes written;
        CopyOptions options;
        options.threads = threads;
        options.knownHashes = &written;
        ASSERT_TRUE(copyPath(source, copy, options).ok());
        FileHasher hasher;
        for (const std::string name : {"many-blocks", "inner/short", "inner/empty", "sparse"}) {
            SCOPED_TRACE(name);
            const platform::FileStat copied = platform::fileStatOf(test::lstatOf(copy + "/" + name));
            const std::optional<ContentHash> ofCopy = written.find(fileIdOf(copied),
                                                                   static_cast<std::uint64_t>(copied.size),
                                                                   platform::nanosecondsOf(copied.modified));
            const int copyFd = ::open((copy + "/" + name).c_str(), O_RDONLY);
            const Result<ContentHash> actual = hasher.hashOpen(copyFd);
            ::close(copyFd);
            ASSERT_TRUE(actual);
            EXPECT_EQ(ofCopy.value_or(*actual), *actual);
            const bool passedThrough = name != std::string("sparse")
                                       && (!sharesBlocks || name == std::string("inner/empty"));
            EXPECT_EQ(ofCopy.has_value(), passedThrough);
            EXPECT_EQ(written.withoutAttributes(fileIdOf(copied)),
                      !(withAttribute && name == std::string("inner/short")));
        }
    }
}

}  // namespace
}  // namespace tolva
