// Times the drawer with a long preference list: a refresh of the real window
// (the table asks again for every row it shows, and repaints), adding one item
// (the list file is written and synced, then the table reloads) and removing
// the selected row, for lists of several sizes.
//
//   drawer_bench [entries=10000] [rounds=20]
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <QAbstractButton>
#include <QApplication>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "support/window_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

double medianMs(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double timeMs(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void measure(int entries, int rounds)
{
    constexpr const char* kKey = "01-/opt/Bench.app";
    tolva::test::WindowFixture f;
    tolva::StringList keys(12, "Unassigned");
    keys[0] = kKey;
    tolva::StringList list;
    for (int i = 0; i < entries; ++i)
        list.push_back("/home/someone/.config/bench/settings-file-" + std::to_string(i) + ".conf");
    f.seed(keys, tolva::StringList(12, "Bench"), {{kKey, list}});
    f.start();
    f.window->show();
    f.store->makeCurrent(1);
    QApplication::processEvents();

    std::vector<double> refresh, add, remove;
    for (int round = 0; round < rounds; ++round) {
        refresh.push_back(timeMs([&] {
            f.store->makeCurrent(1);  // the drawer shows the slot's list anew
            f.list()->viewport()->repaint();
        }));
        f.dialogs.choices.push_back(QStringList{QStringLiteral("/home/someone/.config/bench/added.conf")});
        add.push_back(timeMs([&] {
            f.addButton()->click();
            f.list()->viewport()->repaint();
        }));
        f.list()->selectRow(f.list()->model()->rowCount() - 1);
        remove.push_back(timeMs([&] {
            f.removeButton()->click();
            f.list()->viewport()->repaint();
        }));
    }
    std::printf("%6d entries: refresh %.2f ms, add one %.2f ms, remove one %.2f ms (medians of %d)\n", entries,
                medianMs(refresh), medianMs(add), medianMs(remove), rounds);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int entries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    for (int size : {100, entries})
        measure(size, rounds);
    return 0;
}
