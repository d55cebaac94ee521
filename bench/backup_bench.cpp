// Times a save (no earlier backup) against `cp -a TREE DEST`, and a restore
// (live tree present) against `rm -rf LIVE && cp -a BACKUP LIVE`, alternately
// over several rounds. Ours syncs its data before swapping it in, so the
// cp side is followed by `sync -f` on the same file system. Then, with the
// history on: a save of the unchanged tree against the same cp -a, the disk
// use of ten saves with 1 % of the files changed between them against that of
// one save, a restore keeping its undo entry against one that does not, and a
// check of the saved tree against its record against reading it with cat.
//
//   backup_bench [files=20000] [rounds=3] [--save-once] [--fs KIND[,KIND...]]...
//
// files: small files in the tree (plus two of 64 MiB); rounds: rounds of each
// comparison, whose medians are compared.
//
// --save-once builds the tree and runs one save only (for measuring its peak
// memory with /usr/bin/time -v).
//
// --fs (ext4, xfs, btrfs or tmpfs; repeated or a comma list) runs the save and
// restore comparison only, once on each kind in turn, on a file system made for
// it: a sparse image in $TMPDIR (or /tmp) on a loop device, or a tmpfs, removed
// afterwards. It prints `KIND: save_vs_cp_a R restore_vs_cp_a R` per kind.
// It needs root; a kind it cannot make is skipped with the reason on standard
// error, and the exit status is then 1. It does not go with --save-once.
//
// Without --fs everything runs in $TMPDIR (or /tmp). A wrong argument prints
// the usage and exits with 2.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/backup/engine.h"
#include "core/backup/history/history.h"
#include "core/backup/verify.h"
#include "core/fs/fileops.h"
#include "bench_support.h"
#include "scratch_fs.h"

namespace {

using bench::Clock;
using bench::median;
using bench::run;
using bench::seconds;

void writeBytes(const std::string& path, const char* data, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

// A settings-like tree: small files of 1 to 64 KiB in nested folders, a link
// every 200 files, and two files of 64 MiB.
void buildTree(const std::string& root, int files)
{
    std::mt19937_64 random(42);
    std::vector<char> noise(64 << 20);
    for (std::size_t i = 0; i < noise.size(); i += 8) {
        const std::uint64_t value = random();
        std::copy_n(reinterpret_cast<const char*>(&value), 8, noise.data() + i);
    }
    ::mkdir(root.c_str(), 0755);
    for (int i = 0; i < files; ++i) {
        const std::string top = root + "/group" + std::to_string(i / 1000);
        const std::string folder = top + "/sub" + std::to_string(i % 10);
        if (i % 1000 == 0)
            ::mkdir(top.c_str(), 0755);
        if (i % 1000 < 10)
            ::mkdir(folder.c_str(), 0755);
        const std::size_t size = 1024 + random() % (63 * 1024 + 1);
        const std::size_t offset = random() % (noise.size() - size);
        writeBytes(folder + "/file" + std::to_string(i) + ".plist", noise.data() + offset, size);
        if (i % 200 == 0)
            ::symlink(("file" + std::to_string(i) + ".plist").c_str(), (folder + "/link" + std::to_string(i)).c_str());
    }
    writeBytes(root + "/large1.db", noise.data(), noise.size());
    std::reverse(noise.begin(), noise.end());
    writeBytes(root + "/large2.db", noise.data(), noise.size());
}

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

bool reportOk(const tolva::Report& report, const char* what)
{
    if (report.allSucceeded())
        return true;
    for (const tolva::ItemReport& item : report.items)
        std::fprintf(stderr, "%s: %s: %s: %s\n", what, item.path.c_str(), tolva::outcomeText(item.outcome),
                     item.reason.c_str());
    return false;
}

// Checking every save of the install against its record, over reading the
// same saved files with cat, both warm, alternately; the median of the ratios.
double verifyVsCat(const std::string& install, const std::string& slotFolder, int rounds)
{
    // Only the latest save, so that both read the same files.
    tolva::removeTree(tolva::historyFolderPath(install));
    const std::string cat = "find " + quoted(slotFolder) + " -type f -print0 | xargs -0 cat > /dev/null";
    run(cat);
    std::uint64_t checked = 0;
    const tolva::VerifyReport first =
        tolva::verifyBackups(install, [&](std::uint64_t done, std::uint64_t) { checked = done; });
    if (!first.allIntact() || first.slotChecks.empty() || !first.slotChecks[0].saves.at(0).recorded) {
        std::fprintf(stderr, "verify: the saved tree is not intact or not recorded\n");
        std::exit(1);
    }
    std::fprintf(stderr, "verify reads %.1f MiB\n", static_cast<double>(checked) / (1 << 20));
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        double ours = 0;
        double theirs = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = Clock::now();
            if ((turn == 0) == (round % 2 == 0)) {
                const bool intact = tolva::verifyBackups(install).allIntact();
                ours = seconds(start);
                if (!intact)
                    std::exit(1);
            } else {
                run(cat);
                theirs = seconds(start);
            }
        }
        std::printf("round %d: verify %.3f s (cat %.3f s)\n", round + 1, ours, theirs);
        ratios.push_back(ours / theirs);
    }
    return median(ratios);
}

