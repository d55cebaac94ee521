/*
 * Sets up the Qt application and main window, connects the controller to the window through real
 * dialogs, and runs the event loop until the application quits.
 */
#include "window/application.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

#include "controller.h"
#include "ui_MainWindow.h"
#include "window/qt_window_services.h"
#include "window/quit_signals.h"

namespace tolva {

int applicationMain(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolva"));
    quitNormallyOnSignals(&application);

    QMainWindow window;
    Ui::MainWindow mainInterface;
    mainInterface.setupUi(&window);

    // services and owner live on this stack frame, so they outlast exec().
    QtWindowServices services;
    controller owner(services);
    owner.connectOutlets(&window);
    window.show();
    owner.awakeFromNib();
    return QApplication::exec();
}

}  // namespace tolva
