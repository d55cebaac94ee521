/*
 * Binds the controller to a loaded main window. It finds widgets by object name and stores them in
 * the outlet fields and per-slot arrays. It then wires every slot button, name field, drawer
 * button and menu action to a handler. At start-up it loads the store and hooks the observers.
 * connectOutlets must run before awakeFromNib, because awakeFromNib reads the outlets that
 * connectOutlets fills. A widget that is not found stays null, and every later step skips it.
 */
#include "gui/controller.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>

#include "gui/keyboard.h"
#include "gui/preference_list_model.h"
#include "gui/window_services.h"

namespace {

template <typename T>
T* outlet(QWidget* window, const QString& name)
{
    // Gives null when no child of type T carries that object name, so each caller must test the
    // result before using it.
    return window->findChild<T*>(name);
}

QString slotOutletName(const char* kind, int slot, const char* suffix)
{
    // The slot is padded to two digits: kind "btn", slot 3 and suffix "save" give "btn03save",
    // while slot 12 with an empty suffix gives "btn12".
    return QString::asprintf("%s%02d%s", kind, slot, suffix);
}

}  // namespace

controller::controller(tolva::WindowServices& services, QObject* parent) : QObject(parent), services_(services) {}

void controller::connectOutlets(QWidget* window)
{
    services_.setParentWindow(window);
    tab = outlet<QTabWidget>(window, "tab");
    selectedApp = outlet<QGroupBox>(window, "selectedApp");
    // Object names count slots from 1 but the arrays index from 0, so slot 1 fills index 0 and
    // slot kSlotCount fills the last index.
    for (int slot = 1; slot <= tolva::kSlotCount; ++slot) {
        const int i = slot - 1;
        btn[i] = outlet<QAbstractButton>(window, slotOutletName("btn", slot, ""));
        txt[i] = outlet<QLineEdit>(window, slotOutletName("txt", slot, ""));
        btnsave[i] = outlet<QAbstractButton>(window, slotOutletName("btn", slot, "save"));
        txtsave[i] = outlet<QLineEdit>(window, slotOutletName("txt", slot, "save"));
        btnrestore[i] = outlet<QAbstractButton>(window, slotOutletName("btn", slot, "restore"));
        txtrestore[i] = outlet<QLineEdit>(window, slotOutletName("txt", slot, "restore"));
        btndelete[i] = outlet<QAbstractButton>(window, slotOutletName("btn", slot, "delete"));
        txtdelete[i] = outlet<QLineEdit>(window, slotOutletName("txt", slot, "delete"));
    }
    drawerFF = outlet<QDockWidget>(window, "drawerFF");
    elencoFiles = outlet<QTableView>(window, "elencoFiles");
    // The model is created only when the table exists, so model_ stays null otherwise and every
    // later reload checks it first.
    if (elencoFiles) {
        model_ = new tolva::PreferenceListModel(*this, this);
        elencoFiles->setModel(model_);
    }
    // Runs last, because it reads the button and field arrays that the loop above has just filled.
    connectActions(window);
}

// The targets and actions that the interface file would name: every slot
// button sends excuteCmd, the Configure name fields send txtChanged.
void controller::connectActions(QWidget* window)
{
    // All four button groups share one handler. excuteCmd tells a press apart by the current tab's
    // identifier and the button's "tag" property, not by the group it came from.
    for (const SlotButtons* buttons : {&btn, &btnsave, &btnrestore, &btndelete}) {
        for (QAbstractButton* button : *buttons) {
            if (button) {
                // The button pointer is captured so that excuteCmd receives the sender.
                connect(button, &QAbstractButton::clicked, this, [this, button] { excuteCmd(button); });
                tolva::clickOnReturn(button);
            }
        }
    }
    // Only the Configure-tab name fields report edits. The mirrored fields on the other tabs get
    // no handler here.
    for (QLineEdit* field : txt) {
        if (field)
            connect(field, &QLineEdit::editingFinished, this, [this, field] { txtChanged(field); });
    }
    if (auto* add = outlet<QAbstractButton>(window, "btnAddPreferenceFile")) {
        connect(add, &QAbstractButton::clicked, this, &controller::btnAddPreferenceFile);
        tolva::clickOnReturn(add);
    }
    if (auto* del = outlet<QAbstractButton>(window, "btnDelPreferenceFile")) {
        connect(del, &QAbstractButton::clicked, this, &controller::btnDelPreferenceFile);
        tolva::clickOnReturn(del);
    }
    if (auto* reset = window->findChild<QAction*>("actionResetAllButtons"))
        connect(reset, &QAction::triggered, this, &controller::mnuResetAllBtn);
    // Quit is queued, so it runs from the event loop after the current action's handler has
    // returned.
    if (auto* quit = window->findChild<QAction*>("actionQuit"))
        connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void controller::awakeFromNib()
{
    // Icons and names are applied only when loading gave twelve slot keys. Otherwise slotKeys[i]
    // is not read here.
    if (loadConfiguration()) {
        for (int i = 0; i < tolva::kSlotCount; ++i)
            setConfiguration(btn[i], slotKeys[i]);
        updateGui();
    }
    // The two observers: selection changes of the table, end of editing.
    if (elencoFiles && elencoFiles->selectionModel())
        connect(elencoFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &controller::cambiataSelezioneTableView);
    for (QLineEdit* field : txt) {
        if (field)
            connect(field, &QLineEdit::editingFinished, this, &controller::textDidEndEditing);
    }
    // The application's delegate: told before it quits.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &controller::applicationWillTerminate);
    // Each tab change goes through tabView, which refreshes the window and opens or closes the
    // drawer.
    if (tab)
        connect(tab, &QTabWidget::currentChanged, this, &controller::tabView);
    // The drawer is sized and opened first. Its add and delete buttons are then enabled only when
    // a slot key is current.
    setupLeftDrawer();
    refreshDrawerButtons();
}
