/*
 * Runs the Compare with Backup dialog. The constructor builds the widgets and calls start, which
 * runs compare_ on a worker through runThen with a shared stop flag and a run number. Its result
 * handler drops stale runs, starts again if a refresh came in meanwhile, and otherwise calls
 * showComparison to fill the list while keeping the selected path. Selecting a row works out its
 * diff on a second worker, guarded by diffRun_ and diffFor_. restoreSelected blocks closing
 * through restoring_ while restorePath runs, then compares again.
 */
#include "gui/compare_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/app/reason_text.h"
#include "core/backup/compare/text_diff.h"
#include "core/desktop/application_names.h"
#include "core/format/slot_keys.h"
#include "gui/async_task.h"
#include "gui/completion.h"
#include "gui/date_text.h"
#include "gui/dialogs.h"
#include "gui/diff_highlighter.h"
#include "gui/difference_text.h"
#include "gui/keyboard.h"
#include "gui/running_guard.h"
#include "gui/without_undo.h"

namespace tolva {
namespace {

// Column indexes, with ColumnCount as their number. The Change column also holds each row's index
// into comparison_.differences under Qt::UserRole.
enum Column { Change, WhatChanged, Path, ColumnCount };

QString shown(const std::string& path)
{
    // decodeName turns a path in the local file-name encoding into a QString for display.
    return QFile::decodeName(path.c_str());
}

// What the diff pane says of an entry that has no diff.
QString noDiffText(const Difference& difference)
{
    // Added and Removed have texts of their own. Changed breaks out to the last text, which covers
    // a changed entry that diffable rejected.
    switch (difference.kind) {
    case ChangeKind::Added:
        return CompareWindow::tr("Added since the save: the save holds nothing to compare it with, nor to put back.");
    case ChangeKind::Removed: return CompareWindow::tr("Not there now: Restore This Item puts back the saved version.");
    case ChangeKind::Changed: break;
    }
    return CompareWindow::tr("Not a file on both sides: there is no text to compare.");
}

QString diffOf(const Difference& difference)
{
    // The saved copy is diffed against the live path, and the "(saved)" and "(now)" labels name
    // the two sides in the diff's headers.
    const Result<std::string> diff =
        unifiedDiff(difference.backupCopy, difference.path, difference.path + " (saved)", difference.path + " (now)");
    if (!diff)
        return CompareWindow::tr("No diff to show: %1.").arg(QString::fromStdString(diff.error().message));
    // The size is passed explicitly, so a null byte inside the diff does not cut the text short.
    return QString::fromUtf8(diff->data(), qsizetype(diff->size()));
}

}  // namespace

// An empty compare function falls back to compareWithSave. The stop flag made here is replaced by
// start on every run.
CompareWindow::CompareWindow(SlotContext slot, Dialogs& dialogs, QWidget* parent, CompareFunction compare)
    : QDialog(parent),
      slot_(std::move(slot)),
      dialogs_(dialogs),
      compare_(compare ? std::move(compare) : CompareFunction(&compareWithSave)),
      application_(QString::fromStdString(applicationNameOfKey(slot_.slotKey))),
      stop_(std::make_shared<std::atomic_bool>(false))
{
    setObjectName(QStringLiteral("compareWindow"));
    setWindowTitle(tr("Compare with Backup"));
    resize(900, 600);
    auto* layout = new QVBoxLayout(this);

    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("compareHeading"));
    heading_->setTextFormat(Qt::PlainText);
    heading_->setWordWrap(true);
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    layout->addWidget(heading_);

