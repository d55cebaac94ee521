#include "gui/qt_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>

#include "gui/application_chooser.h"
#include "gui/async_task.h"
#include "gui/export_dialog.h"
#include "gui/file_chooser.h"
#include "gui/import_preview.h"
#include "gui/input_discarder.h"
#include "gui/report_dialog.h"
#include "gui/save_chooser.h"

namespace tolva {
namespace {

// Carries the worker's progress to the window's thread as a signal.
class ProgressRelay : public QObject {
    Q_OBJECT

signals:
    void progressed(qint64 number, qint64 count, const QString& item);
    void dataProgressed(quint64 done, quint64 total);
};

// A modal progress dialog without a Cancel button, shown once the work
// takes more than a moment.
void setUpProgress(QProgressDialog& dialog, const QString& title)
{
    dialog.setWindowTitle(QStringLiteral("Tolva"));
    dialog.setLabelText(title);
    dialog.setCancelButton(nullptr);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(400);
    dialog.setRange(0, 0);
}

// Runs work on a worker thread and returns when it is done. Paint and timer
// events go on, so the window keeps repainting; the user's input is
// delivered and eaten until the work is done.
void runOnWorker(QWidget* parent, const std::function<void()>& work)
{
    const InputDiscarder discarder(parent ? parent->window() : nullptr);
    runAndWait(work);
}

// A message box sizes itself to its text alone, which leaves a short
// notice too narrow for its window title beside the title bar's buttons: the
// title then reads "…". The text label is given the width the title needs,
// never more than the screen has.
void widenForTitle(QMessageBox& box)
{
    const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
    // The title bar's icon and its three buttons (minimize, maximize, close),
    // squares some three lines of text high as desktops draw them, and a
    // line's padding at either end.
    const int titleBar = titleFont.horizontalAdvance(box.windowTitle()) + (4 * 3 + 2) * titleFont.height();
    int available = 1024;
    if (const QScreen* screen = box.screen())
        available = screen->availableGeometry().width();
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        const QMargins margins = box.contentsMargins();
        const int spacing = box.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
        const int besideText = margins.left() + margins.right() + 2 * spacing
                               + (box.icon() == QMessageBox::NoIcon ? 0 : box.iconPixmap().width());
        // The bold heading on one line when it fits a reading width; a longer
        // one wraps, and never reaches beyond the screen.
        constexpr int kReadingWidth = 600;
        const int heading = std::min(QFontMetrics(label->font()).horizontalAdvance(box.text()) + 2, kReadingWidth);
        label->setWordWrap(true);
        label->setMinimumWidth(std::max(0, std::min(std::max(titleBar - besideText, heading), available - besideText)));
    }
}

}  // namespace

Answer QtDialogs::ask(const Alert& alert)
{
    QMessageBox box(parent_);
    box.setWindowTitle(QStringLiteral("Tolva"));
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.title);
    box.setInformativeText(alert.message);
    box.setIcon(alert.severity == Severity::Warning ? QMessageBox::Warning : QMessageBox::NoIcon);
    // The title reads as a heading above the message: bold in the label's
    // own font, so that the box measures the heading as it is drawn (a style
    // sheet's weight comes too late for that, and clips a long heading).
    if (auto* heading = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
    }
    QPushButton* confirm = box.addButton(alert.confirmButton, QMessageBox::AcceptRole);
    QPushButton* alternate = alert.alternateButton ? box.addButton(*alert.alternateButton, QMessageBox::ActionRole)
                                                   : nullptr;
    QPushButton* cancel = alert.cancelButton ? box.addButton(*alert.cancelButton, QMessageBox::RejectRole) : nullptr;
    box.setDefaultButton(alert.cancelIsDefault && cancel ? cancel : confirm);
    box.setEscapeButton(cancel ? cancel : confirm);
    widenForTitle(box);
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

Answer QtDialogs::presentReport(const ReportNotice& notice)
{
    ReportDialog dialog(parent_, notice);
    return dialog.exec() == ReportDialog::NextStepChosen ? Answer::Alternate : Answer::Confirm;
}

