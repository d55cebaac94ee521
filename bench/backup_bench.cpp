// Times a save (no earlier backup) against `cp -a TREE DEST`, and a restore
// (live tree present) against `rm -rf LIVE && cp -a BACKUP LIVE`, alternately
// over several rounds. Ours syncs its data before swapping it in, so the
// cp and rsync sides are followed by `sync -f` on the same file system. Then,
// with the history on: a save of the unchanged tree against the same cp -a
// (unchanged_save_vs_cp_a); a save after 1 % of the small files changed (a
// fresh 1 % each round, new bytes and time) against `rsync -a
// --link-dest=PREVIOUS TREE/ NEW/` into a new folder, PREVIOUS being a cp -a
// made beforehand in the first round and the rsync folder of the round before
// after it (history_save_vs_rsync_link_dest); the disk use of ten saves with
// 1 % of the files changed between them against that of one save; a restore
// keeping its undo entry against one that does not; the undo of a restore
// (its own undo entry kept) against that restore (undo_restore_vs_restore);
// a check of the saved tree against its record against reading it with cat;
// and an export of the latest save (a new archive each time, removed after)
// against `tar --zstd -cf OUT -C SavedPrefs SLOT && sync OUT`, the same folder
// through zstd at its default level as our archive is (export_vs_tar_zstd),
// and the export encrypted with a passphrase against it
// (encrypted_export_vs_export): a warm-up of each first, not counted, then at
// least five rounds, the order turning each round.
//
// Then two realistic trees, each in a workspace of its own, in absolute
// milliseconds (medians): a browser-like profile, about 3,000 files of which
// 30 database files make about 410 MiB (SQLite's header then pages of
// pseudo-random bytes, not real databases), saved with no earlier backup and
// restored over the live tree (profile_save_ms, profile_restore_ms); and 200
// dotfiles with 20 links, each top entry a listed item, saved with no earlier
// backup (dotfiles_save_ms). Last, save_peak_memory_per_file_kb: what the peak
// resident memory (VmHWM) of a save grows by per file, from two --save-once
// children of this program at 10,000 and 40,000 files; and
// export_peak_kib_per_file, the same for an export, from two --export-once
// children, each less its own peak before the export.
//
//   backup_bench [files=20000] [rounds=3] [--save-once | --export-once] [--fs KIND[,KIND...]]...
//
// files: small files in the tree (plus two of 64 MiB); rounds: rounds of each
// comparison, whose medians are compared. rsync must be installed.
//
// --save-once builds the tree and runs one save only, then prints its own
// peak memory as "save peak memory (N files): X kB". --export-once builds
// and saves the tree in children of its own, so that their memory does not
// count, then exports the save and prints "export peak memory (N files): X
// kB, before it Y kB", its peak after the export and before.
//
// --fs (ext4, xfs, btrfs or tmpfs; repeated or a comma list) runs, once on each
// kind in turn, the save and restore comparison, the unchanged save and the
// save of 1 % changed, on a file system made for it: a sparse image in $TMPDIR
// (or /tmp) on a loop device, or a tmpfs, removed afterwards. It prints
// `KIND: save_vs_cp_a R restore_vs_cp_a R unchanged_save_vs_cp_a R
// history_save_vs_rsync_link_dest R` per kind, on one line. It needs root; a
// kind it cannot make is skipped with the reason on standard error, and the
// exit status is then 1. It does not go with --save-once or --export-once.
//
// Without --fs everything runs in $TMPDIR (or /tmp). A wrong argument prints
// the usage and exits with 2. tar must take --zstd and zstd be installed.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/backup/engine.h"
#include "core/backup/history/history.h"
#include "core/backup/history/undo.h"
#include "core/backup/journal/background_cleanup.h"
#include "core/backup/undo_operation.h"
#include "core/backup/verify.h"
#include "core/format/slot_keys.h"
#include "core/fs/fileops.h"
#include "core/transfer/import_plan.h"
#include "core/transfer/slot_export.h"
#include "core/transfer/slot_import.h"
#include "bench_support.h"
#include "fixture_trees.h"
#include "scratch_fs.h"

