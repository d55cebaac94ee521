#include "gui/qt_window_services.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <mutex>
#include <thread>

#include "gui/open_panel.h"
#include "gui/report_dialog.h"

namespace tolva {
namespace {

// Eats the user's input to every window for as long as it lives. Waiting
// input is not enough: held back, a click during long work would start
// another command once the work is done.
class InputDiscarder : public QObject {
public:
    explicit InputDiscarder(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~InputDiscarder() override { qApp->removeEventFilter(this); }
    InputDiscarder(const InputDiscarder&) = delete;
    InputDiscarder& operator=(const InputDiscarder&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            // The window manager's close button, or a close of the main window.
            if (event->spontaneous() || (window_ && (receiver == window_ || receiver == window_->windowHandle()))) {
                event->ignore();
                return true;
            }
            return false;
        default:
            // Mouse, key, wheel, touch, tablet and context menu events.
            return event->isInputEvent();
        }
    }

private:
    QPointer<QWidget> window_;
};

}  // namespace

int QtWindowServices::runAlertPanel(const QString& title, const QString& message, const QString& defaultButton,
                                    const std::optional<QString>& alternateButton,
                                    const std::optional<QString>& otherButton)
{
    QMessageBox box(parent_);
    box.setWindowTitle(QStringLiteral("Tolva"));
    box.setTextFormat(Qt::PlainText);
    box.setText(title);
    box.setInformativeText(message);
    box.setIcon(QMessageBox::NoIcon);
    // The title reads as a heading above the message.
    box.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { font-weight: bold; }"));
    QPushButton* primary = box.addButton(defaultButton, QMessageBox::AcceptRole);
    QPushButton* alternate = alternateButton ? box.addButton(*alternateButton, QMessageBox::ActionRole) : nullptr;
    QPushButton* other = otherButton ? box.addButton(*otherButton, QMessageBox::RejectRole) : nullptr;
    box.setDefaultButton(primary);
    box.setEscapeButton(other ? other : primary);
    box.exec();
    if (box.clickedButton() == primary)
        return kAlertDefault;
    if (alternate && box.clickedButton() == alternate)
        return kAlertAlternate;
    return kAlertOther;
}

std::optional<QStringList> QtWindowServices::runOpenPanel(const OpenPanelRequest& request)
{
    return runOpenPanelDialog(parent_, request);
}

void QtWindowServices::showReport(const QString& title, const QString& summary, const QString& details)
{
    ReportDialog dialog(parent_, title, summary, details);
    dialog.exec();
}

void QtWindowServices::runWithProgress(const QString& title,
                                       const std::function<void(const ProgressCallback&)>& work)
{
    struct Shared {
        std::mutex mutex;
        std::size_t number = 0, count = 0;
        std::string item;
        bool finished = false;
    };
    auto shared = std::make_shared<Shared>();

    QProgressDialog dialog(parent_);
    dialog.setWindowTitle(QStringLiteral("Tolva"));
    dialog.setLabelText(title);
    dialog.setCancelButton(nullptr);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(400);  // shown only when the work takes more than a moment
    dialog.setRange(0, 0);

    QEventLoop loop;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->finished) {
            loop.quit();
            return;
        }
        if (shared->count > 0) {
            dialog.setMaximum(static_cast<int>(shared->count));
            dialog.setValue(static_cast<int>(shared->number - 1));
            dialog.setLabelText(QStringLiteral("%1\nItem %2 of %3:\n%4")
                                    .arg(title)
                                    .arg(shared->number)
                                    .arg(shared->count)
                                    .arg(QFile::decodeName(shared->item.c_str())));
        }
    });

    std::thread worker([&work, shared] {
        work([shared](std::size_t number, std::size_t count, const std::string& item) {
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->number = number;
            shared->count = count;
            shared->item = item;
        });
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->finished = true;
    });
    // Paint and timer events go on, so the window keeps repainting; the
    // user's input is delivered and eaten until the work is done.
    const InputDiscarder discarder(parent_ ? parent_->window() : nullptr);
    poll.start();
    loop.exec();
    worker.join();
}

}  // namespace tolva
