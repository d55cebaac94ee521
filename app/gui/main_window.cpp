#include "gui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>

#include "core/app/data_folder.h"
#include "core/base/log.h"
#include "core/desktop/application_names.h"
#include "core/desktop/installed_applications.h"
#include "core/desktop/settings_suggestions.h"
#include "core/format/slot_keys.h"
#include "core/fs/atomic_file.h"
#include "core/store/slot_store.h"
#include "core/store/storable_path.h"
#include "gui/about_dialog.h"
#include "gui/application_icon.h"
#include "gui/cleanup_notice.h"
#include "gui/compare_window.h"
#include "gui/dialogs.h"
#include "gui/edit_history.h"
#include "gui/history_commands.h"
#include "gui/item_paths.h"
#include "gui/keyboard.h"
#include "gui/preference_list_model.h"
#include "gui/slot_commands.h"
#include "gui/slot_list_model.h"
#include "gui/slot_status_watcher.h"
#include "gui/suggestion_list.h"
#include "gui/transfer_commands.h"
#include "ui_main_window.h"

namespace tolva {
namespace {

constexpr int kDrawerWidth = 440;
constexpr int kDrawerMinimumWidth = 200;

// Adds to the current list the paths that can be stored; returns the others.
QStringList appendToCurrentList(SlotStore& store, const QStringList& paths)
{
    StringList list = store.currentList();
    QStringList refused;
    for (const QString& path : paths) {
        if (auto bytes = storablePath(path))
            list.push_back(*bytes);
        else
            refused << path;
    }
    store.setCurrentList(list);
    return refused;
}

enum class Change { Addition, Removal };

// What Edit › Undo calls a change of a list: "Removal of 2 Items".
QString itemsChange(Change change, qsizetype count)
{
    if (change == Change::Addition)
        return count == 1 ? QCoreApplication::translate("tolva::MainWindow", "Addition of 1 Item")
                          : QCoreApplication::translate("tolva::MainWindow", "Addition of %1 Items").arg(count);
    return count == 1 ? QCoreApplication::translate("tolva::MainWindow", "Removal of 1 Item")
                      : QCoreApplication::translate("tolva::MainWindow", "Removal of %1 Items").arg(count);
}

void tellNotAdded(Dialogs& dialogs, const QStringList& refused)
{
    if (!refused.isEmpty())
        dialogs.tell(QCoreApplication::translate("tolva::MainWindow", "Some items were not added"),
                     QCoreApplication::translate("tolva::MainWindow",
                                                 "Their paths hold characters that Tolva cannot store:\n%1")
                         .arg(refused.join(QLatin1Char('\n'))));
}

}  // namespace

MainWindow::MainWindow(SlotStore& store, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      ui_(std::make_unique<Ui::MainWindow>()),
      store_(store),
      dialogs_(dialogs),
      commands_(new SlotCommands(store, dialogs, this)),
      history_(new HistoryCommands(store, dialogs, this)),
      edits_(new EditHistory(store, *history_, this)),
      transfers_(new TransferCommands(store, dialogs, *edits_, this)),
      cleanupNotice_(new CleanupNotice(dialogs, this)),
      slots_(new SlotListModel(store, this)),
      statuses_(new SlotStatusWatcher(store, this)),
      list_(new PreferenceListModel(store, this))
{
    ui_->setupUi(this);
    setWindowIcon(applicationIcon());
    dialogs_.setParentWindow(this);
    ui_->drawerContents->setContentsMargins(0, 10, 0, 10);
    // The window is first laid out with the drawer at its full width; the
    // user may narrow it once the window is shown (see showEvent).
    ui_->drawerContents->setMinimumWidth(kDrawerWidth);
    ui_->preferenceList->setModel(list_);

    const std::pair<SlotGrid*, SlotGrid::Mode> grids[] = {{ui_->tabSave, SlotGrid::Mode::Save},
                                                          {ui_->tabRestore, SlotGrid::Mode::Restore},
                                                          {ui_->tabDelete, SlotGrid::Mode::Delete},
                                                          {ui_->tabConfigure, SlotGrid::Mode::Configure}};
    QWidgetList focusOrder{ui_->tabs};
    for (const auto& [page, mode] : grids) {
        SlotGrid* const grid = page;  // a lambda cannot capture a structured binding in every compiler
        grid->setMode(mode);
        grid->setModel(slots_);
        focusOrder << grid->focusOrder();
        // Queued, so that a press (a screen reader's too) returns at once
        // and the confirmation opens from the event loop.
        connect(
            grid, &SlotGrid::slotClicked, this, [this, grid](int slot) { handleSlotClicked(grid, slot); },
            Qt::QueuedConnection);
    }
    focusOrder << ui_->preferenceList << ui_->addItemsButton << ui_->removeItemButton;
    focusOrder << ui_->suggestions->focusOrder();
    for (qsizetype i = 1; i < focusOrder.size(); ++i)
        setTabOrder(focusOrder[i - 1], focusOrder[i]);

    connect(ui_->tabConfigure, &SlotGrid::nameEdited, this, &MainWindow::renameSlot);
    connect(ui_->addItemsButton, &QAbstractButton::clicked, this, &MainWindow::addItems);
    connect(ui_->removeItemButton, &QAbstractButton::clicked, this, &MainWindow::removeSelectedItem);
    removeOnDeleteKey();
    clickOnReturn(ui_->addItemsButton);
    clickOnReturn(ui_->removeItemButton);
    // While an assigned slot's list is empty, the drawer suggests where its
    // application keeps its settings; nothing is added until the user asks.
    // Once offered, the suggestions the list does not hold yet stay until the
    // user hides them or another slot becomes current.
    const auto offeredFor = std::make_shared<std::string>();
    const auto offerSuggestions = [this, offeredFor] {
        const std::optional<std::string>& key = store_.currentKey();
        if (!key || !isAssigned(*key)) {
            offeredFor->clear();
            return ui_->suggestions->dismiss();
        }
        if (*offeredFor != *key) {
            *offeredFor = *key;
            ui_->suggestions->dismiss();
        }
        const StringList& list = store_.currentList();
        if (list.empty() && !ui_->suggestions->isOffered())
            ui_->suggestions->showFor(pathPart(*key), SettingsEnvironment::fromProcess());
        QStringList listed;
        for (const std::string& item : list)
            listed << QFile::decodeName(QByteArray::fromStdString(item));
        ui_->suggestions->setListed(listed);
    };
    connect(&store_, &SlotStore::currentListChanged, this, offerSuggestions);
    connect(ui_->suggestions, &SuggestionList::addRequested, this, [this](const QStringList& paths) {
        if (!store_.currentKey())
            return;
        QStringList refused;
        edits_->change(itemsChange(Change::Addition, paths.size()),
                       [&] { refused = appendToCurrentList(store_, paths); });
        refreshUndo();
        tellNotAdded(dialogs_, refused);
    });
    offerSuggestions();
    connect(ui_->actionResetAllButtons, &QAction::triggered, commands_, &SlotCommands::resetAllSlots);
    ui_->actionUndo->setShortcut(QKeySequence::Undo);
    // Ctrl+Shift+Z first, whatever else the desktop binds to Redo.
    QList<QKeySequence> redoKeys{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Redo))
        if (!redoKeys.contains(key))
            redoKeys << key;
    ui_->actionRedo->setShortcuts(redoKeys);
    connect(ui_->actionUndo, &QAction::triggered, this, [this] {
        edits_->undo();
        refreshUndo();
    });
    connect(ui_->actionRedo, &QAction::triggered, this, [this] {
        edits_->redo();
        refreshUndo();
    });
    connect(ui_->actionCompareWithBackup, &QAction::triggered, this, [this] {
        if (const int slot = currentAssignedSlot())
            compareWithBackup(slot);
    });
    // An undone change of the configuration may touch every slot.
    connect(&store_, &SlotStore::configurationReplaced, slots_, &SlotListModel::showStoredSlots);
    connect(ui_->actionRestoreEarlierSave, &QAction::triggered, this, &MainWindow::restoreEarlierSave);
    connect(ui_->actionVerifyBackups, &QAction::triggered, history_, &HistoryCommands::verifySaves);
    connect(ui_->actionExportSlots, &QAction::triggered, transfers_, &TransferCommands::exportSlots);
    connect(ui_->actionImport, &QAction::triggered, transfers_, &TransferCommands::importSlots);
    // An import may give slots their applications and names.
    connect(transfers_, &TransferCommands::finished, slots_, &SlotListModel::showStoredSlots);
    connect(transfers_, &TransferCommands::finished, this, &MainWindow::refreshUndo);
    connect(ui_->actionKeepEarlierSaves, &QAction::triggered, history_, &HistoryCommands::chooseHistoryLength);
    connect(commands_, &SlotCommands::finished, this, &MainWindow::refreshUndo);
    connect(history_, &HistoryCommands::finished, this, &MainWindow::refreshUndo);
    // What the clean-up of a restore could not remove, told once no dialog is open.
    connect(commands_, &SlotCommands::finished, cleanupNotice_, &CleanupNotice::tellProblems, Qt::QueuedConnection);
    connect(history_, &HistoryCommands::finished, cleanupNotice_, &CleanupNotice::tellProblems, Qt::QueuedConnection);
    // Read again as the menu opens too: what it costs is one folder listing.
    connect(ui_->menuEdit, &QMenu::aboutToShow, this, &MainWindow::refreshUndo);
    offerEarlierSaves();
    // The desktop's own Quit key; Ctrl+Q where it names none (Windows' habit).
    const QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    ui_->actionQuit->setShortcuts(quitKeys.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q)}
                                                     : quitKeys);
    connect(ui_->actionQuit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(ui_->actionAboutTolva, &QAction::triggered, this, [this] { showAboutTolva(this); });
    connect(ui_->actionAboutQt, &QAction::triggered, this, [this] { QMessageBox::aboutQt(this); });
    connect(ui_->tabs, &QTabWidget::currentChanged, this, &MainWindow::followTab);
    connect(&store_, &SlotStore::currentSlotChanged, this, &MainWindow::showCurrentSlot);
    connect(&store_, &SlotStore::writeFailed, this, &MainWindow::warnAboutWritingOnce);
    connect(&store_, &SlotStore::slotChanged, this, &MainWindow::showFirstStartHint);
    connect(&store_, &SlotStore::slotsReset, this, &MainWindow::showFirstStartHint);
    watchStatuses();
    // Written once more at quit, as after every change.
    connect(qApp, &QCoreApplication::aboutToQuit, &store_, &SlotStore::write);
    showCurrentSlot();
    showFirstStartHint();
}

