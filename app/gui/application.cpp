#include "gui/application.h"

#include <QApplication>
#include <QMainWindow>
#include "core/backup/bundle.h"
#include "core/backup/log.h"
#include "gui/controller.h"
#include "core/store/instance_lock.h"
#include "ui_main_window.h"
#include "gui/qt_window_services.h"
#include "gui/quit_signals.h"

namespace tolva {

int applicationMain(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolva"));
    quitNormallyOnSignals(&application);

    QtWindowServices services;
    const InstanceLock lock(installFolder());
    if (lock.state() == InstanceLock::State::HeldByAnother) {
        // Nothing is loaded or written: the running one owns the files.
        const QString folder = QString::fromStdString(installFolder());
        logLine("Tolva is already running in " + installFolder() + "; this one ends.");
        services.runAlertPanel(QStringLiteral("Tolva is already running"),
                               QStringLiteral("Another Tolva is using the settings in \"%1\". "
                                              "Switch to it, or quit it before starting Tolva again.")
                                   .arg(folder),
                               QStringLiteral("OK"), std::nullopt, std::nullopt);
        return 1;
    }

    QMainWindow window;
    Ui::MainWindow mainInterface;
    mainInterface.setupUi(&window);

    controller owner(services);
    owner.connectOutlets(&window);
    window.show();
    owner.awakeFromNib();
    return QApplication::exec();
}

}  // namespace tolva
