#include "gui/main_window.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include "core/backup/atomic_file.h"
#include "core/backup/log.h"
#include "core/store/keys.h"
#include "core/store/slot_store.h"
#include "gui/dialogs.h"
#include "gui/item_paths.h"
#include "gui/keyboard.h"
#include "gui/preference_list_model.h"
#include "gui/slot_commands.h"
#include "gui/slot_list_model.h"
#include "ui_main_window.h"

namespace tolva {
namespace {

const QString kNoSlotTitle = QStringLiteral("Select Preferences files and folders for ...");
constexpr int kDrawerWidth = 440;
constexpr int kDrawerMinimumWidth = 200;

}  // namespace

MainWindow::MainWindow(SlotStore& store, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      m_ui(std::make_unique<Ui::MainWindow>()),
      m_store(store),
      m_dialogs(dialogs),
      m_commands(new SlotCommands(store, dialogs, this)),
      m_slots(new SlotListModel(store, this)),
      m_list(new PreferenceListModel(store, this))
{
    m_ui->setupUi(this);
    m_dialogs.setParentWindow(this);
    m_ui->drawerContents->setContentsMargins(0, 10, 0, 10);
    // The window is first laid out with the drawer at its full width; the
    // user may narrow it once the window is shown (see showEvent).
    m_ui->drawerContents->setMinimumWidth(kDrawerWidth);
    m_ui->preferenceList->setModel(m_list);

    const std::pair<SlotGrid*, SlotGrid::Mode> grids[] = {{m_ui->tabSave, SlotGrid::Mode::Save},
                                                          {m_ui->tabRestore, SlotGrid::Mode::Restore},
                                                          {m_ui->tabDelete, SlotGrid::Mode::Delete},
                                                          {m_ui->tabConfigure, SlotGrid::Mode::Configure}};
    QWidgetList focusOrder{m_ui->tabs};
    for (const auto& [grid, mode] : grids) {
        grid->setMode(mode);
        grid->setModel(m_slots);
        focusOrder << grid->focusOrder();
        // Queued, so that a press (a screen reader's too) returns at once
        // and the confirmation opens from the event loop.
        connect(grid, &SlotGrid::slotClicked, this, [this, grid](int slot) { handleSlotClicked(grid, slot); },
                Qt::QueuedConnection);
    }
    focusOrder << m_ui->preferenceList << m_ui->addItemsButton << m_ui->removeItemButton;
    for (qsizetype i = 1; i < focusOrder.size(); ++i)
        setTabOrder(focusOrder[i - 1], focusOrder[i]);

    connect(m_ui->tabConfigure, &SlotGrid::nameEdited, this, &MainWindow::renameSlot);
    connect(m_ui->addItemsButton, &QAbstractButton::clicked, this, &MainWindow::addItems);
    connect(m_ui->removeItemButton, &QAbstractButton::clicked, this, &MainWindow::removeSelectedItem);
    clickOnReturn(m_ui->addItemsButton);
    clickOnReturn(m_ui->removeItemButton);
    connect(m_ui->actionResetAllButtons, &QAction::triggered, m_commands, &SlotCommands::resetAllSlots);
    connect(m_ui->actionQuit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(m_ui->tabs, &QTabWidget::currentChanged, this, &MainWindow::followTab);
    connect(&m_store, &SlotStore::currentSlotChanged, this, &MainWindow::showCurrentSlot);
    connect(&m_store, &SlotStore::writeFailed, this, &MainWindow::warnAboutWritingOnce);
    // Written once more at quit, as after every change.
    connect(qApp, &QCoreApplication::aboutToQuit, &m_store, &SlotStore::write);
    showCurrentSlot();
}

MainWindow::~MainWindow() = default;

void MainWindow::start()
{
    const LoadOutcome outcome = m_store.load();
    const std::string& folder = m_store.installFolder();
    if (!canCreateFilesIn(folder)) {
        m_warnedAboutWriting = true;
        logLine("Settings cannot be saved: " + folder + " cannot be written.");
        m_dialogs.tell(QStringLiteral("Tolva cannot save its settings"),
                       QStringLiteral("The folder \"%1\" cannot be written. Slot assignments, names and lists changed "
                                      "now will be lost when Tolva quits, and no backup can be saved there.\n"
                                      "Move Tolva.app to a folder you can write to.")
                           .arg(QString::fromStdString(folder)));
    }
    // Only twelve keys are taken as slots; otherwise every slot shows as
    // unassigned, whatever the name file holds.
    if (outcome.keysGaveTwelve)
        m_slots->showStoredSlots();
    openDrawer(true);
    showCurrentSlot();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shownBefore) {
        m_shownBefore = true;
        QTimer::singleShot(0, this, [this] {
            m_ui->drawerContents->setMinimumWidth(kDrawerMinimumWidth);
            // Relaxed, the dock would fall back to its size hint.
            resizeDocks({m_ui->drawer}, {m_drawerWidth}, Qt::Horizontal);
        });
    }
}

void MainWindow::handleSlotClicked(SlotGrid* grid, int slot)
{
    switch (grid->mode()) {
    case SlotGrid::Mode::Save:
        return m_commands->run(SlotCommands::Command::Save, slot);
    case SlotGrid::Mode::Restore:
        return m_commands->run(SlotCommands::Command::Restore, slot);
    case SlotGrid::Mode::Delete:
        return m_commands->run(SlotCommands::Command::Delete, slot);
    case SlotGrid::Mode::Configure:
        m_store.makeCurrent(slot);
        openDrawer(true);
        return chooseApplication(slot);
    }
}

void MainWindow::chooseApplication(int slot)
{
    const FileChoice choice{QStringLiteral("SELECT APPLICATION ASSIGNED TO THE BUTTON"), applicationsFolder(), false,
                            false};
    const std::optional<QStringList> chosen = m_dialogs.chooseFiles(choice);
    if (!chosen || chosen->isEmpty())
        return;
    const std::optional<std::string> path = storablePath(chosen->front());
    if (!path) {
        m_dialogs.tell(QStringLiteral("This application cannot be assigned"),
                       QStringLiteral("Its path holds characters that Tolva cannot store:\n%1").arg(chosen->front()));
        return;
    }
    m_store.assignApplication(slot, *path);
    // The field shows the application's own name; the stored name changes
    // only when the user edits it.
    m_slots->showApplication(slot, QString::fromStdString(applicationName(*path)), *path);
}

void MainWindow::renameSlot(int slot, const QString& name)
{
    const std::string bytes = name.toStdString();
    if (!isPlistText(bytes)) {
        m_dialogs.tell(QStringLiteral("This name cannot be kept"),
                       QStringLiteral("Slot names cannot hold control characters. The name stays as it was."));
        m_slots->showName(slot, QString::fromStdString(m_store.slotName(slot)));
        return;
    }
    m_store.renameSlot(slot, bytes);
    m_slots->showName(slot, name);
}

void MainWindow::addItems()
{
    if (!m_store.currentKey())
        return;
    const FileChoice choice{QStringLiteral("SELECT PREFERENCES FILES & FOLDERS"), preferencesFolder(), true, true};
    const std::optional<QStringList> chosen = m_dialogs.chooseFiles(choice);
    if (!chosen)
        return;
    StringList list = m_store.currentList();
    QStringList refused;
    for (const QString& path : *chosen) {
        if (auto bytes = storablePath(path))
            list.push_back(*bytes);
        else
            refused << path;
    }
    m_store.setCurrentList(list);
    if (!refused.isEmpty())
        m_dialogs.tell(QStringLiteral("Some items were not added"),
                       QStringLiteral("Their paths hold characters that Tolva cannot store:\n%1")
                           .arg(refused.join(QLatin1Char('\n'))));
}

void MainWindow::removeSelectedItem()
{
    const QModelIndexList selected = m_ui->preferenceList->selectionModel()->selectedRows();
    StringList list = m_store.currentList();
    if (selected.isEmpty() || !m_store.currentKey() || selected.front().row() >= int(list.size()))
        return;
    list.erase(list.begin() + selected.front().row());
    m_store.setCurrentList(list);
}

void MainWindow::showCurrentSlot()
{
    const std::optional<std::string>& key = m_store.currentKey();
    // A group box reads "&" as a mnemonic marker; a key shows it as it is.
    m_ui->selectedApp->setTitle(
        key ? QString::fromStdString(*key).replace(QLatin1Char('&'), QStringLiteral("&&")) : kNoSlotTitle);
    m_ui->addItemsButton->setEnabled(key.has_value());
    m_ui->removeItemButton->setEnabled(key.has_value());
}

void MainWindow::followTab()
{
    openDrawer(m_ui->tabs->currentWidget() == m_ui->tabConfigure);
}

void MainWindow::openDrawer(bool open)
{
    if (open == m_ui->drawer->isVisible())
        return;
    // A dock shown again takes its size hint; it reopens as wide as it was.
    if (!open)
        m_drawerWidth = m_ui->drawer->width();
    m_ui->drawer->setVisible(open);
    if (open && isVisible())
        resizeDocks({m_ui->drawer}, {m_drawerWidth}, Qt::Horizontal);
}

void MainWindow::warnAboutWritingOnce(const QString& reason)
{
    if (m_warnedAboutWriting)
        return;
    m_warnedAboutWriting = true;
    m_dialogs.tell(QStringLiteral("Tolva cannot save its settings"), reason);
}

}  // namespace tolva