namespace {

using bench::Clock;
using bench::median;
using bench::run;
using bench::seconds;
using bench::writeBytes;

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

// A save, timed to its report (took, when given). The copies it did not
// read (reflinks, files with holes) are hashed after the report, in the
// background, as the user goes on: that check is waited for untimed, so that
// the next operation does not count it, and its own time is told.
tolva::Report saveTimed(const tolva::SlotContext& slot, double* took = nullptr)
{
    const auto start = Clock::now();
    tolva::Report report = tolva::saveSlot(slot);
    if (took)
        *took = seconds(start);
    const auto checkStart = Clock::now();
    for (const std::string& line : tolva::backgroundCleanup().wait())
        std::fprintf(stderr, "check after the save: %s\n", line.c_str());
    if (const double check = seconds(checkStart); check >= 0.001)
        std::printf("  (then its check after the report: %.3f s)\n", check);
    return report;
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

// A restore keeping its undo entry, then the undo of that restore (which
// keeps an entry of its own), each round; the entries are dropped after each
// round, untimed. Both leave their removals to the clean-up after the report,
// as the window and the command line have them do; it runs untimed. The
// ratio of their medians, or nothing when one failed.
std::optional<double> undoRestoreVsRestore(tolva::SlotContext slot, int rounds)
{
    tolva::ListedItems listed;
    listed.add(tolva::slotBackupFolderName(slot.slotKey), slot.items);
    slot.cleanUpLater = true;
    tolva::UndoOptions options{listed};
    options.cleanUpLater = true;
    std::vector<double> restores, undos;
    for (int round = 0; round < rounds; ++round) {
        run("sync");
        auto start = Clock::now();
        if (!reportOk(tolva::restoreSlot(slot), "restore"))
            return std::nullopt;
        restores.push_back(seconds(start));
        tolva::backgroundCleanup().wait();
        const std::optional<tolva::UndoEntry> entry = tolva::latestUndoEntry(slot.installFolder, listed);
        if (!entry) {
            std::fprintf(stderr, "undo: the restore left no undo entry\n");
            return std::nullopt;
        }
        run("sync");
        start = Clock::now();
        if (!reportOk(tolva::undo(slot.installFolder, slot.homeFolder, *entry, options), "undo"))
            return std::nullopt;
        undos.push_back(seconds(start));
        tolva::backgroundCleanup().wait();
        tolva::removeTree(tolva::historyFolderPath(slot.installFolder));
        std::printf("round %d: undo of the restore %.3f s, restore %.3f s\n", round + 1, undos.back(), restores.back());
        std::fflush(stdout);
    }
    std::printf("median undo of a restore: %.3f s, restore: %.3f s\n", median(undos), median(restores));
    return median(undos) / median(restores);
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
// history, against cp -a of the same tree; their ratio, or nothing when ours
// failed.
std::optional<double> unchangedSaveVsCp(const tolva::SlotContext& slot, const std::string& live,
                                        const std::string& cpDest, int rounds, const std::string& label)
{
    tolva::removeTree(tolva::backupFolderPath(slot.installFolder));
    letTimesSettle();
    if (!reportOk(saveTimed(slot), "save"))
        return std::nullopt;
    std::vector<double> ours, cp;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            run("sync");
            const auto start = Clock::now();
            if ((turn == 0) == (round % 2 == 0)) {
                double took = 0;
                if (!reportOk(saveTimed(slot, &took), "unchanged save"))
                    return std::nullopt;
                ours.push_back(took);
            } else {
                run("cp -a " + quoted(live) + " " + quoted(cpDest) + " && sync -f " + quoted(cpDest));
                cp.push_back(seconds(start));
                tolva::removeTree(cpDest);
            }
        }
    }
    std::printf("%smedian unchanged save with history: %.3f s, cp -a: %.3f s\n", label.c_str(), median(ours),
                median(cp));
    std::fflush(stdout);
    return median(ours) / median(cp);
}

// Rewrites the files of `which` with new bytes of the same length, so that
// their content and time change.
void rewriteFiles(const std::string& live, const std::vector<int>& which, int round)
{
    for (const int i : which) {
        const std::string path = bench::settingsFilePath(live, i);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            std::perror(path.c_str());
            std::exit(1);
        }
        const std::string bytes(static_cast<std::size_t>(st.st_size), static_cast<char>('A' + round % 26));
        writeBytes(path, bytes.data(), bytes.size());
    }
}