// Restore with its undo entry against restore without, alternately; the
// entry is dropped after each, untimed.
void restoreWithUndoVsRestore(const tolva::SlotContext& slot, int rounds)
{
    std::vector<double> withUndo, without;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool keep = (turn == 0) == (round % 2 == 0);
            tolva::SlotContext each = slot;
            each.keepUndo = keep;
            run("sync");
            const auto start = Clock::now();
            if (!reportOk(tolva::restoreSlot(each), "restore"))
                std::exit(1);
            (keep ? withUndo : without).push_back(seconds(start));
            tolva::removeTree(tolva::historyFolderPath(slot.installFolder));
        }
        std::printf("round %d: restore with undo entry %.3f s, without %.3f s\n", round + 1, withUndo.back(),
                    without.back());
        std::fflush(stdout);
    }
    std::printf("median restore with undo entry: %.3f s, without: %.3f s\n", median(withUndo), median(without));
    std::printf("restore_with_undo_vs_restore: %.3f\n", median(withUndo) / median(without));
}

// Bytes on disk under root, each file counted once however many names it has.
std::unordered_set<std::string> seenFiles;
long long diskBytes = 0;

int countBlocks(const char*, const struct stat* st, int, FTW*)
{
    if (seenFiles.insert(std::to_string(st->st_dev) + ":" + std::to_string(st->st_ino)).second)
        diskBytes += static_cast<long long>(st->st_blocks) * 512;
    return 0;
}

long long diskUse(const std::string& root)
{
    seenFiles.clear();
    diskBytes = 0;
    ::nftw(root.c_str(), countBlocks, 64, FTW_PHYS);
    return diskBytes;
}

// Free bytes of the file system holding path, once everything is on disk.
// Where copies share blocks by reflink (distinct files), only this counts
// shared data once; it moves with anything else written meanwhile.
double freeBytes(const std::string& path)
{
    run("sync");
    struct statvfs fs {};
    return ::statvfs(path.c_str(), &fs) == 0 ? static_cast<double>(fs.f_bfree) * static_cast<double>(fs.f_frsize) : 0;
}

// Settings files are mostly old: a save tells an unchanged file by its time
// only once that time is a little older than its previous copy.
void letTimesSettle()
{
    ::usleep(250 * 1000);
}

// A second save of the unchanged tree, the earlier one going into the
// history, against cp -a of the same tree.
bool unchangedSaveVsCp(const tolva::SlotContext& slot, const std::string& live, const std::string& cpDest, int rounds)
{
    tolva::removeTree(tolva::backupFolderPath(slot.installFolder));
    letTimesSettle();
    if (!reportOk(tolva::saveSlot(slot), "save"))
        return false;
    std::vector<double> ours, cp;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            run("sync");
            const auto start = Clock::now();
            if ((turn == 0) == (round % 2 == 0)) {
                if (!reportOk(tolva::saveSlot(slot), "unchanged save"))
                    return false;
                ours.push_back(seconds(start));
            } else {
                run("cp -a " + quoted(live) + " " + quoted(cpDest) + " && sync -f " + quoted(cpDest));
                cp.push_back(seconds(start));
                tolva::removeTree(cpDest);
            }
        }
    }
    std::printf("median unchanged save with history: %.3f s, cp -a: %.3f s\n", median(ours), median(cp));
    std::printf("unchanged_save_vs_cp_a: %.3f\n", median(ours) / median(cp));
    return true;
}

