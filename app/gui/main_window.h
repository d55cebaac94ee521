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

enum class DataFolderKind;
class CleanupNotice;
class Dialogs;
class EditHistory;
class HistoryCommands;
class TransferCommands;
class PreferenceListModel;
class SlotCommands;
class SlotGrid;
class SlotListModel;
class SlotStatusWatcher;
class SlotStore;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(SlotStore& store, Dialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Loads the store and shows its slots; warns when the install folder
    // cannot be written, with the way out its kind leaves. Called once the
    // window is shown.
    void start(DataFolderKind folderKind);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void handleSlotClicked(SlotGrid* grid, int slot);
    void chooseApplication(int slot);
    void renameSlot(int slot, const QString& name);
    void addItems();
    void removeSelectedItem();
    void removeOnDeleteKey();
    // The Save tab's word on where to begin, while no slot has an application.
    void showFirstStartHint();
    void showCurrentSlot();
    void followTab();
    void openDrawer(bool open);
    int drawerOpeningWidth() const;
    void warnAboutWritingOnce(const QString& reason);
    void offerEarlierSaves();
    void compareWithBackup(int slot);
    void restoreEarlierSave();
    void refreshUndo();
    // The current slot, when it has an application; else 0.
    int currentAssignedSlot() const;
    void unassignSlot(int slot);
    void watchStatuses();

    std::unique_ptr<Ui::MainWindow> ui_;
    SlotStore& store_;
    Dialogs& dialogs_;
    SlotCommands* commands_ = nullptr;
    HistoryCommands* history_ = nullptr;
    EditHistory* edits_ = nullptr;
    TransferCommands* transfers_ = nullptr;
    CleanupNotice* cleanupNotice_ = nullptr;
    SlotListModel* slots_ = nullptr;
    SlotStatusWatcher* statuses_ = nullptr;
    PreferenceListModel* list_ = nullptr;
    bool warnedAboutWriting_ = false;
    bool shownBefore_ = false;
    int drawerWidth_ = 440;  // the drawer's width when it opens
};

}  // namespace tolva