MainWindow::~MainWindow() = default;

void MainWindow::start(DataFolderKind folderKind)
{
    const LoadOutcome outcome = store_.load();
    const std::string& folder = store_.installFolder();
    if (!canCreateFilesIn(folder)) {
        warnedAboutWriting_ = true;
        logLine("Settings cannot be saved: " + folder + " cannot be written.");
        // The way out depends on where the folder is: beside Tolva.app, or
        // chosen otherwise (--data-dir, an installed Tolva's own).
        const QString wayOut = folderKind == DataFolderKind::Portable
                                   ? tr("Move Tolva.app to a folder you can write to.")
                                   : tr("Start Tolva with --data-dir and a folder you can write to.");
        dialogs_.tell(tr("Tolva cannot save its settings"),
                      tr("The folder \"%1\" cannot be written. Slot assignments, names and lists changed now "
                         "will be lost when Tolva quits, and no backup can be saved there.")
                              .arg(QString::fromStdString(folder))
                          + QLatin1Char('\n') + wayOut);
    }
    // Only twelve keys are taken as slots; otherwise every slot shows as
    // unassigned, whatever the name file holds.
    if (outcome.keysGaveTwelve)
        slots_->showStoredSlots();
    openDrawer(true);
    showCurrentSlot();
    refreshUndo();
    showFirstStartHint();
    statuses_->refresh();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shownBefore_) {
        shownBefore_ = true;
        // Unless sized already: as large as its slots and drawer want, but
        // within the screen (a large font or scale makes that small); the
        // slots scroll.
        if (const QScreen* shownOn = screen(); shownOn && !testAttribute(Qt::WA_Resized)) {
            const QSize titleBar(0, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
            resize(sizeHint().boundedTo(shownOn->availableGeometry().size() - titleBar));
        }
        QTimer::singleShot(0, this, [this] {
            ui_->drawerContents->setMinimumWidth(kDrawerMinimumWidth);
            // Relaxed, the dock would fall back to its size hint.
            resizeDocks({ui_->drawer}, {drawerOpeningWidth()}, Qt::Horizontal);
        });
    }
}