void QtDialogs::runWithProgress(const QString& title, const std::function<void(const ProgressCallback&)>& work)
{
    QProgressDialog dialog(parent_);
    setUpProgress(dialog, title);
    ProgressRelay relay;
    QObject::connect(&relay, &ProgressRelay::progressed, &dialog,
                     [&dialog, title](qint64 number, qint64 count, const QString& item) {
                         dialog.setMaximum(static_cast<int>(count));
                         dialog.setValue(static_cast<int>(number - 1));
                         dialog.setLabelText(QCoreApplication::translate("tolva::QtDialogs", "%1\nItem %2 of %3:\n%4")
                                                 .arg(title)
                                                 .arg(number)
                                                 .arg(count)
                                                 .arg(item));
                     });
    runOnWorker(parent_, [&work, &relay] {
        work([&relay](std::size_t number, std::size_t count, const std::string& item) {
            emit relay.progressed(qint64(number), qint64(count), QFile::decodeName(item.c_str()));
        });
    });
}

void QtDialogs::runWithDataProgress(const QString& title, const std::function<void(const DataProgressCallback&)>& work)
{
    QProgressDialog dialog(parent_);
    setUpProgress(dialog, title);
    ProgressRelay relay;
    // Bytes overflow an int: the bar counts thousandths.
    QObject::connect(&relay, &ProgressRelay::dataProgressed, &dialog, [&dialog, title](quint64 done, quint64 total) {
        const QLocale locale;
        dialog.setMaximum(1000);
        dialog.setValue(total ? int(std::min<quint64>(done, total) * 1000 / total) : 0);
        dialog.setLabelText(
            QCoreApplication::translate("tolva::QtDialogs", "%1\n%2 of %3")
                .arg(title, locale.formattedDataSize(qint64(done)), locale.formattedDataSize(qint64(total))));
    });
    runOnWorker(parent_, [&work, &relay] {
        work([&relay](std::uint64_t done, std::uint64_t total) { emit relay.dataProgressed(done, total); });
    });
}

std::optional<QString> QtDialogs::chooseApplication(const ApplicationChoice& choice)
{
    ApplicationChooser dialog(parent_, choice);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

std::optional<ChosenSave> QtDialogs::chooseSave(const SaveChoice& choice)
{
    SaveChooser dialog(parent_, choice);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

std::optional<int> QtDialogs::askNumber(const NumberQuestion& question)
{
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(QStringLiteral("Tolva"));
    dialog.setLabelText(question.label);
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setIntRange(question.minimum, question.maximum);
    dialog.setIntValue(question.value);
    if (auto* box = dialog.findChild<QSpinBox*>())
        box->setAccessibleName(question.title);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.intValue();
}

std::optional<ExportAnswer> QtDialogs::chooseExport(const ExportQuestion& question)
{
    ExportDialog dialog(question, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.answer();
}

std::optional<QByteArray> QtDialogs::askPassphrase(const QString& title, const QString& label)
{
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Password);
    // Laid out now, so that its field and buttons are there to be set up.
    dialog.resize(dialog.sizeHint().expandedTo(QSize(400, 0)));
    auto* field = dialog.findChild<QLineEdit*>();
    if (field)
        field->setAccessibleName(QCoreApplication::translate("tolva::QtDialogs", "Passphrase"));
    // An empty passphrase opens nothing: OK waits for one.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) {
            ok->setEnabled(false);
            QObject::connect(&dialog, &QInputDialog::textValueChanged, ok,
                             [ok](const QString& text) { ok->setEnabled(!text.isEmpty()); });
        }
    const bool accepted = dialog.exec() == QDialog::Accepted;
    std::optional<QByteArray> passphrase;
    if (accepted)
        passphrase = dialog.textValue().toUtf8();
    // What the field held is not left in the dialog longer than needed.
    if (field)
        field->clear();
    return passphrase;
}

bool QtDialogs::confirmImport(const ImportPreview& preview)
{
    ImportPreviewDialog dialog(preview, parent_);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace tolva

#include "qt_dialogs.moc"
