#include "gui/qt_dialogs.h"

#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QtConcurrent>

#include "gui/input_discarder.h"
#include "gui/file_chooser.h"
#include "gui/report_dialog.h"

namespace tolva {
namespace {

// Carries the worker's progress to the window's thread as a signal.
class ProgressRelay : public QObject {
    Q_OBJECT

signals:
    void progressed(qint64 number, qint64 count, const QString& item);
};

}  // namespace

Answer QtDialogs::ask(const Alert& alert)
{
    QMessageBox box(parent_);
    box.setWindowTitle(QStringLiteral("Tolva"));
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.title);
    box.setInformativeText(alert.message);
    box.setIcon(QMessageBox::NoIcon);
    // The title reads as a heading above the message.
    box.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { font-weight: bold; }"));
    QPushButton* confirm = box.addButton(alert.confirmButton, QMessageBox::AcceptRole);
    QPushButton* alternate =
        alert.alternateButton ? box.addButton(*alert.alternateButton, QMessageBox::ActionRole) : nullptr;
    QPushButton* cancel = alert.cancelButton ? box.addButton(*alert.cancelButton, QMessageBox::RejectRole) : nullptr;
    box.setDefaultButton(confirm);
    box.setEscapeButton(cancel ? cancel : confirm);
    box.exec();
    if (box.clickedButton() == confirm)
        return Answer::Confirm;
    if (alternate && box.clickedButton() == alternate)
        return Answer::Alternate;
    return Answer::Cancel;
}

std::optional<QStringList> QtDialogs::chooseFiles(const FileChoice& choice)
{
    return runFileChooser(parent_, choice);
}

void QtDialogs::showReport(const QString& title, const QString& summary, const QString& details)
{
    ReportDialog dialog(parent_, title, summary, details);
    dialog.exec();
}

void QtDialogs::runWithProgress(const QString& title, const std::function<void(const ProgressCallback&)>& work)
{
    QProgressDialog dialog(parent_);
    dialog.setWindowTitle(QStringLiteral("Tolva"));
    dialog.setLabelText(title);
    dialog.setCancelButton(nullptr);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(400);  // shown only when the work takes more than a moment
    dialog.setRange(0, 0);

    ProgressRelay relay;
    QObject::connect(&relay, &ProgressRelay::progressed, &dialog,
                     [&dialog, title](qint64 number, qint64 count, const QString& item) {
                         dialog.setMaximum(static_cast<int>(count));
                         dialog.setValue(static_cast<int>(number - 1));
                         dialog.setLabelText(
                             QStringLiteral("%1\nItem %2 of %3:\n%4").arg(title).arg(number).arg(count).arg(item));
                     });

    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    // Paint and timer events go on, so the window keeps repainting; the
    // user's input is delivered and eaten until the work is done.
    const InputDiscarder discarder(parent_ ? parent_->window() : nullptr);
    watcher.setFuture(QtConcurrent::run([&work, &relay] {
        work([&relay](std::size_t number, std::size_t count, const std::string& item) {
            emit relay.progressed(qint64(number), qint64(count), QFile::decodeName(item.c_str()));
        });
    }));
    loop.exec();
}

}  // namespace tolva

#include "qt_dialogs.moc"