    sure_ = new QCheckBox(tr("Check &Contents Too"), this);
    sure_->setObjectName(QStringLiteral("checkContents"));
    sure_->setToolTip(tr("Reads every file and checks it against the save's record, so that a change "
                         "that kept the size and time is found too. Slower."));
    layout->addWidget(sure_);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("differences"));
    list_->setAccessibleName(tr("Differences since the save"));
    list_->setColumnCount(ColumnCount);
    list_->setHeaderLabels({tr("Change"), tr("What Changed"), tr("Path")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setAlternatingRowColors(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setTextElideMode(Qt::ElideMiddle);
    list_->header()->resizeSection(Change, 90);
    list_->header()->resizeSection(WhatChanged, 300);
    empty_ = new QLabel(this);
    empty_->setObjectName(QStringLiteral("compareEmpty"));
    empty_->setTextFormat(Qt::PlainText);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    listOrEmpty_ = new QStackedWidget(this);
    listOrEmpty_->addWidget(list_);
    listOrEmpty_->addWidget(empty_);

    diff_ = new QPlainTextEdit(this);
    diff_->setObjectName(QStringLiteral("unifiedDiff"));
    diff_->setAccessibleName(tr("Unified diff of the selected file"));
    diff_->setReadOnly(true);
    diff_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    diff_->setTabChangesFocus(true);
    diff_->setLineWrapMode(QPlainTextEdit::NoWrap);
    diff_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The highlighter takes the document as its parent, so the document owns it.
    new DiffHighlighter(diff_->document());
    diff_->setPlaceholderText(tr("Select a changed text file to see its lines as saved and as they are now."));

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(listOrEmpty_);
    splitter->addWidget(diff_);
    splitter->setSizes({300, 200});
    layout->addWidget(splitter, 1);

    problems_ = new QLabel(this);
    problems_->setObjectName(QStringLiteral("compareProblems"));
    problems_->setTextFormat(Qt::PlainText);
    problems_->setWordWrap(true);
    problems_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problems_->hide();
    layout->addWidget(problems_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    restore_ = buttons->addButton(tr("&Restore This Item"), QDialogButtonBox::ActionRole);
    restore_->setObjectName(QStringLiteral("restoreThisItem"));
    restore_->setAccessibleName(tr("Restore This Item"));
    // Neither button is auto-default, so Return pressed elsewhere in the dialog does not restore
    // or close.
    restore_->setAutoDefault(false);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setAutoDefault(false);
    clickOnReturn(restore_);
    clickOnReturn(close);
    layout->addWidget(buttons);

    setTabOrder(sure_, list_);
    setTabOrder(list_, diff_);
    setTabOrder(diff_, restore_);
    setTabOrder(restore_, close);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(restore_, &QAbstractButton::clicked, this, &CompareWindow::restoreSelected);
    // Ticking or unticking the box compares again at the new depth.
    connect(sure_, &QCheckBox::toggled, this, &CompareWindow::refresh);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        showDiffOfSelected();
        updateRestoreButton();
    });
    // Return on a row shows its diff and moves there to read it.
    connect(list_, &QTreeWidget::itemActivated, this, [this] {
        showDiffOfSelected();
        diff_->setFocus(Qt::OtherFocusReason);
    });
    start();
}

CompareWindow::~CompareWindow()
{
    // Setting the flag asks a running comparison to end early. Both futures are then waited for,
    // so no worker is still running once the window is gone.
    stop_->store(true);
    comparing_.waitForFinished();
    diffing_.waitForFinished();
}

void CompareWindow::closeEvent(QCloseEvent* event)
{
    // A restore under way still needs the window it was started from.
    if (restoring_) {
        // Ignoring the event keeps the window open.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CompareWindow::refresh()
{
    // While a comparison runs, it is told to stop and pending_ is marked. Its result handler then
    // starts a new run instead of showing the stopped one.
    if (comparing_.isRunning()) {
        pending_ = true;
        stop_->store(true);
        return;
    }
    start();
}

bool CompareWindow::busy() const
{
    // A diff is done once it shows: its worker may end a moment before.
    return comparing_.isRunning() || diffPending_;
}

void CompareWindow::start()
{
    // Each run gets a new flag. The previous run's flag may already be set by refresh, and a new
    // run must not see it.
    stop_ = std::make_shared<std::atomic_bool>(false);
    heading_->setText(tr("Comparing %1 with its latest save…").arg(application_));
    // On a re-compare the old list stays in view; only the first run shows "Comparing…".
    if (list_->topLevelItemCount() == 0) {
        empty_->setText(tr("Comparing…"));
        listOrEmpty_->setCurrentWidget(empty_);
    }
    // A disabled list loses the focus; it gets it back with the results.
    listHadFocus_ = listHadFocus_ || list_->hasFocus() || !focusWidget();
    list_->setEnabled(false);
    restore_->setEnabled(false);
    const CompareDepth depth = sure_->isChecked() ? CompareDepth::Sure : CompareDepth::Quick;
    // The run number lets the result handler drop any result that is not from the latest start.
    const int run = ++comparisonRun_;
    // The worker gets copies of compare_, slot_ and the shared stop flag, so it never reads the
    // window's members.
    comparing_ = runThen(
        this, [compare = compare_, slot = slot_, stop = stop_, depth] { return compare(slot, depth, stop.get()); },
        [this, run](Comparison comparison) {
            if (run != comparisonRun_)
                return;
            if (pending_) {
                pending_ = false;
                start();
                return;
            }
            showComparison(std::move(comparison));
        });
}

QString CompareWindow::saveName() const
{
    // A save time of zero means the time is not known.
    if (comparison_.saveTime == 0)
        return tr("the latest save");
    // Dated as every save is in the window.
    return tr("the save of %1").arg(shownDate(QDateTime::fromMSecsSinceEpoch(comparison_.saveTime, Qt::UTC)));
}

void CompareWindow::showComparison(Comparison comparison)
{
    // The path is read before comparison_ is replaced, because selected() indexes into the current
    // comparison.
    const std::string selectedPath = selected() ? selected()->path : std::string();
    comparison_ = std::move(comparison);
    const QString save = saveName();
    heading_->setText(comparison_.saved ? tr("%1: its settings now, compared with %2").arg(application_, save)
                                        : application_);
    list_->clear();
    QTreeWidgetItem* reselect = nullptr;
    for (std::size_t i = 0; i < comparison_.differences.size(); ++i) {
        const Difference& difference = comparison_.differences[i];
        auto* row =
            new QTreeWidgetItem({changeName(difference.kind), describeChanges(difference), shown(difference.path)});
        // The row remembers its index so that selected() can find its Difference again.
        row->setData(Change, Qt::UserRole, qulonglong(i));
        row->setToolTip(WhatChanged, row->text(WhatChanged));
        row->setToolTip(Path, row->text(Path));
        list_->addTopLevelItem(row);
        // The row with the same path as before is selected again, even though the rows are new.
        if (difference.path == selectedPath)
            reselect = row;
    }
    list_->setEnabled(true);
    // With a save and some differences the empty label is hidden, so its text is left as it was.
    if (!comparison_.saved)
        empty_->setText(tr("This slot has never been saved."));
    else if (comparison_.differences.empty())
        empty_->setText(tr("No differences since %1.").arg(save));
    // The cast gives both branches of the conditional one type.
    listOrEmpty_->setCurrentWidget(comparison_.differences.empty() ? static_cast<QWidget*>(empty_) : list_);
    // Making a row current selects it, which fires itemSelectionChanged and so shows its diff and
    // updates the button.
    if (reselect)
        list_->setCurrentItem(reselect);
    else if (list_->topLevelItemCount() > 0)
        list_->setCurrentItem(list_->topLevelItem(0));  // its diff shows as it is selected
    else
        diff_->clear();
    // Also needed when the list ends up empty, since no selection change then refreshes the
    // button.
    updateRestoreButton();
    // The focus goes back only if the list page is the one showing.
    if (listHadFocus_ && list_->isVisible())
        list_->setFocus(Qt::OtherFocusReason);
    listHadFocus_ = false;

    if (comparison_.problems.empty()) {
        problems_->hide();
    } else {
        const Problem& first = comparison_.problems.front();
        // Only the first problem is named, and the rest are counted: three problems read as the
        // first one followed by " (and 2 more)".
        QString text = tr("Not everything could be read: %1: %2").arg(shown(first.path), reasonText(first.reason));
        if (comparison_.problems.size() > 1)
            text += tr(" (and %n more)", nullptr, int(comparison_.problems.size() - 1));
        problems_->setText(text);
        problems_->show();
    }
    emit compared();
}

const Difference* CompareWindow::selected() const
{
    const QTreeWidgetItem* row = list_->currentItem();
    // A row can be current without being selected, and such a row counts as no selection.
    if (!row || !row->isSelected())
        return nullptr;
    const auto index = row->data(Change, Qt::UserRole).toULongLong();
    // The stored index is checked against the current comparison before it is used.
    return index < comparison_.differences.size() ? &comparison_.differences[index] : nullptr;
}

void CompareWindow::showDiffOfSelected()
{
    const Difference* difference = selected();
    if (!difference) {
        diff_->clear();
        return;
    }
    if (!diffable(*difference)) {
        diff_->setPlainText(noDiffText(*difference));
        return;
    }
    diff_->setPlainText(tr("Comparing the file's lines…"));
    // busy() stays true from here until the diff is shown.
    diffPending_ = true;
    diffFor_ = difference->path;
    const int run = ++diffRun_;
    // The Difference is copied into the worker, because comparison_ may be replaced while the diff
    // is worked out.
    diffing_ = runThen(
        this, [difference = *difference] { return diffOf(difference); },
        [this, run](const QString& text) {
            // A stale diff is dropped, and diffPending_ stays set for the newer one.
            if (run != diffRun_)
                return;
            diffPending_ = false;
            // Shown only while its row is still the one selected.
            if (const Difference* now = selected(); now && now->path == diffFor_)
                diff_->setPlainText(text);
        });
}

void CompareWindow::updateRestoreButton()
{
    const Difference* difference = selected();
    // An added entry has nothing in the save to put back.
    const bool restorable = difference && difference->kind != ChangeKind::Added && !restoring_;
    // The button stays off while the list is disabled, that is, while a comparison runs.
    restore_->setEnabled(restorable && list_->isEnabled());
    restore_->setToolTip(difference && difference->kind == ChangeKind::Added
                             ? tr("Added since the save: the save holds nothing to put back.")
                             : tr("Puts back the saved version of the selected file or folder alone."));
}

void CompareWindow::restoreSelected()
{
    const Difference* difference = selected();
    // The conditions that govern the button are checked again here, without relying on its state.
    if (!difference || difference->kind == ChangeKind::Added || restoring_)
        return;
    const std::string path = difference->path;
    const QString name = QFileInfo(shown(path)).fileName();
    // Every question and report of this restore opens over this window and
    // gives the focus back to it.
    const DialogParentScope ownDialogs(dialogs_, this);
    // As before every restore: the application may write its own settings
    // over the restored ones when it quits.
    if (!continueDespiteRunning(dialogs_, slot_.slotKey, GuardedCommand::Restore))
        return;
    // A folder goes back whole: what was added in it since goes too.
    const bool folder = (difference->live && difference->live->type == EntryType::Folder)
                        || (difference->saved && difference->saved->type == EntryType::Folder);
    const Alert confirmation{
        tr("Are you sure to RESTORE %1 from %2 ?").arg(name, saveName()),
        tr("Please close the application, if it's currently open.\n%1\n%2\nEdit › Undo puts it back.")
            .arg(folder ? tr("The saved folder, with all it held then, replaces what is there now:")
                        : tr("The saved version replaces what is there now:"),
                 shown(path)),
        tr("RESTORE"), std::nullopt, tr("Exit")};
    if (dialogs_.ask(confirmation) != Answer::Confirm)
        return;
    // restoring_ keeps the window from closing and the button off. The whole window is disabled
    // while the progress dialog runs.
    restoring_ = true;
    setEnabled(false);
    // The progress callback goes on a copy, so slot_ itself keeps no callback.
    SlotContext context = slot_;
    Report report;
    // The lambda writes into locals by reference, so it must not outlive this call.
    dialogs_.runWithProgress(tr("Restoring preferences…"), [&](const ProgressCallback& progress) {
        context.progress = progress;
        report = restorePath(context, path);
    });
    // If the user chooses to go on without undo, the restore runs again on a fresh copy with
    // keepUndo off.
    offerToGoOnWithoutUndo(dialogs_, report, tr("Restoring preferences…"),
                           [&](const std::vector<std::string>&, const ProgressCallback& progress) {
                               SlotContext again = context;
                               again.keepUndo = false;
                               again.progress = progress;
                               return restorePath(again, path);
                           });
    setEnabled(true);
    restoring_ = false;
    // The verb "restored" is marked in the tolva::Completion context, where describeCompletion
    // looks up its translation.
    showCompletion(dialogs_, report, tr("Preferences restored."),
                   QStringLiteral(QT_TRANSLATE_N_NOOP("tolva::Completion", "restored")));
    emit restored();
    // The list is compared again, so that it shows what the restore left.
    refresh();
}

}  // namespace tolva
