/*
 * Qt versions of the window services: plain-text message boxes titled "Tolva", parented to
 * parent_, and the open panel's own dialog.
 */
#include "window/qt_window_services.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "window/open_panel.h"

namespace tolva {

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
    QPushButton* primary = box.addButton(defaultButton, QMessageBox::AcceptRole);
    // The alternate button takes ActionRole, so it neither accepts nor rejects the box.
    QPushButton* alternate = alternateButton ? box.addButton(*alternateButton, QMessageBox::ActionRole) : nullptr;
    QPushButton* other = otherButton ? box.addButton(*otherButton, QMessageBox::RejectRole) : nullptr;
    box.setDefaultButton(primary);
    // Escape answers as the other button. When no other button is shown, Escape answers as the
    // default, kAlertDefault.
    box.setEscapeButton(other ? other : primary);
    box.exec();
    if (box.clickedButton() == primary)
        return kAlertDefault;
    if (alternate && box.clickedButton() == alternate)
        return kAlertAlternate;
    // The other button, or a close that matched no button, answers kAlertOther.
    return kAlertOther;
}

std::optional<QStringList> QtWindowServices::runOpenPanel(const OpenPanelRequest& request)
{
    return runOpenPanelDialog(parent_, request);
}

void QtWindowServices::showReport(const QString& title, const QString& summary, const QString& details)
{
    QMessageBox box(parent_);
    box.setWindowTitle(QStringLiteral("Tolva"));
    box.setTextFormat(Qt::PlainText);
    box.setText(title);
    box.setInformativeText(summary);
    box.setDetailedText(details);
    // The details go into the box's expandable detailed text. The box always shows a warning icon
    // and has only OK.
    box.setIcon(QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

}  // namespace tolva
