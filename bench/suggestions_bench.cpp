// Times the drawer's suggestions where homes are crowded: finding them in a
// configuration folder of many entries (each folder is listed once), and
// measuring a huge settings folder, whole and within the bound the drawer
// uses, so that the size of one folder never keeps the list waiting long.
//
//   suggestions_bench [config-entries=20000] [files=100000]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/desktop/settings_suggestions.h"
#include "bench_support.h"
#include "support/temp_dir.h"

namespace {

double medianMs(const std::function<void()>& work, int rounds)
{
    std::vector<double> values;
    for (int i = 0; i < rounds; ++i) {
        const auto start = bench::Clock::now();
        work();
        values.push_back(bench::seconds(start) * 1000);
    }
    return bench::median(values);
}

}  // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const int configEntries = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int files = argc > 2 ? std::atoi(argv[2]) : 100000;
    tolva::test::TempDir dir;
    const tolva::SettingsEnvironment env{dir / "home", "", "", "", ""};
    fs::create_directories(dir / "home/.config/benchapp");
    for (int i = 0; i < configEntries; ++i)
        fs::create_directory(dir / ("home/.config/other-" + std::to_string(i)));
    const std::string entry = dir / "benchapp.desktop";
    tolva::test::writeFile(entry, "[Desktop Entry]\nName=Bench App\nExec=benchapp %U\nStartupWMClass=BenchApp\n");

    // Spread over folders of a thousand files each, as real settings trees are.
    const std::string huge = dir / "home/.config/benchapp";
    for (int i = 0; i < files; ++i) {
        const std::string folder = huge + "/part-" + std::to_string(i / 1000);
        if (i % 1000 == 0)
            fs::create_directory(folder);
        tolva::test::writeFile(folder + "/f" + std::to_string(i), "x");
    }

    std::size_t found = 0;
    const double suggest = medianMs([&] { found = tolva::suggestSettingsLocations(entry, env).size(); }, 9);
    tolva::SettingsSize whole, bounded;
    const double wholeMs =
        medianMs([&] { whole = tolva::settingsSize(huge, std::numeric_limits<std::size_t>::max()); }, 3);
    const double boundedMs = medianMs([&] { bounded = tolva::settingsSize(huge); }, 3);

    std::printf("config_entries: %d\n", configEntries);
    std::printf("suggestions_found: %zu\n", found);
    std::printf("suggest_ms: %.2f\n", suggest);
    std::printf("files: %d\n", files);
    std::printf("size_whole_ms: %.2f\n", wholeMs);
    std::printf("size_whole_bytes: %llu\n", static_cast<unsigned long long>(whole.bytes));
    std::printf("size_bounded_ms: %.2f\n", boundedMs);
    std::printf("size_bounded_complete: %d\n", bounded.complete ? 1 : 0);
    std::printf("bounded_to_whole_ratio: %.3f\n", boundedMs / wholeMs);
    return 0;
}