// With the history on, a save after 1 % of the small files changed (a fresh
// 1 % each round) against rsync -a --link-dest of the tree into a new folder
// beside its previous copy: at first a cp -a made beforehand, then the
// folder of the round before (the older one removed, untimed). Their ratio,
// or nothing when ours failed.
std::optional<double> historySaveVsRsync(const tolva::SlotContext& slot, const std::string& live,
                                         const std::string& snapshots, int files, int rounds, const std::string& label)
{
    tolva::removeTree(tolva::backupFolderPath(slot.installFolder));
    tolva::removeTree(snapshots);
    ::mkdir(snapshots.c_str(), 0755);
    std::string previous = snapshots + "/0";
    run("cp -a " + quoted(live) + " " + quoted(previous) + " && sync -f " + quoted(previous));
    letTimesSettle();
    if (!reportOk(saveTimed(slot), "save"))
        return std::nullopt;
    std::vector<int> order(static_cast<std::size_t>(files));
    for (int i = 0; i < files; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    const std::size_t perRound = std::max(1, files / 100);
    std::vector<double> ours, rsync;
    for (int round = 0; round < rounds; ++round) {
        const std::size_t first = (static_cast<std::size_t>(round) * perRound) % order.size();
        std::vector<int> changed;
        for (std::size_t k = 0; k < perRound; ++k)
            changed.push_back(order[(first + k) % order.size()]);
        rewriteFiles(live, changed, round);
        letTimesSettle();
        const std::string next = snapshots + "/" + std::to_string(round + 1);
        for (int turn = 0; turn < 2; ++turn) {
            run("sync");
            const auto start = Clock::now();
            if ((turn == 0) == (round % 2 == 0)) {
                double took = 0;
                if (!reportOk(saveTimed(slot, &took), "save after changes"))
                    return std::nullopt;
                ours.push_back(took);
            } else {
                run("rsync -a --link-dest=" + quoted(previous) + " " + quoted(live + "/") + " " + quoted(next + "/")
                    + " && sync -f " + quoted(next));
                rsync.push_back(seconds(start));
            }
        }
        tolva::removeTree(previous);
        previous = next;
        std::printf("%sround %d: save of 1 %% changed %.3f s (rsync --link-dest %.3f s)\n", label.c_str(), round + 1,
                    ours.back(), rsync.back());
        std::fflush(stdout);
    }
    tolva::removeTree(snapshots);
    std::printf("%smedian save of 1 %% changed with history: %.3f s, rsync -a --link-dest: %.3f s\n", label.c_str(),
                median(ours), median(rsync));
    std::fflush(stdout);
    return median(ours) / median(rsync);
}

// Ten saves, 1 % of the small files rewritten (same length, new bytes)
// between them: what the backup folder and its history take on disk.
bool historyDiskUse(const tolva::SlotContext& slot, const std::string& live, int files)
{
    const std::string saved = tolva::backupFolderPath(slot.installFolder);
    tolva::removeTree(saved);
    letTimesSettle();
    const double freeBefore = freeBytes(slot.installFolder);
    if (!reportOk(saveTimed(slot), "save"))
        return false;
    const long long one = diskUse(saved);
    const double freeAfterOne = freeBytes(slot.installFolder);
    std::mt19937 random(7);
    for (int save = 1; save < 10; ++save) {
        for (int changed = 0; changed < files / 100; ++changed) {
            const int i = static_cast<int>(random() % static_cast<unsigned>(files));
            const std::string path = bench::settingsFilePath(live, i);
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0)
                return false;
            const std::string bytes(static_cast<std::size_t>(st.st_size), static_cast<char>('a' + save));
            writeBytes(path, bytes.data(), bytes.size());
        }
        if (!reportOk(saveTimed(slot), "save"))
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

// Builds a tree in a child, so that its buffers do not count in our peak
// memory, then puts it on disk.
bool prepareWorkspace(const Workspace& work, const std::string& what,
                      const std::function<void(const std::string&)>& build)
{
    for (const std::string& folder : {work.base, work.home, work.install})
        ::mkdir(folder.c_str(), 0755);
    std::fprintf(stderr, "building %s in %s\n", what.c_str(), work.live.c_str());
    std::fflush(nullptr);
    const pid_t builder = ::fork();
    if (builder == 0) {
        build(work.live);
        std::_Exit(0);
    }
    int status = 0;
    if (builder < 0 || ::waitpid(builder, &status, 0) != builder || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    run("sync");
    return true;
}

bool prepareWorkspace(const Workspace& work, int files)
{
    return prepareWorkspace(work, std::to_string(files) + " files",
                            [files](const std::string& root) { bench::buildSettingsTree(root, files); });
}

// The entries at the top of folder, sorted: each its own listed item, as a
// set of dotfiles is listed.
std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> entries;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::string name = entry->d_name; name != "." && name != "..")
                entries.push_back(folder + "/" + name);
        ::closedir(dir);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Each timing is untimed preparation (clearing the earlier copy, sync), then
// the timed part: seconds, or nothing when ours failed.
using Timing = std::optional<double>;

Timing timeOurSave(const Workspace& work)
{
    tolva::removeTree(tolva::slotBackupFolderPath(work.slot));
    run("sync");
    double took = 0;
    if (!reportOk(saveTimed(work.slot, &took), "save"))
        return std::nullopt;
    return took;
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

// The export of the workspace slot's latest save into archive, with the
// passphrase when given.
tolva::ExportRequest exportRequest(const Workspace& work, const std::string& archive,
                                   const std::optional<std::string>& passphrase)
{
    tolva::ExportRequest request{work.install, work.home, archive, {{1, work.slot.slotKey, "Bench", work.slot.items}}};
    request.passphrase = passphrase;
    return request;
}

bool exportOk(const tolva::Result<tolva::ExportResult>& result)
{
    if (!result)
        std::fprintf(stderr, "export: %s\n", result.error().message.c_str());
    else if (!result->left.empty() || !result->unsaved.empty())
        std::fprintf(stderr, "export: left out %zu entries, %zu slots unsaved\n", result->left.size(),
                     result->unsaved.size());
    return result && result->left.empty() && result->unsaved.empty();
}

double fileMiB(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) / 1048576.0 : 0;
}

// The size of the archive the last timing made, before it was removed.
double lastArchiveMiB = 0;

// An export into a new file (it syncs the file before naming it), removed
// after, untimed.
Timing timeExport(const Workspace& work, const std::optional<std::string>& passphrase)
{
    const std::string archive = work.base + (passphrase ? "/export-sealed.tar.zst" : "/export.tar.zst");
    run("sync");
    const auto start = Clock::now();
    const tolva::Result<tolva::ExportResult> result = tolva::exportSlots(exportRequest(work, archive, passphrase));
    const double took = seconds(start);
    if (!exportOk(result))
        return std::nullopt;
    lastArchiveMiB = fileMiB(archive);
    ::unlink(archive.c_str());
    return took;
}

// tar --zstd (GNU tar piping to zstd at its default level) of the slot
// folder the export reads, then `sync FILE`: an fsync of the archive, as the
// export does its own.
Timing timeTarZstd(const Workspace& work)
{
    const std::string archive = work.base + "/tar.tar.zst";
    run("sync");
    const auto start = Clock::now();
    run("tar --zstd -cf " + quoted(archive) + " -C " + quoted(tolva::backupFolderPath(work.install)) + " "
        + quoted(tolva::slotBackupFolderName(work.slot.slotKey)) + " && sync " + quoted(archive));
    const double took = seconds(start);
    lastArchiveMiB = fileMiB(archive);
    ::unlink(archive.c_str());
    return took;
}

Timing timeExportPlain(const Workspace& work)
{
    return timeExport(work, std::nullopt);
}

// libsodium's interactive Argon2id cost, the one exports use.
Timing timeExportSealed(const Workspace& work)
{
    return timeExport(work, std::string("bench passphrase"));
}

// Medians over the rounds, in seconds.
struct ExportTimes {
    double plain;
    double tar;
    double sealed;
};

// The export of the latest save, tar --zstd of its folder and the encrypted
// export, after a warm-up of each (not counted); the order turns by one each
// round. One line per round; nothing when ours failed.
std::optional<ExportTimes> compareExport(const Workspace& work, int rounds)
{
    Timing (*const kinds[3])(const Workspace&) = {timeExportPlain, timeTarZstd, timeExportSealed};
    std::vector<double> times[3];
    for (int round = 0; round <= rounds; ++round) {
        double took[3] = {};
        double mib[3] = {};
        for (int turn = 0; turn < 3; ++turn) {
            const int kind = (turn + round) % 3;
            const Timing timing = kinds[kind](work);
            if (!timing)
                return std::nullopt;
            took[kind] = *timing;
            mib[kind] = lastArchiveMiB;
        }
        if (round == 0) {
            std::printf("export warm-up: export %.3f s (tar --zstd %.3f s), encrypted export %.3f s; archives of "
                        "%.1f MiB (%.1f MiB), %.1f MiB\n",
                        took[0], took[1], took[2], mib[0], mib[1], mib[2]);
        } else {
            for (int kind = 0; kind < 3; ++kind)
                times[kind].push_back(took[kind]);
            std::printf("export round %d: export %.3f s (tar --zstd %.3f s), encrypted export %.3f s\n", round, took[0],
                        took[1], took[2]);
        }
        std::fflush(stdout);
    }
    return ExportTimes{median(times[0]), median(times[1]), median(times[2])};
}

// An import of the export into a new data folder under another home
// (checked against its records, its record written, synced) against
// tar --zstd -xf of the same file into a new folder, then a sync of that
// file system, as the import syncs its own; each removed after, untimed.
// A warm-up of each first, then alternating; the medians, in seconds.
std::optional<std::pair<double, double>> compareImport(const Workspace& work, int rounds)
{
    const std::string archive = work.base + "/import.tar.zst";
    if (!exportOk(tolva::exportSlots(exportRequest(work, archive, std::nullopt))))
        return std::nullopt;
    const tolva::Result<tolva::ExportDescription> description = tolva::readExportDescription(archive, std::nullopt);
    if (!description)
        return std::nullopt;
    std::array<tolva::SlotHere, 12> here;
    here.fill({tolva::kUnassigned, tolva::kUnassigned, {}});
    const std::string into = work.base + "/import-into";
    const auto timeImport = [&]() -> Timing {
        ::mkdir(into.c_str(), 0700);
        tolva::ImportRequest request{into, archive, std::nullopt,
                                     tolva::planImport(*description, here, work.base + "/other-home", {})};
        run("sync");
        const auto start = Clock::now();
        const tolva::Result<tolva::ImportReport> report = tolva::importArchive(request);
        const double took = seconds(start);
        const bool ok = report && report->saves.size() == 1 && report->refusedSaves.empty();
        if (!ok)
            std::fprintf(stderr, "import: %s\n",
                         report ? (report->refusedSaves.empty() ? "no save" : report->refusedSaves[0].reason.c_str())
                                : report.error().message.c_str());
        tolva::removeTree(into);
        return ok ? Timing(took) : std::nullopt;
    };
    const auto timeTarX = [&]() -> Timing {
        ::mkdir(into.c_str(), 0700);
        run("sync");
        const auto start = Clock::now();
        run("tar --zstd -xf " + quoted(archive) + " -C " + quoted(into) + " && sync -f " + quoted(into));
        const double took = seconds(start);
        tolva::removeTree(into);
        return took;
    };
    std::vector<double> ours, theirs;
    for (int round = 0; round <= rounds; ++round) {
        const bool oursFirst = round % 2 == 0;
        const Timing first = oursFirst ? timeImport() : timeTarX();
        const Timing second = oursFirst ? timeTarX() : timeImport();
        if (!first || !second)
            return std::nullopt;
        const double importTook = oursFirst ? *first : *second;
        const double tarTook = oursFirst ? *second : *first;
        if (round == 0) {
            std::printf("import warm-up: import %.3f s (tar --zstd -xf %.3f s)\n", importTook, tarTook);
        } else {
            ours.push_back(importTook);
            theirs.push_back(tarTook);
            std::printf("import round %d: import %.3f s (tar --zstd -xf %.3f s)\n", round, importTook, tarTook);
        }
        std::fflush(stdout);
    }
    ::unlink(archive.c_str());
    return std::make_pair(median(ours), median(theirs));
}

// The peak resident memory (VmHWM) of this process so far, in KiB.
long peakResidentKiB()
{
    long peak = -1;
    if (std::FILE* proc = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, proc))
            if (std::string(line).rfind("VmHWM:", 0) == 0)
                peak = std::strtol(line + 6, nullptr, 10);
        std::fclose(proc);
    }
    return peak;
}

