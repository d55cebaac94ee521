// Times Tolva's start-up: from just before the built tolva executable is
// started as a child process to the first frame of its main window, with
// twelve assigned slots whose applications all have an icon of their own.
//
// Against it, the same for bare_window (bare_window.cpp), a Qt Widgets
// program built beside this one that shows a window of the main window's
// shape (menu bar, four tabs of twelve buttons) and nothing else, and
// reports its first frame in the same way. The two are started alternately,
// Tolva first in odd runs, as many times each.
//
//   startup_bench [runs=10] [hold_seconds=0]
//
// Prints the platform, two lines per run ("run N: X ms" for Tolva, "bare run
// N: X ms"), the medians as "startup_to_first_frame_ms: N" and
// "bare_qt_first_frame_ms: N", and their ratio (Tolva's over the bare
// window's) as "startup_vs_bare_qt: R". hold_seconds keeps each window open
// that long after its first frame, for a look or a screenshot.
//
// The platform: QT_QPA_PLATFORM's where it is set, else xcb where DISPLAY is
// set (Xvfb :7 will do), else offscreen.
//
// How the first frame is seen: the child gets the write end of a pipe and its
// number in TOLVA_FIRST_FRAME_FD; the window writes one byte there on the
// event loop's turn after its first paint event, by which time that frame has
// been painted and flushed to the platform (gui/first_frame_report.h). One way
// for every platform: offscreen has no screen to watch from outside, and under
// X a mapped window is not yet a painted one, while polling its pixels would
// add the polling's own delay. The clock starts before posix_spawn, so the
// figure includes loading the program and its libraries, QApplication, the
// store, the icons and the first layout and paint.
//
// The fixture, in a scratch folder removed at the end: a data folder (passed
// with --data-dir) whose store assigns slots 1 to 12 to desktop entries,
// each naming its own icon (Icon=startup-pad-NN) in a hicolor theme folder
// put last in XDG_DATA_DIRS after the system's, as an installed application
// would: odd slots PNG files (48 and 256 pixels), even slots SVG drawings.
// That folder has no icon-theme.cache (as where no package manager runs
// gtk-update-icon-cache), so Qt looks for each icon in each folder the
// system's hicolor index names, some 650: about 4 ms an icon on a 2-core VM.
// Each slot lists one settings file; nothing has been saved yet. HOME is the
// scratch folder's too, the language English.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "support/tolva_process.h"