// Ten saves, 1 % of the small files rewritten (same length, new bytes)
// between them: what the backup folder and its history take on disk.
bool historyDiskUse(const tolva::SlotContext& slot, const std::string& live, int files)
{
    const std::string saved = tolva::backupFolderPath(slot.installFolder);
    tolva::removeTree(saved);
    letTimesSettle();
    const double freeBefore = freeBytes(slot.installFolder);
    if (!reportOk(tolva::saveSlot(slot), "save"))
        return false;
    const long long one = diskUse(saved);
    const double freeAfterOne = freeBytes(slot.installFolder);
    std::mt19937 random(7);
    for (int save = 1; save < 10; ++save) {
        for (int changed = 0; changed < files / 100; ++changed) {
            const int i = static_cast<int>(random() % static_cast<unsigned>(files));
            const std::string path = live + "/group" + std::to_string(i / 1000) + "/sub" + std::to_string(i % 10)
                                     + "/file" + std::to_string(i) + ".plist";
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0)
                return false;
            const std::string bytes(static_cast<std::size_t>(st.st_size), static_cast<char>('a' + save));
            writeBytes(path, bytes.data(), bytes.size());
        }
        if (!reportOk(tolva::saveSlot(slot), "save"))
            return false;
    }
    const long long all = diskUse(saved);
    const double freeAfterAll = freeBytes(slot.installFolder);
    std::printf("saves kept: %zu, disk use: %.1f MiB, one save: %.1f MiB\n",
                tolva::listSaves(slot.installFolder, "01-Bench").size(), static_cast<double>(all) / 1048576.0,
                static_cast<double>(one) / 1048576.0);
    std::printf("history_disk_use_ratio: %.3f\n", static_cast<double>(all) / static_cast<double>(one));
    // Against one whole copy: where the first save already shares blocks with
    // the live files by reflink, its own free space taken says little.
    std::printf("history_free_space_ratio: %.3f (one save took %.1f MiB of free space)\n",
                (freeBefore - freeAfterAll) / static_cast<double>(one), (freeBefore - freeAfterOne) / 1048576.0);
    return true;
}

// The folders of one run, all on one file system, and the slot saving the
// tree. The log line per item goes to standard error; it is one line here.
struct Workspace {
    std::string base;
    std::string home;
    std::string live;
    std::string install;
    std::string cpDest;
    tolva::SlotContext slot;
    std::string backup;  // where the slot's save keeps the live tree

    explicit Workspace(const std::string& folder)
        : base(folder),
          home(base + "/home"),
          live(home + "/config"),
          install(base + "/install"),
          cpDest(base + "/cp-dest"),
          slot{install, "01-/opt/Bench.app", {live}, home},
          backup(tolva::backupCopyPath(tolva::slotBackupFolderPath(slot), live))
    {
    }
};

