// The least Qt Widgets program with the shape of Tolva's main window, for
// startup_bench to start beside tolva: a QMainWindow with a menu bar of three
// menus and a QTabWidget of four tabs, each a grid of twelve QPushButtons with
// text. No store, no icons, no drawer.
//
// It reports its first frame as Tolva does (gui/first_frame_report.cpp, copied
// here so as not to link the application in): where TOLVA_FIRST_FRAME_FD names
// an open descriptor, one byte is written to it on the event loop's turn after
// the window's first paint event. SIGTERM ends it with status 0.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <cerrno>

namespace {

constexpr char kVariable[] = "TOLVA_FIRST_FRAME_FD";

class FirstFrameReporter : public QObject {
public:
    FirstFrameReporter(QWidget* window, int descriptor) : QObject(window), descriptor_(descriptor)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                const char byte = 1;
                while (::write(descriptor_, &byte, 1) < 0 && errno == EINTR) {
                }
                ::close(descriptor_);
                deleteLater();
            });
        }
        return false;
    }

private:
    int descriptor_;
};

void reportFirstFrame(QWidget* window)
{
    bool valid = false;
    const int descriptor = qEnvironmentVariableIntValue(kVariable, &valid);
    qunsetenv(kVariable);
    if (valid && descriptor > 2 && ::fcntl(descriptor, F_SETFD, FD_CLOEXEC) == 0)
        new FirstFrameReporter(window, descriptor);
}

QWidget* buttonGrid(const QString& verb)
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    constexpr int kColumns = 4;
    for (int slot = 1; slot <= 12; ++slot)
        grid->addWidget(new QPushButton(QStringLiteral("%1 %2").arg(verb).arg(slot)), (slot - 1) / kColumns,
                        (slot - 1) % kColumns);
    return page;
}

}  // namespace

int main(int argc, char** argv)
{
    ::signal(SIGTERM, [](int) { ::_exit(0); });
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    for (const char* title : {"&File", "&Edit", "&Help"})
        window.menuBar()
            ->addMenu(QString::fromLatin1(title))
            ->addAction(QStringLiteral("&Quit"), &application, &QApplication::quit);
    auto* tabs = new QTabWidget;
    for (const char* verb : {"Save", "Restore", "Delete", "Configure"})
        tabs->addTab(buttonGrid(QString::fromLatin1(verb)), QString::fromLatin1(verb));
    window.setCentralWidget(tabs);
    reportFirstFrame(&window);
    window.show();
    return QApplication::exec();
}
