#include "backup/support/helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/backup/journal/background_cleanup.h"
#include "core/backup/record/contents.h"
#include "core/backup/record/manifest.h"
#include "core/fs/tempnames.h"
#include "core/platform/platform.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace tolva::test {
namespace {

std::string describeEntry(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return "missing";
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    if (S_ISDIR(st.st_mode))
        return std::string("dir ") + mode;
    if (S_ISLNK(st.st_mode))
        return "link -> " + fs::read_symlink(path).string();
    if (S_ISREG(st.st_mode))
        return std::string("file ") + mode + " " + std::to_string(platform::fileStatOf(st).modified.tv_sec) + "."
               + std::to_string(platform::fileStatOf(st).modified.tv_nsec) + " " + readFile(path);
    if (S_ISFIFO(st.st_mode))
        return std::string("fifo ") + mode;
    if (S_ISSOCK(st.st_mode))
        return std::string("socket ") + mode;
    return std::string(S_ISCHR(st.st_mode) ? "chardev " : "blockdev ") + mode + " " + std::to_string(major(st.st_rdev))
           + "," + std::to_string(minor(st.st_rdev));
}

bool writeAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::map<std::string, std::string> describeTree(const std::string& root)
{
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        tree[it->path().string().substr(root.size() + 1)] = describeEntry(it->path().string());
    return tree;
}

std::map<std::string, std::string> describeBackup(const std::string& slotFolder)
{
    std::map<std::string, std::string> tree = describeTree(slotFolder);
    // Where a killed check after the save was writing its record.
    tree.erase(kTemporaryPrefix + "contents");
    if (tree.count(kManifestName))
        tree[kManifestName] = "record " + readFile(slotFolder + "/" + kManifestName);
    // The contents record without what differs at each save: its time, the
    // copies' inodes and change times, and the times of folders made on the way.
    // A file still being checked is described with its copy's hash now, as
    // the check would record it.
    if (tree.count(kContentsName)) {
        const Result<std::optional<Contents>> read = readContents(slotFolder);
        std::string described = read && *read ? "contents" : "unreadable contents";
        if (read && *read) {
            for (const ContentItem& item : (*read)->items)
                described += (item.saved ? " saved " : " missing ") + item.path;
            for (ContentEntry entry : (*read)->entries) {
                entry.inode = 0;
                entry.ctimeNs = 0;
                if (entry.type == EntryType::Folder)
                    entry.mtimeNs = 0;
                if (entry.hashPending) {
                    FileHasher hasher;
                    const Result<ContentHash> hash = hasher.hashAt(AT_FDCWD, (slotFolder + "/" + entry.path).c_str());
                    entry.hash = hash ? *hash : ContentHash{};
                    entry.hashPending = false;
                }
                described += " " + serializeContents(Contents{0, {}, {entry}});
            }
        }
        tree[kContentsName] = described;
    }
    return tree;
}

std::map<std::string, std::string> describeItem(const std::string& path)
{
    std::map<std::string, std::string> item;
    const std::string top = describeEntry(path);
    if (top == "missing")
        return item;
    item["."] = top;
    if (top.rfind("dir", 0) == 0)
        for (auto& [name, text] : describeTree(path))
            item[name] = text;
    return item;
}

std::vector<std::string> temporaryNamesUnder(const std::string& root)
{
    backgroundCleanup().awaitIdle();
    return temporaryNamesUnderNow(root);
}

std::vector<std::string> temporaryNamesUnderNow(const std::string& root)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (isTemporaryName(it->path().filename().string()))
            found.push_back(it->path().string());
    return found;
}

void makeDirs(const std::string& path)
{
    fs::create_directories(path);
}

void chownTree(const std::string& path, uid_t uid, gid_t gid)
{
    (void)::lchown(path.c_str(), uid, gid);
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(path, ec)))
        return;
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        (void)::lchown(it->path().c_str(), uid, gid);
}

bool buildDeepTree(const std::string& root, int depth)
{
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; fd >= 0 && i < depth; ++i) {
        const int next = ::mkdirat(fd, "d", 0755) == 0 ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY) : -1;
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return false;
    const int file = ::openat(fd, "bottom", O_WRONLY | O_CREAT | O_EXCL, 0644);
    const bool written = file >= 0 && ::write(file, "end", 3) == 3;
    if (file >= 0)
        ::close(file);
    ::close(fd);
    return written;
}

std::pair<int, bool> measureDeepTree(const std::string& root)
{
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return {-1, false};
    int depth = 0;
    for (int next; (next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY)) >= 0; ++depth) {
        ::close(fd);
        fd = next;
    }
    const bool bottom = ::faccessat(fd, "bottom", F_OK, 0) == 0;
    ::close(fd);
    return {depth, bottom};
}

bool canRunAsNobody()
{
    return ::geteuid() == 0;
}

std::optional<Report> runAsNobody(const std::function<Report()>& operation)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return std::nullopt;
    std::fflush(nullptr);
    // The clean-up's thread does not cross a fork: what it was doing would
    // stay undone in the child, and waiting for it would never end.
    backgroundCleanup().awaitIdle();
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::geteuid() != kNobody)
            ::_exit(2);
        Report report = operation();
        for (std::string& line : backgroundCleanup().wait())
            report.cleanup.push_back(std::move(line));
        // Fields end in NUL: "I" path outcome reason inside, then "C" line for
        // each of its clean-up lines; "R" line for the report's own.
        std::string data;
        for (const ItemReport& item : report.items) {
            data += std::string("I\0", 2) + item.path + '\0' + std::to_string(static_cast<int>(item.outcome)) + '\0'
                    + item.reason + '\0' + (item.insideListedItem ? "1" : "0") + '\0';
            for (const std::string& line : item.cleanup)
                data += std::string("C\0", 2) + line + '\0';
        }
        for (const std::string& line : report.cleanup)
            data += std::string("R\0", 2) + line + '\0';
        ::_exit(writeAll(pipeFds[1], data) ? 0 : 3);
    }
    ::close(pipeFds[1]);
    std::string data;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        data.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t end; (end = data.find('\0', at)) != std::string::npos; at = end + 1)
        fields.push_back(data.substr(at, end - at));
    Report report;
    for (std::size_t i = 0; i < fields.size();) {
        if (fields[i] == "I" && i + 4 < fields.size()) {
            report.add(fields[i + 1], static_cast<Outcome>(std::stoi(fields[i + 2])), fields[i + 3],
                       fields[i + 4] == "1");
            i += 5;
        } else if (fields[i] == "C" && i + 1 < fields.size() && !report.items.empty()) {
            report.items.back().cleanup.push_back(fields[i + 1]);
            i += 2;
        } else if (fields[i] == "R" && i + 1 < fields.size()) {
            report.cleanup.push_back(fields[i + 1]);
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return report;
}

int openFdCount()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(dir))
            count += entry->d_name[0] != '.';
        ::closedir(dir);
    }
    return count;
}

}  // namespace tolva::test