// Builds the tree in a child, so that its 64 MiB buffer does not count in our
// peak memory, then puts it on disk.
bool prepareWorkspace(const Workspace& work, int files)
{
    for (const std::string& folder : {work.base, work.home, work.install})
        ::mkdir(folder.c_str(), 0755);
    std::fprintf(stderr, "building %d files in %s\n", files, work.live.c_str());
    std::fflush(nullptr);
    const pid_t builder = ::fork();
    if (builder == 0) {
        buildTree(work.live, files);
        std::_Exit(0);
    }
    int status = 0;
    if (builder < 0 || ::waitpid(builder, &status, 0) != builder || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    run("sync");
    return true;
}

// Each timing is untimed preparation (clearing the earlier copy, sync), then
// the timed part: seconds, or nothing when ours failed.
using Timing = std::optional<double>;

Timing timeOurSave(const Workspace& work)
{
    tolva::removeTree(tolva::slotBackupFolderPath(work.slot));
    run("sync");
    const auto start = Clock::now();
    if (!reportOk(tolva::saveSlot(work.slot), "save"))
        return std::nullopt;
    return seconds(start);
}

Timing timeCpSave(const Workspace& work)
{
    tolva::removeTree(work.cpDest);
    run("sync");
    const auto start = Clock::now();
    run("cp -a " + quoted(work.live) + " " + quoted(work.cpDest) + " && sync -f " + quoted(work.cpDest));
    return seconds(start);
}

Timing timeOurRestore(const Workspace& work)
{
    run("sync");
    const auto start = Clock::now();
    if (!reportOk(tolva::restoreSlot(work.slot), "restore"))
        return std::nullopt;
    const double took = seconds(start);
    // What it replaced, kept for undo, is not wanted here.
    tolva::removeTree(tolva::historyFolderPath(work.install));
    return took;
}

Timing timeCpRestore(const Workspace& work)
{
    run("sync");
    const auto start = Clock::now();
    run("rm -rf " + quoted(work.live) + " && cp -a " + quoted(work.backup) + " " + quoted(work.live) + " && sync -f "
        + quoted(work.live));
    return seconds(start);
}

// Ours and theirs, in the order given, each time kept in its list.
bool timeBoth(bool oursFirst, const Workspace& work, Timing (*ours)(const Workspace&), std::vector<double>& oursTimes,
              Timing (*theirs)(const Workspace&), std::vector<double>& theirsTimes)
{
    for (int turn = 0; turn < 2; ++turn) {
        const bool oursNow = (turn == 0) == oursFirst;
        const Timing took = oursNow ? ours(work) : theirs(work);
        if (!took)
            return false;
        (oursNow ? oursTimes : theirsTimes).push_back(*took);
    }
    return true;
}

// Medians over the rounds, in seconds.
struct SaveRestoreTimes {
    double save;
    double cpSave;
    double restore;
    double cpRestore;
};

// Our save and restore against cp -a, ours first in odd rounds, one line per
// round starting with `label`; nothing when ours failed.
std::optional<SaveRestoreTimes> compareSaveRestore(const Workspace& work, int rounds, const std::string& label)
{
    std::vector<double> save, cpSave, restore, cpRestore;
    for (int round = 0; round < rounds; ++round) {
        const bool oursFirst = round % 2 == 0;
        if (!timeBoth(oursFirst, work, timeOurSave, save, timeCpSave, cpSave)
            || !timeBoth(oursFirst, work, timeOurRestore, restore, timeCpRestore, cpRestore))
            return std::nullopt;
        std::printf("%s %d: save %.3f s (cp -a %.3f s), restore %.3f s (rm -rf + cp -a %.3f s)\n", label.c_str(),
                    round + 1, save.back(), cpSave.back(), restore.back(), cpRestore.back());
        std::fflush(stdout);
    }
    return SaveRestoreTimes{median(save), median(cpSave), median(restore), median(cpRestore)};
}

// One save, then our own peak memory, without the tree builder child that
// time -v folds in.
bool saveOnceWithPeak(const Workspace& work, int files)
{
    const bool ok = reportOk(tolva::saveSlot(work.slot), "save");
    if (std::FILE* proc = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, proc))
            if (std::string(line).rfind("VmHWM:", 0) == 0)
                std::printf("save peak memory (%d files): %s", files, line + 6);
        std::fclose(proc);
    }
    return ok;
}

// Everything, in a temporary folder where it is.
int runHere(int files, int rounds, bool saveOnce)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/backup-bench-XXXXXX";
    if (!::mkdtemp(base.data())) {
        std::perror(base.c_str());
        return 1;
    }
    const Workspace work(base);
    if (!prepareWorkspace(work, files))
        return 1;
    if (saveOnce) {
        const bool ok = saveOnceWithPeak(work, files);
        tolva::removeTree(base);
        return ok ? 0 : 1;
    }

    const std::optional<SaveRestoreTimes> times = compareSaveRestore(work, rounds, "round");
    if (!times)
        return 1;
    std::printf("files: %d small + 2 x 64 MiB, rounds: %d\n", files, rounds);
    std::printf("median save: %.3f s, cp -a: %.3f s\n", times->save, times->cpSave);
    std::printf("median restore: %.3f s, rm -rf && cp -a: %.3f s\n", times->restore, times->cpRestore);
    std::printf("save_vs_cp_a: %.3f\n", times->save / times->cpSave);
    std::printf("restore_vs_cp_a: %.3f\n", times->restore / times->cpRestore);
    std::fflush(stdout);
    const bool ok = unchangedSaveVsCp(work.slot, work.live, work.cpDest, rounds)
                    && historyDiskUse(work.slot, work.live, files);
    std::fflush(stdout);
    restoreWithUndoVsRestore(work.slot, rounds);
    std::printf("verify_vs_cat: %.3f\n", verifyVsCat(work.install, tolva::slotBackupFolderPath(work.slot), rounds));
    tolva::removeTree(base);
    return ok ? 0 : 1;
}

