#include "gui/about_dialog.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "core/base/application_info.h"
#include "gui/application_icon.h"

namespace tolva {

void showAboutTolva(QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("aboutTolva"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QCoreApplication::translate("tolva::AboutTolva", "About Tolva"));
    box->setIconPixmap(applicationIcon().pixmap(64, 64));
    box->setTextFormat(Qt::RichText);
    box->setText(
        QStringLiteral("<h3>Tolva %1</h3><p>%2</p><p>%3</p><p>%4</p>")
            .arg(applicationVersion().toHtmlEscaped(),
                 QCoreApplication::translate("tolva::AboutTolva",
                                             "Keeps copies of other applications' settings in twelve slots: save them, "
                                             "restore them, delete them, and undo.")
                     .toHtmlEscaped(),
                 QCoreApplication::translate("tolva::AboutTolva", "Released under the MIT licence.").toHtmlEscaped(),
                 QCoreApplication::translate("tolva::AboutTolva", "Copyright © 2026 The Tolva developers")
                     .toHtmlEscaped()));
    box->setStandardButtons(QMessageBox::Close);
    box->open();
}

}  // namespace tolva