// The save in a child, so that its memory does not count in ours, then one
// export, then our own peak memory before and after it.
bool exportOnceWithPeak(const Workspace& work, int files)
{
    std::fflush(nullptr);
    const pid_t saver = ::fork();
    if (saver == 0)
        std::_Exit(reportOk(saveTimed(work.slot), "save") ? 0 : 1);
    int status = 0;
    if (saver < 0 || ::waitpid(saver, &status, 0) != saver || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    const long before = peakResidentKiB();
    const std::string archive = work.base + "/export.tar.zst";
    const bool ok = exportOk(tolva::exportSlots(exportRequest(work, archive, std::nullopt)));
    ::unlink(archive.c_str());
    std::printf("export peak memory (%d files): %ld kB, before it %ld kB\n", files, peakResidentKiB(), before);
    return ok;
}

// One save, then our own peak memory, without the tree builder child that
// time -v folds in.
bool saveOnceWithPeak(const Workspace& work, int files)
{
    const bool ok = reportOk(saveTimed(work.slot), "save");
    if (std::FILE* proc = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, proc))
            if (std::string(line).rfind("VmHWM:", 0) == 0)
                std::printf("save peak memory (%d files): %s", files, line + 6);
        std::fclose(proc);
    }
    return ok;
}

// What a child run of this program with a tree of that many files and the
// flag (--save-once, --export-once) prints; nothing when it failed.
std::optional<std::string> childOutput(int files, const char* flag)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return std::nullopt;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        const std::string count = std::to_string(files);
        ::execl("/proc/self/exe", "backup_bench", count.c_str(), flag, static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(ends[1]);
    std::string output;
    char chunk[512];
    for (ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) > 0;)
        output.append(chunk, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a %s child failed\n", flag);
        return std::nullopt;
    }
    return output;
}