namespace {

using tolva::test::TolvaFixture;
using tolva::test::writeFile;

constexpr int kSlots = 12;

std::string twoDigits(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

QColor colourOf(int slot)
{
    return QColor::fromHsv((slot - 1) * 360 / kSlots, 200, 220);
}

// A square of the slot's colour with a white disc, so that each shows.
void writePng(const std::string& path, int size, int slot)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colourOf(slot));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(size * 0.25, size * 0.25, size * 0.5, size * 0.5));
    painter.end();
    if (!image.save(QString::fromStdString(path), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

void writeSvg(const std::string& path, int slot)
{
    const std::string colour = colourOf(slot).name().toStdString();
    writeFile(path, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" viewBox=\"0 0 48 48\">"
                    "<rect x=\"2\" y=\"2\" width=\"44\" height=\"44\" rx=\"8\" fill=\""
                        + colour + "\"/><polygon points=\"24,10 38,36 10,36\" fill=\"#ffffff\"/></svg>\n");
}

// The twelve applications, their icons and the store; returns XDG_DATA_DIRS.
std::string makeFixture(const TolvaFixture& f)
{
    const std::string share = f.dir / "share";
    const std::string theme = share + "/icons/hicolor";
    bench::run("mkdir -p '" + share + "/applications' '" + theme + "/48x48/apps' '" + theme + "/256x256/apps' '" + theme
               + "/scalable/apps'");
    // Read only where the system has no hicolor theme of its own.
    writeFile(theme + "/index.theme",
              "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps,256x256/apps,scalable/apps\n\n"
              "[48x48/apps]\nSize=48\nType=Threshold\n\n[256x256/apps]\nSize=256\nType=Threshold\n\n"
              "[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    std::map<int, std::string> keys;
    std::map<int, std::string> names;
    tolva::StringListMap lists;
    for (int slot = 1; slot <= kSlots; ++slot) {
        const std::string number = twoDigits(slot);
        const std::string icon = "startup-pad-" + number;
        if (slot % 2) {
            writePng(theme + "/48x48/apps/" + icon + ".png", 48, slot);
            writePng(theme + "/256x256/apps/" + icon + ".png", 256, slot);
        } else {
            writeSvg(theme + "/scalable/apps/" + icon + ".svg", slot);
        }
        const std::string entry = share + "/applications/" + icon + ".desktop";
        writeFile(entry,
                  "[Desktop Entry]\nType=Application\nName=Pad " + number + "\nIcon=" + icon + "\nExec=/bin/true %U\n");
        const std::string settings = f.live + "/pad-" + number + ".conf";
        writeFile(settings, "setting=" + number + "\n");
        keys[slot] = number + "-" + entry;
        names[slot] = "Pad " + number;
        lists[keys[slot]] = {settings};
    }
    f.seed(keys, lists, names);
    return "/usr/local/share:/usr/share:" + share;
}

// One start of program with arguments: milliseconds from the spawn to the
// first frame's byte.
double timeOneStart(const TolvaFixture& f, const std::string& program, const std::vector<std::string>& arguments,
                    std::map<std::string, std::string> environment, int holdSeconds)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0 || ::fcntl(ends[1], F_SETFD, 0) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    environment["TOLVA_FIRST_FRAME_FD"] = std::to_string(ends[1]);
    const std::vector<std::string> lines = f.environment(environment);

    const bench::Clock::time_point start = bench::Clock::now();
    const pid_t child = tolva::test::spawnTolva(program, arguments, lines, f.dir / "out.txt", f.dir / "err.txt");
    ::close(ends[1]);
    pollfd wanted{ends[0], POLLIN, 0};
    char byte = 0;
    const bool painted = ::poll(&wanted, 1, 30000) == 1 && ::read(ends[0], &byte, 1) == 1;
    const double ms = bench::seconds(start) * 1000;
    ::close(ends[0]);

    if (painted && holdSeconds > 0)
        ::sleep(static_cast<unsigned>(holdSeconds));
    ::kill(child, SIGTERM);
    const int status = tolva::test::waitForExit(child);
    if (!painted || status != 0) {
        std::fprintf(stderr, "%s %s (exit status %d); its standard error:\n%s\n", program.c_str(),
                     painted ? "did not quit cleanly" : "showed no frame", status,
                     tolva::test::readFile(f.dir / "err.txt").c_str());
        std::exit(1);
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 10;
    const int holdSeconds = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;

    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const std::string platform = chosen && *chosen ? chosen : display && *display ? "xcb" : "offscreen";
    std::map<std::string, std::string> environment{{"QT_QPA_PLATFORM", platform}};
    std::string shown = platform;
    if (display && *display) {
        environment["DISPLAY"] = display;
        shown += std::string(" (DISPLAY=") + display + ")";
    }
    std::printf("platform: %s\n", shown.c_str());

    const TolvaFixture f;
    environment["XDG_DATA_DIRS"] = makeFixture(f);
    std::vector<double> times, bareTimes;
    for (int run = 1; run <= runs; ++run) {
        // Tolva first in odd runs, the bare window first in even ones.
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (run % 2 == 1))
                times.push_back(timeOneStart(f, f.program, {"--data-dir", f.data}, environment, holdSeconds));
            else
                bareTimes.push_back(timeOneStart(f, BARE_WINDOW_PATH, {}, environment, holdSeconds));
        }
        std::printf("run %d: %.1f ms\n", run, times.back());
        std::printf("bare run %d: %.1f ms\n", run, bareTimes.back());
        std::fflush(stdout);
    }
    std::printf("startup_to_first_frame_ms: %.1f\n", bench::median(times));
    std::printf("bare_qt_first_frame_ms: %.1f\n", bench::median(bareTimes));
    std::printf("startup_vs_bare_qt: %.3f\n", bench::median(times) / bench::median(bareTimes));
    return 0;
}