void MainWindow::handleSlotClicked(SlotGrid* grid, int slot)
{
    switch (grid->mode()) {
    case SlotGrid::Mode::Save: return commands_->run(SlotCommands::Command::Save, slot);
    case SlotGrid::Mode::Restore: return commands_->run(SlotCommands::Command::Restore, slot);
    case SlotGrid::Mode::Delete: return commands_->run(SlotCommands::Command::Delete, slot);
    case SlotGrid::Mode::Configure:
        store_.makeCurrent(slot);
        openDrawer(true);
        return chooseApplication(slot);
    }
}

void MainWindow::chooseApplication(int slot)
{
    const QString title = tr("SELECT APPLICATION ASSIGNED TO THE BUTTON");
    const std::optional<QString> chosen = dialogs_.chooseApplication(
        {title, applicationFolders(), FileChoice{title, applicationsFolder(), false, false}});
    if (!chosen || chosen->isEmpty())
        return;
    const std::optional<std::string> path = storablePath(*chosen);
    if (!path) {
        dialogs_.tell(tr("This application cannot be assigned"),
                      tr("Its path holds characters that Tolva cannot store:\n%1").arg(*chosen));
        return;
    }
    edits_->change(
        tr("Assignment of %1 to Slot %2").arg(QString::fromStdString(applicationDisplayName(*path))).arg(slot),
        [&] { store_.assignApplication(slot, *path); });
    // The field shows the application's own name; the stored name changes
    // only when the user edits it.
    slots_->showApplication(slot, QString::fromStdString(applicationDisplayName(*path)), *path);
    refreshUndo();
}

