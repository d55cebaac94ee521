/*
 * Fills a list of tick boxes from suggestSettingsLocations for one application. Each row keeps its
 * real path under kPathRole and the shown path as its accessible text, and shows a state text
 * after that path. showFor builds the rows, marks existing paths as pending and calls
 * measureSizes, which measures each pending path on a worker thread and writes the size back into
 * its row. dismiss bumps generation_, so sizes that arrive later for a cleared list are dropped.
 * setListed hides rows the settings list already holds, and the Add button is enabled only while
 * some row is ticked.
 */
#include "gui/suggestion_list.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/desktop/settings_suggestions.h"
#include "gui/async_task.h"
#include "gui/keyboard.h"

namespace tolva {
namespace {

// Item data roles: the full decoded path, and the state text shown after it.
constexpr int kPathRole = Qt::UserRole;
constexpr int kStateRole = Qt::UserRole + 1;
// The state of a row whose size is still to be measured; measureSizes picks out rows by this mark.
const QString kPending = QStringLiteral("…");

QString decoded(const std::string& path)
{
    // decodeName turns file-system bytes into a QString using the local file-name encoding.
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// The path as the user reads it: the home folder as "~".
QString shownPath(const std::string& path, const std::string& home)
{
    // The home must be followed by a slash. With home /home/u, the path /home/u/.config/x shows as
    // ~/.config/x, while /home/u2/x stays whole.
    if (!home.empty() && path.rfind(home + "/", 0) == 0)
        return QStringLiteral("~/") + decoded(path.substr(home.size() + 1));
    return decoded(path);
}

// The state shown after the path, and told to a screen reader, which reads
// the path alone as the row's name.
void showState(QListWidgetItem* item, const QString& state, const QString& description)
{
    item->setData(kStateRole, state);
    item->setData(Qt::AccessibleDescriptionRole, description);
    // The shown path was stored as accessible text before the first state was set, so the row's
    // text is rebuilt from it each time the state changes.
    const QString path = item->data(Qt::AccessibleTextRole).toString();
    item->setText(QStringLiteral("%1  —  %2").arg(path, state));
}

void showSize(QListWidgetItem* item, const QString& size)
{
    showState(item, size, SuggestionList::tr("Size %1").arg(size));
}

}  // namespace

SuggestionList::SuggestionList(QWidget* parent)
    : QWidget(parent),
      heading_(new QLabel(tr("Suggested locations"), this)),
      list_(new QListWidget(this)),
      addButton_(new QPushButton(tr("Add Se&lected"), this)),
      hideButton_(new QPushButton(tr("Hide"), this))
{
    setObjectName(QStringLiteral("suggestions"));
    list_->setObjectName(QStringLiteral("suggestionList"));
    addButton_->setObjectName(QStringLiteral("addSuggestionsButton"));
    heading_->setBuddy(list_);
    list_->setAccessibleName(tr("Suggested settings locations"));
    list_->setAccessibleDescription(
        tr("Places where this application may keep its settings. Tick the ones to keep with Space, "
           "then press Add Selected."));
    list_->setAlternatingRowColors(true);
    list_->setTextElideMode(Qt::ElideMiddle);
    list_->setUniformItemSizes(true);
    addButton_->setAccessibleName(tr("Add selected suggestions"));
    addButton_->setAccessibleDescription(tr("Adds the ticked locations to the settings list"));
    addButton_->setEnabled(false);
    clickOnReturn(addButton_);
    hideButton_->setObjectName(QStringLiteral("hideSuggestionsButton"));
    hideButton_->setAccessibleName(tr("Hide the suggestions"));
    clickOnReturn(hideButton_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton_);
    buttons->addStretch();
    buttons->addWidget(hideButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading_);
    layout->addWidget(list_);
    layout->addLayout(buttons);

    connect(list_, &QListWidget::itemChanged, this, &SuggestionList::updateButton);
    connect(addButton_, &QAbstractButton::clicked, this, [this] {
        const QStringList paths = checkedPaths();
        if (!paths.isEmpty())
            emit addRequested(paths);
    });
    connect(hideButton_, &QAbstractButton::clicked, this, &SuggestionList::dismiss);
    setVisible(false);
}

void SuggestionList::showFor(const std::string& applicationPath, const SettingsEnvironment& environment)
{
    // Asking again for the application already shown returns at once, so ticks and measured sizes
    // stay.
    if (applicationPath == shownFor_)
        return;
    // Otherwise the old rows go first. With no suggestions the list stays hidden and shownFor_
    // stays empty, so isOffered is false.
    dismiss();
    const std::vector<SettingsSuggestion> suggestions = suggestSettingsLocations(applicationPath, environment);
    if (suggestions.empty())
        return;
    shownFor_ = applicationPath;
    // Signals are blocked while rows are made, so setting check states does not call updateButton
    // once per row.
    const QSignalBlocker blocker(list_);
    for (const SettingsSuggestion& suggestion : suggestions) {
        auto* item = new QListWidgetItem(list_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(kPathRole, decoded(suggestion.path));
        item->setData(Qt::AccessibleTextRole, shownPath(suggestion.path, environment.home));
        if (suggestion.exists)
            showState(item, kPending, tr("Size not measured yet"));
        else
            showState(item, tr("not there yet"), tr("Not there yet"));
        if (!suggestion.exists)
            item->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
        QString tip = decoded(suggestion.path);
        if (suggestion.origin == SettingsSuggestion::Origin::Table)
            tip += tr("\nFrom the application's documentation: %1").arg(QString::fromStdString(suggestion.source));
        else
            tip += tr("\nFound by the application's name");
        item->setToolTip(tip);
    }
    // Gives the list a current row from the start without selecting it.
    list_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    updateButton();
    setVisible(true);
    measureSizes();
}

void SuggestionList::dismiss()
{
    // Any size still being measured for the old rows is ignored when it arrives.
    ++generation_;
    shownFor_.clear();
    list_->clear();
    updateButton();
    setVisible(false);
}

void SuggestionList::setListed(const QStringList& paths)
{
    const QSignalBlocker blocker(list_);
    bool anyLeft = false;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        // Paths are compared in full, as decoded, not as shown with ~.
        const bool listed = paths.contains(item->data(kPathRole).toString());
        if (listed)
            item->setCheckState(Qt::Unchecked);
        list_->setRowHidden(row, listed);
        anyLeft = anyLeft || !listed;
    }
    // A hidden current row would leave the keyboard on nothing visible, so the first visible row
    // takes its place.
    if (list_->currentItem() && list_->currentItem()->isHidden()) {
        for (int row = 0; row < list_->count(); ++row)
            if (!list_->item(row)->isHidden()) {
                list_->setCurrentRow(row, QItemSelectionModel::NoUpdate);
                break;
            }
    }
    updateButton();
    // Visible only while suggestions are offered and at least one row is not listed yet.
    setVisible(isOffered() && anyLeft);
}

QStringList SuggestionList::checkedPaths() const
{
    QStringList paths;
    for (int row = 0; row < list_->count(); ++row) {
        if (list_->item(row)->checkState() == Qt::Checked)
            paths << list_->item(row)->data(kPathRole).toString();
    }
    return paths;
}

QWidgetList SuggestionList::focusOrder() const
{
    return {list_, addButton_, hideButton_};
}

void SuggestionList::measureSizes()
{
    // Each callback remembers the generation and row it was started for.
    const int generation = generation_;
    for (int row = 0; row < list_->count(); ++row) {
        // Only rows still showing the pending mark are measured; missing paths and rows measured
        // before are skipped.
        if (list_->item(row)->data(kStateRole).toString() != kPending)
            continue;
        const std::string path = QFile::encodeName(list_->item(row)->data(kPathRole).toString()).toStdString();
        runThen(
            this, [path] { return settingsSize(path); },
            [this, generation, row](const SettingsSize& size) {
                // A dismiss or a new list since the measuring started changes generation_. The row
                // check also guards against a list that has since grown shorter.
                if (generation != generation_ || row >= list_->count())
                    return;
                const QString bytes = QLocale().formattedDataSize(qint64(size.bytes));
                const QSignalBlocker blocker(list_);
                QListWidgetItem* item = list_->item(row);
                // A read problem shows in place of the size, and its text is added to the row's
                // tool tip.
                if (!size.problem.empty()) {
                    showState(item, tr("cannot be read in full"), tr("Cannot be read in full"));
                    item->setToolTip(item->toolTip() + QLatin1Char('\n') + QString::fromStdString(size.problem));
                    return;
                }
                // An incomplete measurement is shown as a lower bound: "more than" followed by the
                // size.
                showSize(item, size.complete ? bytes : tr("more than %1").arg(bytes));
            });
    }
}

void SuggestionList::updateButton()
{
    // Counts ticks over every row, hidden ones included.
    addButton_->setEnabled(!checkedPaths().isEmpty());
}

}  // namespace tolva
