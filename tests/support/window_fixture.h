// The real main window on a store in a temporary install folder, with
// scripted dialogs. Tests find the window's widgets by object name.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <memory>

#include "core/app/data_folder.h"
#include "core/format/slot_keys.h"
#include "core/store/slot_store.h"
#include "core/store/store.h"
#include "gui/main_window.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace tolva::test {

// The tabs in their order, and the suffix of their slot widgets' names.
enum Tab { SaveTab = 0, RestoreTab = 1, DeleteTab = 2, ConfigureTab = 3 };

inline QString slotWidgetName(const char* kind, Tab tab, int slot)
{
    static const char* const suffixes[] = {"save", "restore", "delete", ""};
    return QStringLiteral("%1%2%3")
        .arg(QLatin1String(kind))
        .arg(slot, 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(suffixes[tab]));
}

// HOME and XDG_DATA_HOME in the test's folder for its life, so that the
// Trash (and anything else kept there) is the test's own.
class TestHome {
public:
    explicit TestHome(const TempDir& dir)
        : home_(qgetenv("HOME")),
          dataHome_(qgetenv("XDG_DATA_HOME")),
          hadDataHome_(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
    {
        QDir().mkpath(QString::fromStdString(dataHome(dir)));
        qputenv("HOME", QByteArray::fromStdString(dir / "home"));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome(dir)));
    }
    ~TestHome()
    {
        qputenv("HOME", home_);
        if (hadDataHome_)
            qputenv("XDG_DATA_HOME", dataHome_);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    static std::string dataHome(const TempDir& dir) { return dir / "home/.local/share"; }

private:
    QByteArray home_, dataHome_;
    bool hadDataHome_;
};

struct WindowFixture {
    TempDir dir;
    TestHome home{dir};
    ScriptedDialogs dialogs;
    std::unique_ptr<SlotStore> store;
    std::unique_ptr<MainWindow> window;

    WindowFixture()
    {
        store = std::make_unique<SlotStore>(locateDataFolder(executable()).path);
        window = std::make_unique<MainWindow>(*store, dialogs);
    }

    // Where the window's Tolva sits: in Tolva.app, its data folder the test's.
    std::string executable() const { return dir / "Tolva.app/tolva"; }

    // The Trash the backup tree goes to on reset.
    std::string trash() const { return TestHome::dataHome(dir) + "/Trash"; }

    // Writes the three files as a previous run would have left them.
    void seed(const StringList& keys, const StringList& names, const StringListMap& lists = {})
    {
        StoreData files;
        files.slotFile = slotFilePath(dir.path());
        files.preferenceListFile = preferenceListFilePath(dir.path());
        files.slotNameFile = slotNameFilePath(dir.path());
        files.slotKeys = keys;
        files.slotNames = names;
        files.preferenceLists = lists;
        writeStore(files);
    }

    // One assigned slot, the one its key names ("03-…" is slot 3), with its
    // list; every other slot unassigned, every name "Unassigned".
    void seedSlot(const std::string& key, const StringList& items)
    {
        StringList keys(kSlotCount, kUnassigned);
        keys[std::stoi(key.substr(0, 2)) - 1] = key;
        seed(keys, StringList(kSlotCount, kUnassigned), {{key, items}});
    }

    // As Tolva starts: the way out of an unwritable data folder is the one
    // its place leaves (--data-dir's when overrideDataFolder set one).
    MainWindow& start()
    {
        window->start(locateDataFolder(executable()).kind);
        return *window;
    }

    // What the store holds now, and what the files on disk hold.
    const StoreData& held() const { return store->data(); }
    StoreData onDisk() const
    {
        StoreData files;
        loadStore(files, dir.path());
        return files;
    }

    template <typename T>
    T* find(const QString& name) const
    {
        return window->findChild<T*>(name);
    }
    QToolButton* button(Tab tab, int slot) const { return find<QToolButton>(slotWidgetName("btn", tab, slot)); }
    QLineEdit* nameField(Tab tab, int slot) const { return find<QLineEdit>(slotWidgetName("txt", tab, slot)); }
    QTabWidget* tabs() const { return find<QTabWidget>(QStringLiteral("tabs")); }
    QDockWidget* drawer() const { return find<QDockWidget>(QStringLiteral("drawer")); }
    QGroupBox* listBox() const { return find<QGroupBox>(QStringLiteral("selectedApp")); }
    QTableView* list() const { return find<QTableView>(QStringLiteral("preferenceList")); }
    QAbstractButton* addButton() const { return find<QAbstractButton>(QStringLiteral("addItemsButton")); }
    QAbstractButton* removeButton() const { return find<QAbstractButton>(QStringLiteral("removeItemButton")); }

    // Clicks a slot's button on its tab, then lets the queued command run.
    void click(Tab tab, int slot)
    {
        tabs()->setCurrentIndex(tab);
        button(tab, slot)->click();
        QCoreApplication::processEvents();
    }
    // Tolva › Reset All Buttons…
    void resetAll() { find<QAction>(QStringLiteral("actionResetAllButtons"))->trigger(); }
    QAction* action(const char* name) const { return find<QAction>(QLatin1String(name)); }
    // Types a new name into a Configure name field and ends the edit.
    void rename(int slot, const QString& name)
    {
        QLineEdit* field = nameField(ConfigureTab, slot);
        field->setText(name);
        emit field->editingFinished();
    }
};

}  // namespace tolva::test
