#include "gui/application.h"

#include <QApplication>

#include "core/app/data_folder.h"
#include "core/base/application_info.h"
#include "core/base/log.h"
#include "core/base/translation.h"
#include "core/store/instance_lock.h"
#include "core/store/slot_store.h"
#include "gui/application_icon.h"
#include "gui/first_frame_report.h"
#include "gui/main_window.h"
#include "gui/qt_dialogs.h"
#include "gui/quit_signals.h"

namespace tolva {

int runApplication(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolva"));
    QApplication::setApplicationVersion(applicationVersion());
    // Lets the desktop match the window with its entry and icon.
    QGuiApplication::setDesktopFileName(QLatin1String(kApplicationId));
    QApplication::setWindowIcon(applicationIcon());
    installTranslations();
    quitNormallyOnSignals(&application);

    QtDialogs dialogs;
    const std::string executable = runningExecutablePath();
    const Result<std::string> dataFolderOrError = dataFolder(executable);
    if (!dataFolderOrError) {
        // Nothing could be kept: say so rather than open a window that loses every change.
        logLine("Tolva cannot start: " + dataFolderOrError.error().message);
        dialogs.tell(QCoreApplication::translate("tolva::Application", "Tolva cannot start"),
                     QCoreApplication::translate("tolva::Application",
                                                 "Tolva keeps its settings and backups in a folder it could not "
                                                 "make:\n%1\n\nStart it with --data-dir and a folder you can "
                                                 "write to.")
                         .arg(QString::fromStdString(dataFolderOrError.error().message)));
        return 1;
    }
    const std::string& folder = *dataFolderOrError;
    const InstanceLock lock(folder);
    if (lock.state() == InstanceLock::State::HeldByAnother) {
        // Nothing is loaded or written: the running one owns the files.
        logLine("Tolva is already running in " + folder + "; this one ends.");
        dialogs.tell(QCoreApplication::translate("tolva::Application", "Tolva is already running"),
                     QCoreApplication::translate("tolva::Application",
                                                 "Another Tolva is using the settings in \"%1\". "
                                                 "Switch to it, or quit it before starting Tolva again.")
                         .arg(QString::fromStdString(folder)));
        return 1;
    }
    if (lock.state() == InstanceLock::State::Unusable) {
        logLine("Tolva cannot lock " + folder + ": " + lock.problem());
        dialogs.tell(QCoreApplication::translate("tolva::Application", "Tolva cannot start"),
                     QCoreApplication::translate("tolva::Application",
                                                 "Tolva cannot lock its data folder: %1.\n\nRemove it and "
                                                 "start Tolva again.")
                         .arg(QString::fromStdString(lock.problem())));
        return 1;
    }

    SlotStore store(folder);
    MainWindow window(store, dialogs);
    reportFirstFrame(&window);
    window.show();
    window.start(locateDataFolder(executable).kind);
    return QApplication::exec();
}

}  // namespace tolva
