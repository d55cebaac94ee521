// The one controller of Tolva: it owns the configuration store, holds the
// window's outlets and serves every button, field, menu and tab action.
// Its operations are divided by subsystem over store/, backup/ and window/.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <optional>
#include <string>

#include "core/backup/report.h"
#include "core/store/store.h"

class QAbstractButton;
class QDockWidget;
class QGroupBox;
class QLineEdit;
class QTabWidget;
class QTableView;
class QWidget;

namespace tolva {
class WindowServices;
class PreferenceListModel;
struct SlotContext;
}  // namespace tolva

using SlotButtons = std::array<QAbstractButton*, tolva::kSlotCount>;
using SlotFields = std::array<QLineEdit*, tolva::kSlotCount>;

class controller : public QObject, public tolva::StoreData {
    Q_OBJECT

public:
    explicit controller(tolva::WindowServices& services, QObject* parent = nullptr);
    ~controller() override;  // dealloc

    // Outlets, found by object name in the main window; none when missing.
    QTabWidget* tab = nullptr;
    QGroupBox* selectedApp = nullptr;
    SlotButtons btn{};  // btn01..btn12, Configure tab
    SlotFields txt{};   // txt01..txt12, Configure tab
    SlotButtons btnsave{};
    SlotFields txtsave{};
    SlotButtons btnrestore{};
    SlotFields txtrestore{};
    SlotButtons btndelete{};
    SlotFields txtdelete{};
    QDockWidget* drawerFF = nullptr;
    QTableView* elencoFiles = nullptr;

    // Connects the outlets and the actions of the loaded main window.
    void connectOutlets(QWidget* window);

    // Start-up: loads the store, then sets up the window.
    void awakeFromNib();

    // Store (store/controller_store.cpp)
    void applicationWillTerminate();
    // Writes the three configuration files now; called after every change.
    bool writeConfiguration();
    void mnuResetAllBtn();

    // Window (window/controller_window.cpp)
    void setupLeftDrawer();
    void updateGui();
    void setConfiguration(QAbstractButton* button, const std::string& withFile);
    void displayImage(const std::string& path, QAbstractButton* forButton);
    void txtChanged(QLineEdit* field);
    QLineEdit* nameFieldNamed(const QString& outletName) const;
    void applicationWillFinishLaunching() {}
    void textDidEndEditing() {}
    void cambiataSelezioneTableView() {}
    // Asked by a name field before it performs an editing command: never
    // handled here, so the field performs every command itself.
    bool control(QWidget* /*control*/, QWidget* /*textView*/, const char* /*doCommandBySelector*/) const
    {
        return false;
    }

    // Drawer (window/controller_drawer.cpp)
    void chooseImage(QAbstractButton* sender);
    int numberOfRowsInTableView() const;
    QString tableView(int row) const;
    void btnAddPreferenceFile();
    void btnDelPreferenceFile();

    // Commands (window/controller_commands.cpp)
    void excuteCmd(QAbstractButton* sender);
    void tabView();
    int tabIdentifier() const;

    // Backup (backup/controller_backup.cpp): each works on the current slot's
    // key and list as they are when it starts, and reports item by item.
    tolva::Report savePrefs();
    tolva::Report restorePrefs();
    tolva::Report deletePrefs();

private:
    void connectActions(QWidget* window);
    // Loads the store; true when the slot file gave twelve keys.
    bool loadConfiguration();
    void refreshDrawerButtons();
    tolva::Report runOnCurrentSlot(const QString& title, tolva::Report (*operation)(const tolva::SlotContext&));

    tolva::WindowServices& services_;
    tolva::PreferenceListModel* model_ = nullptr;
    bool warnedAboutWriting_ = false;
};