void MainWindow::renameSlot(int slot, const QString& name)
{
    // A default name shown in the user's language, left as shown, stays
    // stored in the store's own word.
    const QModelIndex index = slots_->index(slot - 1);
    const QString shown = index.data(Qt::DisplayRole).toString();
    if (name == shown && shown != index.data(Qt::EditRole).toString())
        return;
    const std::string bytes = name.toStdString();
    if (!isPlistText(bytes)) {
        dialogs_.tell(tr("This name cannot be kept"),
                      tr("Slot names cannot hold control characters. The name stays as it was."));
        slots_->showName(slot, QString::fromStdString(store_.slotName(slot)));
        return;
    }
    edits_->change(tr("Rename of Slot %1").arg(slot), [&] { store_.renameSlot(slot, bytes); });
    slots_->showName(slot, name);
    refreshUndo();
}

void MainWindow::addItems()
{
    if (!store_.currentKey())
        return;
    // Most settings live in dotfiles and dot folders: the panel lists them.
    const FileChoice choice{tr("SELECT PREFERENCES FILES & FOLDERS"), preferencesFolder(), true, true, true};
    const std::optional<QStringList> chosen = dialogs_.chooseFiles(choice);
    if (!chosen)
        return;
    QStringList refused;
    edits_->change(itemsChange(Change::Addition, chosen->size()),
                   [&] { refused = appendToCurrentList(store_, *chosen); });
    refreshUndo();
    tellNotAdded(dialogs_, refused);
}

void MainWindow::removeSelectedItem()
{
    QModelIndexList selected = ui_->preferenceList->selectionModel()->selectedRows();
    StringList list = store_.currentList();
    if (selected.isEmpty() || !store_.currentKey())
        return;
    // From the last row up, so that each row number still holds.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
    for (const QModelIndex& row : selected)
        if (row.row() < int(list.size()))
            list.erase(list.begin() + row.row());
    edits_->change(itemsChange(Change::Removal, selected.size()), [&] { store_.setCurrentList(list); });
    refreshUndo();
}

void MainWindow::removeOnDeleteKey()
{
    // Delete, and Backspace where that is the habit (macOS has no Delete
    // key of that name), while the list has the focus.
    auto* remove = new QAction(ui_->removeItemButton->accessibleName(), ui_->preferenceList);
    remove->setObjectName(QStringLiteral("actionRemoveSelectedItems"));
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Delete);
#ifdef Q_OS_MACOS
    keys << QKeySequence(Qt::Key_Backspace);
#endif
    remove->setShortcuts(keys);
    remove->setShortcutContext(Qt::WidgetShortcut);
    connect(remove, &QAction::triggered, this, [this] {
        if (ui_->removeItemButton->isEnabled())
            removeSelectedItem();
    });
    ui_->preferenceList->addAction(remove);
}

void MainWindow::showFirstStartHint()
{
    bool anyAssigned = false;
    for (int slot = 1; slot <= kSlotCount && !anyAssigned; ++slot)
        anyAssigned = isAssigned(store_.slotKey(slot));
    ui_->tabSave->showHint(anyAssigned ? QString()
                                       : tr("No slot has an application yet. To begin, open the Configure tab and "
                                            "click a slot to choose the application whose settings it keeps; then add "
                                            "its settings files and folders in the list on the left, and come back to "
                                            "this tab to save them."));
}

