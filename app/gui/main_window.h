// The main window: four tabs of twelve slots (Save, Restore, Delete,
// Configure) and, on its left, the drawer with the current slot's settings
// files and folders.
#pragma once

#include <QMainWindow>

#include <memory>

namespace Ui {
class MainWindow;
}

namespace tolva {

class Dialogs;
class PreferenceListModel;
class SlotCommands;
class SlotGrid;
class SlotListModel;
class SlotStore;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(SlotStore& store, Dialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Loads the store and shows its slots; warns when the install folder
    // cannot be written. Called once the window is shown.
    void start();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void handleSlotClicked(SlotGrid* grid, int slot);
    void chooseApplication(int slot);
    void renameSlot(int slot, const QString& name);
    void addItems();
    void removeSelectedItem();
    void showCurrentSlot();
    void followTab();
    void openDrawer(bool open);
    void warnAboutWritingOnce(const QString& reason);

    std::unique_ptr<Ui::MainWindow> m_ui;
    SlotStore& m_store;
    Dialogs& m_dialogs;
    SlotCommands* m_commands = nullptr;
    SlotListModel* m_slots = nullptr;
    PreferenceListModel* m_list = nullptr;
    bool m_warnedAboutWriting = false;
    bool m_shownBefore = false;
    int m_drawerWidth = 440;  // the drawer's width when it opens
};

}  // namespace tolva