// The first number after prefix in output, or nothing.
std::optional<long> numberAfter(const std::string& output, const std::string& prefix)
{
    const std::size_t at = output.find(prefix);
    if (at == std::string::npos)
        return std::nullopt;
    return std::strtol(output.c_str() + at + prefix.size(), nullptr, 10);
}

// The peak resident memory, in KiB, of a child run of this program that
// saves a tree of that many files (--save-once), from the line it prints;
// nothing when it failed.
std::optional<long> childSavePeakKiB(int files)
{
    const std::optional<std::string> output = childOutput(files, "--save-once");
    return output ? numberAfter(*output, "save peak memory (" + std::to_string(files) + " files):") : std::nullopt;
}

// What a save's peak memory grows by per file: two child saves of 10,000 and
// 40,000 files; nothing when one failed.
std::optional<double> savePeakMemoryPerFileKiB()
{
    constexpr int kSmall = 10000;
    constexpr int kLarge = 40000;
    const std::optional<long> small = childSavePeakKiB(kSmall);
    const std::optional<long> large = small ? childSavePeakKiB(kLarge) : std::nullopt;
    if (!large)
        return std::nullopt;
    std::printf("save peak memory: %ld KiB at %d files, %ld KiB at %d files\n", *small, kSmall, *large, kLarge);
    return static_cast<double>(*large - *small) / (kLarge - kSmall);
}