void MainWindow::showCurrentSlot()
{
    const std::optional<std::string>& key = store_.currentKey();
    // A group box reads "&" as a mnemonic marker; a key shows it as it is.
    // The store's word for no application reads in the user's language.
    ui_->selectedApp->setTitle(!key ? tr("Select Preferences files and folders for ...")
                               : isAssigned(*key)
                                   ? QString::fromStdString(*key).replace(QLatin1Char('&'), QStringLiteral("&&"))
                                   : tr("Unassigned"));
    ui_->addItemsButton->setEnabled(key.has_value());
    ui_->removeItemButton->setEnabled(key.has_value());
}

void MainWindow::followTab()
{
    openDrawer(ui_->tabs->currentWidget() == ui_->scrollConfigure);
    // The live items may have changed meanwhile: the Restore tab tells.
    if (ui_->tabs->currentWidget() == ui_->scrollRestore)
        statuses_->refresh();
}

void MainWindow::openDrawer(bool open)
{
    if (open == ui_->drawer->isVisible())
        return;
    // A dock shown again takes its size hint; it reopens as wide as it was.
    if (!open)
        drawerWidth_ = ui_->drawer->width();
    // While the drawer is closed the slots keep its room as their smallest
    // size: the window keeps its size as the tabs open and close it.
    QWidget* slotsArea = centralWidget();
    if (open) {
        slotsArea->setMinimumSize(0, 0);
    } else {
        const QSize own = slotsArea->minimumSizeHint();
        const QSize drawer = ui_->drawer->minimumSizeHint();
        const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
        slotsArea->setMinimumSize(own.width() + separator + drawer.width(), std::max(own.height(), drawer.height()));
    }
    ui_->drawer->setVisible(open);
    if (open && isVisible())
        resizeDocks({ui_->drawer}, {drawerOpeningWidth()}, Qt::Horizontal);
}

int MainWindow::drawerOpeningWidth() const
{
    // As wide as it was, unless the slots would then be narrower than their
    // whole grid; never narrower than its minimum.
    const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    const int besideSlots = width() - separator - ui_->tabs->sizeHint().width();
    return std::max(kDrawerMinimumWidth, std::min(drawerWidth_, besideSlots));
}

void MainWindow::warnAboutWritingOnce(const QString& reason)
{
    if (warnedAboutWriting_)
        return;
    warnedAboutWriting_ = true;
    dialogs_.tell(tr("Tolva cannot save its settings"), reason);
}

void MainWindow::offerEarlierSaves()
{
    // The slot buttons' context menus (right click, the Menu key or
    // Shift+F10): the Restore tab's offer the earlier saves, every tab's
    // the comparison with the backup, and the Configure tab's the clearing
    // of the slot. The actions are not
    // added to the buttons themselves: a tool button with actions grows a
    // menu arrow and pops them up when held.
    const std::pair<SlotGrid*, const char*> grids[] = {{ui_->tabSave, "save"},
                                                       {ui_->tabRestore, "restore"},
                                                       {ui_->tabDelete, "delete"},
                                                       {ui_->tabConfigure, "configure"}};
    for (const auto& [page, tabName] : grids) {
        SlotGrid* const grid = page;  // a lambda cannot capture a structured binding in every compiler
        for (int slot = 1; slot <= kSlotCount; ++slot) {
            QToolButton* button = grid->button(slot);
            const QString number = QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0'));
            QList<QAction*> actions;  // a null one stands for a separator
            if (grid == ui_->tabRestore) {
                // The menu bar's item without its access key.
                auto* action = new QAction(ui_->actionRestoreEarlierSave->text().remove(QLatin1Char('&')), button);
                action->setObjectName(QStringLiteral("actionRestoreEarlierSave%1").arg(number));
                connect(
                    action, &QAction::triggered, this, [this, slot] { commands_->restoreEarlierSave(slot, false); },
                    Qt::QueuedConnection);
                actions << action;
            }
            // An unassigned slot has nothing to compare, nor to clear.
            QList<QAction*> needApplication;
            auto* compare = new QAction(tr("Compare with Backup…"), button);
            compare->setObjectName(QStringLiteral("actionCompareWithBackup%1%2").arg(number, QLatin1String(tabName)));
            connect(
                compare, &QAction::triggered, this, [this, slot] { compareWithBackup(slot); }, Qt::QueuedConnection);
            actions << compare;
            needApplication << compare;
            if (grid == ui_->tabConfigure) {
                auto* clear = new QAction(tr("Clear Slot"), button);
                clear->setObjectName(QStringLiteral("actionClearSlot%1").arg(number));
                clear->setStatusTip(tr("The slot forgets its application; its saves are kept"));
                connect(
                    clear, &QAction::triggered, this, [this, slot] { unassignSlot(slot); }, Qt::QueuedConnection);
                actions << nullptr << clear;
                needApplication << clear;
            }
            button->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(button, &QWidget::customContextMenuRequested, this,
                    [this, button, actions, needApplication, slot](const QPoint& at) {
                        for (QAction* action : needApplication)
                            action->setEnabled(isAssigned(store_.slotKey(slot)));
                        QMenu menu(button);
                        for (QAction* action : actions) {
                            if (action)
                                menu.addAction(action);
                            else
                                menu.addSeparator();
                        }
                        menu.exec(button->mapToGlobal(at));
                    });
            contextMenuOnShiftF10(button);
        }
    }
}

