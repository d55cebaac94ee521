#include "gui/first_frame_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cerrno>

namespace tolva {
namespace {

constexpr char kVariable[] = "TOLVA_FIRST_FRAME_FD";

// Watches the window's paint events; the first one starts the report.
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
            // The window paints before its children and the frame is flushed
            // after them: the event loop's next turn comes once it is shown.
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

}  // namespace

void reportFirstFrame(QWidget* window)
{
    bool valid = false;
    const int descriptor = qEnvironmentVariableIntValue(kVariable, &valid);
    qunsetenv(kVariable);
    // Kept from the programs Tolva starts too; a descriptor that is not open is ignored.
    if (valid && descriptor > 2 && ::fcntl(descriptor, F_SETFD, FD_CLOEXEC) == 0)
        new FirstFrameReporter(window, descriptor);
}

}  // namespace tolva