// The peak resident memory of a child run of this program (--export-once)
// that exports a saved tree of that many files, and its peak before the
// export (the same process with the tree saved by a child of its own), in KiB.
struct ExportPeak {
    long peak;
    long before;
};

std::optional<ExportPeak> childExportPeakKiB(int files)
{
    const std::optional<std::string> output = childOutput(files, "--export-once");
    if (!output)
        return std::nullopt;
    const std::optional<long> peak = numberAfter(*output, "export peak memory (" + std::to_string(files) + " files):");
    const std::optional<long> before = numberAfter(*output, "kB, before it");
    if (!peak || !before)
        return std::nullopt;
    return ExportPeak{*peak, *before};
}

// What an export's peak memory grows by per file, as for the save: two child
// exports of 10,000 and 40,000 files, each peak less the same child's before
// the export; nothing when one failed.
std::optional<double> exportPeakMemoryPerFileKiB()
{
    constexpr int kSmall = 10000;
    constexpr int kLarge = 40000;
    const std::optional<ExportPeak> small = childExportPeakKiB(kSmall);
    const std::optional<ExportPeak> large = small ? childExportPeakKiB(kLarge) : std::nullopt;
    if (!large)
        return std::nullopt;
    std::printf("export peak memory: %ld KiB at %d files (%ld KiB before the export, so %ld KiB more), %ld KiB at %d "
                "files (%ld KiB before, %ld KiB more)\n",
                small->peak, kSmall, small->before, small->peak - small->before, large->peak, kLarge, large->before,
                large->peak - large->before);
    return static_cast<double>((large->peak - large->before) - (small->peak - small->before)) / (kLarge - kSmall);
}