void MainWindow::compareWithBackup(int slot)
{
    if (!isAssigned(store_.slotKey(slot)))
        return;
    auto* window = new CompareWindow(store_.contextOf(slot), dialogs_, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A restore from the window changes what can be undone and the status.
    connect(window, &CompareWindow::restored, this, &MainWindow::refreshUndo);
    connect(window, &CompareWindow::restored, statuses_, &SlotStatusWatcher::refresh);
    window->show();
}

void MainWindow::restoreEarlierSave()
{
    // The current slot comes first in the list, when it is an assigned one.
    commands_->restoreEarlierSave(currentAssignedSlot(), true);
}

void MainWindow::watchStatuses()
{
    connect(statuses_, &SlotStatusWatcher::statusKnown, slots_, &SlotListModel::setStatus);
    // Worked out again after whatever may change a status; the first time
    // once the window is shown (start).
    connect(&store_, &SlotStore::slotChanged, statuses_, &SlotStatusWatcher::refreshIfListsChanged);
    connect(&store_, &SlotStore::currentListChanged, statuses_, &SlotStatusWatcher::refreshIfListsChanged);
    connect(&store_, &SlotStore::slotsReset, statuses_, &SlotStatusWatcher::refresh);
    connect(commands_, &SlotCommands::finished, statuses_, &SlotStatusWatcher::refresh);
    connect(history_, &HistoryCommands::finished, statuses_, &SlotStatusWatcher::refresh);
    connect(transfers_, &TransferCommands::finished, statuses_, &SlotStatusWatcher::refresh);
    auto* clock = new QTimer(this);
    clock->setInterval(60 * 1000);
    connect(clock, &QTimer::timeout, slots_, &SlotListModel::showTimePassing);
    clock->start();
}

void MainWindow::refreshUndo()
{
    // A menu reads "&" as a mnemonic marker; a name shows it as it is.
    const auto shown = [](QString what) { return what.replace(QLatin1Char('&'), QStringLiteral("&&")); };
    const EditHistory::Offers offers = edits_->offers();
    ui_->actionUndo->setEnabled(offers.undo.has_value());
    ui_->actionUndo->setText(offers.undo ? tr("&Undo %1").arg(shown(*offers.undo)) : tr("&Undo"));
    ui_->actionRedo->setEnabled(offers.redo.has_value());
    ui_->actionRedo->setText(offers.redo ? tr("Re&do %1").arg(shown(*offers.redo)) : tr("Re&do"));
    ui_->actionCompareWithBackup->setEnabled(currentAssignedSlot() != 0);
}

int MainWindow::currentAssignedSlot() const
{
    const std::optional<std::string>& key = store_.currentKey();
    if (!key || !isAssigned(*key))
        return 0;
    for (int slot = 1; slot <= kSlotCount; ++slot)
        if (store_.slotKey(slot) == *key)
            return slot;
    return 0;
}

void MainWindow::unassignSlot(int slot)
{
    if (!isAssigned(store_.slotKey(slot)))
        return;
    edits_->change(tr("Clearing of Slot %1").arg(slot), [&] { store_.unassignSlot(slot); });
    slots_->showStoredSlots();
    refreshUndo();
}

}  // namespace tolva
