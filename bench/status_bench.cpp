// Times the status of twelve saved slots (when each was saved, how many
// files changed since: the quick compare of every live entry with the save's
// record) against `find ITEMS -printf '%s %T@\n'` over the same live trees,
// which stats every entry too. Both warm, alternately, over several rounds.
//
//   status_bench [files per slot=20000] [rounds=5]
//
// Prints `status_seconds`, `find_seconds` and `status_vs_find` (the median
// of the rounds' ratios).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/backup/compare/compare.h"
#include "core/backup/engine.h"
#include "bench_support.h"

namespace {

using bench::Clock;
using bench::median;
using bench::run;
using bench::seconds;
constexpr int kSlots = 12;

void writeSmallFile(const std::string& path, int i)
{
    const std::string text = "setting" + std::to_string(i) + "=" + std::string(std::size_t(i % 200), 'x') + "\n";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

// Settings-like: small files in folders of a hundred, ten folders to a group.
void buildTree(const std::string& root, int files)
{
    ::mkdir(root.c_str(), 0755);
    for (int i = 0; i < files; ++i) {
        const std::string group = root + "/group" + std::to_string(i / 1000);
        const std::string folder = group + "/sub" + std::to_string(i / 100 % 10);
        if (i % 1000 == 0)
            ::mkdir(group.c_str(), 0755);
        if (i % 100 == 0)
            ::mkdir(folder.c_str(), 0755);
        writeSmallFile(folder + "/file" + std::to_string(i) + ".conf", i);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 20000;
    const int rounds = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 5;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/status-bench-XXXXXX";
    if (!::mkdtemp(base.data()))
        return 1;
    const std::string home = base + "/home";
    const std::string install = base + "/install";
    ::mkdir(home.c_str(), 0755);
    ::mkdir(install.c_str(), 0755);

    std::vector<tolva::SlotContext> slots;
    std::string items;
    for (int slot = 1; slot <= kSlots; ++slot) {
        const std::string live = home + "/app" + std::to_string(slot);
        std::fprintf(stderr, "slot %d: building and saving %d files\n", slot, files);
        buildTree(live, files);
        char key[32];
        std::snprintf(key, sizeof key, "%02d-/opt/App%d.app", slot, slot);
        slots.push_back(tolva::SlotContext{install, key, {live}, home});
        if (!tolva::saveSlot(slots.back()).allSucceeded()) {
            std::fprintf(stderr, "the save of slot %d failed\n", slot);
            return 1;
        }
        // A few changes since the save, so that the compare has something to tell.
        writeSmallFile(live + "/group0/sub0/file0.conf", 7777);
        writeSmallFile(live + "/group0/sub0/added.conf", 1);
        items += " '" + live + "'";
    }

    std::vector<double> ratios;
    std::vector<double> statusTimes;
    std::vector<double> findTimes;
    const std::string find = "find" + items + " -printf '%s %T@\\n' > /dev/null";
    run(find);  // warm
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        std::size_t changed = 0;
        for (const tolva::SlotContext& slot : slots)
            changed += tolva::statusOf(tolva::compareWithSave(slot, tolva::CompareDepth::Quick)).changedFiles;
        const double ours = seconds(start);
        if (changed != 2 * kSlots) {
            std::fprintf(stderr, "expected %d changed files, found %zu\n", 2 * kSlots, changed);
            return 1;
        }
        start = Clock::now();
        run(find);
        const double theirs = seconds(start);
        statusTimes.push_back(ours);
        findTimes.push_back(theirs);
        ratios.push_back(ours / theirs);
        std::fprintf(stderr, "round %d: status %.3f s, find %.3f s\n", round + 1, ours, theirs);
    }
    std::printf("status_seconds: %.3f\n", median(statusTimes));
    std::printf("find_seconds: %.3f\n", median(findTimes));
    std::printf("status_vs_find: %.3f\n", median(ratios));
    std::fflush(stdout);
    run("rm -rf '" + base + "'");
    return 0;
}