// Milliseconds, medians of the rounds.
struct FixtureTimes {
    double save;
    double restore;
};

// First saves (no earlier backup) and, withRestore, restores over the live
// tree of one of the realistic trees, in a workspace of its own under base,
// removed at the end; nothing when ours failed. eachEntryListed lists each
// entry at the top of the tree as an item, instead of the tree as one.
std::optional<FixtureTimes> timeFixture(const std::string& base, const std::string& name,
                                        const std::function<void(const std::string&)>& build, bool eachEntryListed,
                                        bool withRestore, int rounds)
{
    Workspace work(base + "/" + name);
    if (!prepareWorkspace(work, name, build))
        return std::nullopt;
    if (eachEntryListed)
        work.slot.items = entriesOf(work.live);
    std::vector<double> saves, restores;
    for (int round = 0; round < rounds; ++round) {
        const Timing save = timeOurSave(work);
        const Timing restore = save && withRestore ? timeOurRestore(work) : Timing(0);
        if (!save || !restore)
            return std::nullopt;
        saves.push_back(*save * 1000);
        restores.push_back(*restore * 1000);
        std::printf("%s round %d: save %.1f ms", name.c_str(), round + 1, saves.back());
        if (withRestore)
            std::printf(", restore %.1f ms", restores.back());
        std::printf("\n");
        std::fflush(stdout);
    }
    tolva::removeTree(work.base);
    return FixtureTimes{median(saves), median(restores)};
}

// The profile and the dotfiles; false when ours failed.
bool timeRealisticTrees(const std::string& base, int rounds)
{
    const std::optional<FixtureTimes> profile = timeFixture(base, "profile", bench::buildProfile, false, true, rounds);
    if (profile) {
        std::printf("profile_save_ms: %.1f\n", profile->save);
        std::printf("profile_restore_ms: %.1f\n", profile->restore);
    }
    const std::optional<FixtureTimes> dotfiles =
        timeFixture(base, "dotfiles", bench::buildDotfiles, true, false, rounds);
    if (dotfiles)
        std::printf("dotfiles_save_ms: %.1f\n", dotfiles->save);
    std::fflush(stdout);
    return profile && dotfiles;
}

// What a child run of this program does instead of the benchmark, and then
// prints its peak memory.
enum class Once { Nothing, Save, Export };