// Room for the live tree, the backup, the cp -a copy and an undo entry at
// once, and to spare: files of 1 to 64 KiB, two of 64 MiB, eight times over.
std::uint64_t scratchBytes(int files)
{
    const std::uint64_t tree = static_cast<std::uint64_t>(files) * (33 << 10) + (128ULL << 20);
    return std::max<std::uint64_t>(8 * tree, 2ULL << 30);
}

// The save and restore comparison on a new file system of that kind; false
// when it could not run there.
bool compareOn(const std::string& kind, int files, int rounds)
{
    const tolva::Result<std::string> mountPoint = bench::mountScratch(kind, scratchBytes(files));
    if (!mountPoint) {
        std::fprintf(stderr, "%s: %s\n", kind.c_str(), mountPoint.error().message.c_str());
        return false;
    }
    std::fprintf(stderr, "%s: mounted on %s\n", kind.c_str(), mountPoint->c_str());
    const Workspace work(*mountPoint + "/bench");
    std::optional<SaveRestoreTimes> times;
    if (prepareWorkspace(work, files))
        times = compareSaveRestore(work, rounds, kind + " round");
    const tolva::Result<void> released = bench::releaseScratch();
    if (!released)
        std::fprintf(stderr, "%s: %s\n", kind.c_str(), released.error().message.c_str());
    if (!times) {
        std::fprintf(stderr, "%s: the comparison failed\n", kind.c_str());
        return false;
    }
    std::printf("%s: save_vs_cp_a %.2f restore_vs_cp_a %.2f\n", kind.c_str(), times->save / times->cpSave,
                times->restore / times->cpRestore);
    std::fflush(stdout);
    return true;
}

int runOnFileSystems(const std::vector<std::string>& kinds, int files, int rounds)
{
    bool allRan = true;
    for (const std::string& kind : kinds)
        allRan = compareOn(kind, files, rounds) && allRan;
    return allRan ? 0 : 1;
}

struct Options {
    int files = 20000;
    int rounds = 3;
    bool saveOnce = false;
    std::vector<std::string> fileSystems;
};

// Adds each kind of a comma list; false on one it does not know, or none.
bool addFileSystems(const std::string& list, std::vector<std::string>& kinds)
{
    std::istringstream names(list);
    bool added = false;
    for (std::string kind; std::getline(names, kind, ',');) {
        if (!bench::isScratchKind(kind)) {
            std::fprintf(stderr, "--fs: unknown file system '%s' (ext4, xfs, btrfs or tmpfs)\n", kind.c_str());
            return false;
        }
        kinds.push_back(kind);
        added = true;
    }
    return added;
}

std::optional<Options> parseOptions(int argc, char** argv)
{
    Options options;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--save-once") {
            options.saveOnce = true;
        } else if (arg == "--fs" || arg.rfind("--fs=", 0) == 0) {
            const std::string list = arg != "--fs" ? arg.substr(5) : i + 1 < argc ? argv[++i] : "";
            if (!addFileSystems(list, options.fileSystems))
                return std::nullopt;
        } else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos) {
            numbers.push_back(std::atoi(arg.c_str()));
        } else {
            return std::nullopt;
        }
    }
    if (numbers.size() > 2 || (options.saveOnce && !options.fileSystems.empty()))
        return std::nullopt;
    if (numbers.size() > 0 && numbers[0] > 0)
        options.files = numbers[0];
    if (numbers.size() > 1 && numbers[1] > 0)
        options.rounds = numbers[1];
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: backup_bench [files] [rounds] [--save-once | --fs ext4,xfs,btrfs,tmpfs ...]\n");
        return 2;
    }
    if (!options->fileSystems.empty())
        return runOnFileSystems(options->fileSystems, options->files, options->rounds);
    return runHere(options->files, options->rounds, options->saveOnce);
}