// Everything, in a temporary folder where it is.
int runHere(int files, int rounds, Once once)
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
    if (once != Once::Nothing) {
        const bool ok = once == Once::Save ? saveOnceWithPeak(work, files) : exportOnceWithPeak(work, files);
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
    const std::optional<double> unchanged = unchangedSaveVsCp(work.slot, work.live, work.cpDest, rounds, "");
    if (unchanged)
        std::printf("unchanged_save_vs_cp_a: %.3f\n", *unchanged);
    const std::optional<double> changed =
        historySaveVsRsync(work.slot, work.live, work.base + "/rsync", files, rounds, "");
    if (changed)
        std::printf("history_save_vs_rsync_link_dest: %.3f\n", *changed);
    bool ok = unchanged && changed && historyDiskUse(work.slot, work.live, files);
    std::fflush(stdout);
    restoreWithUndoVsRestore(work.slot, rounds);
    const std::optional<double> undone = undoRestoreVsRestore(work.slot, rounds);
    if (undone)
        std::printf("undo_restore_vs_restore: %.3f\n", *undone);
    ok = ok && undone;
    std::printf("verify_vs_cat: %.3f\n", verifyVsCat(work.install, tolva::slotBackupFolderPath(work.slot), rounds));
    std::fflush(stdout);
    // At least five rounds: the export's medians are compared by themselves.
    const std::optional<ExportTimes> exported = compareExport(work, std::max(rounds, 5));
    if (exported) {
        std::printf("median export: %.3f s, tar --zstd: %.3f s, encrypted export: %.3f s\n", exported->plain,
                    exported->tar, exported->sealed);
        std::printf("export_vs_tar_zstd: %.3f\n", exported->plain / exported->tar);
        std::printf("encrypted_export_vs_export: %.3f\n", exported->sealed / exported->plain);
        std::fflush(stdout);
    }
    ok = ok && exported;
    const std::optional<std::pair<double, double>> imported = compareImport(work, std::max(rounds, 5));
    if (imported) {
        std::printf("median import: %.3f s, tar --zstd -xf: %.3f s\n", imported->first, imported->second);
        std::printf("import_vs_tar_x: %.3f\n", imported->first / imported->second);
        std::fflush(stdout);
    }
    ok = ok && imported;
    tolva::removeTree(work.home);
    tolva::removeTree(work.install);
    ok = timeRealisticTrees(base, rounds) && ok;
    tolva::removeTree(base);
    const std::optional<double> perFile = savePeakMemoryPerFileKiB();
    if (perFile)
        std::printf("save_peak_memory_per_file_kb: %.3f\n", *perFile);
    const std::optional<double> exportPerFile = exportPeakMemoryPerFileKiB();
    if (exportPerFile)
        std::printf("export_peak_kib_per_file: %.3f\n", *exportPerFile);
    return ok && perFile && exportPerFile ? 0 : 1;
}

// Room for the live tree, the backup, the cp -a copy and an undo entry at
// once, the rsync copies and the saves kept in the history, and to spare:
// files of 1 to 64 KiB, two of 64 MiB, twelve times over.
std::uint64_t scratchBytes(int files)
{
    const std::uint64_t tree = static_cast<std::uint64_t>(files) * (33 << 10) + (128ULL << 20);
    return std::max<std::uint64_t>(12 * tree, 3ULL << 30);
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
    std::optional<double> unchanged, changed;
    if (prepareWorkspace(work, files))
        times = compareSaveRestore(work, rounds, kind + " round");
    if (times)
        unchanged = unchangedSaveVsCp(work.slot, work.live, work.cpDest, rounds, kind + " ");
    if (unchanged)
        changed = historySaveVsRsync(work.slot, work.live, work.base + "/rsync", files, rounds, kind + " ");
    const tolva::Result<void> released = bench::releaseScratch();
    if (!released)
        std::fprintf(stderr, "%s: %s\n", kind.c_str(), released.error().message.c_str());
    if (!changed) {
        std::fprintf(stderr, "%s: the comparison failed\n", kind.c_str());
        return false;
    }
    std::printf("%s: save_vs_cp_a %.2f restore_vs_cp_a %.2f unchanged_save_vs_cp_a %.2f "
                "history_save_vs_rsync_link_dest %.2f\n",
                kind.c_str(), times->save / times->cpSave, times->restore / times->cpRestore, *unchanged, *changed);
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
    Once once = Once::Nothing;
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
        if (arg == "--save-once" || arg == "--export-once") {
            if (options.once != Once::Nothing)
                return std::nullopt;
            options.once = arg == "--save-once" ? Once::Save : Once::Export;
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
    if (numbers.size() > 2 || (options.once != Once::Nothing && !options.fileSystems.empty()))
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
        std::fprintf(
            stderr,
            "usage: backup_bench [files] [rounds] [--save-once | --export-once | --fs ext4,xfs,btrfs,tmpfs ...]\n");
        return 2;
    }
    if (!options->fileSystems.empty())
        return runOnFileSystems(options->fileSystems, options->files, options->rounds);
    return runHere(options->files, options->rounds, options->once);
}
