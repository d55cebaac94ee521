#include "gui/application_chooser.h"

#include <QAbstractListModel>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileIconProvider>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include <vector>

#include "core/desktop/application_names.h"
#include "core/desktop/installed_applications.h"
#include "gui/file_chooser.h"
#include "gui/icon_reader.h"

namespace tolva {

constexpr int kPathRole = Qt::UserRole;

namespace {

// The applications in their order; icons are looked up only for the rows
// shown, as they are painted: a theme lookup costs some folder reads.
class ApplicationModel : public QAbstractListModel {
public:
    ApplicationModel(std::vector<InstalledApplication> applications, QObject* parent)
        : QAbstractListModel(parent), applications_(std::move(applications)), icons_(applications_.size())
    {
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(applications_.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(applications_.size()))
            return {};
        const InstalledApplication& app = applications_[std::size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole: return app.name;
        case Qt::DecorationRole: return icon(std::size_t(index.row()));
        case Qt::ToolTipRole: return QFile::decodeName(QByteArray::fromStdString(app.path));
        case Qt::AccessibleDescriptionRole: return app.genericName;
        case kPathRole: return QFile::decodeName(QByteArray::fromStdString(app.path));
        default: return {};
        }
    }

    const InstalledApplication& at(int row) const { return applications_[std::size_t(row)]; }

private:
    QIcon icon(std::size_t row) const
    {
        if (!icons_[row]) {
            QIcon found = desktopIcon(applications_[row].icon);
            if (found.isNull()) {
                static const QIcon fallback = QIcon::fromTheme(QStringLiteral("application-x-executable"),
                                                               QFileIconProvider().icon(QFileIconProvider::File));
                found = fallback;
            }
            icons_[row] = found;
        }
        return *icons_[row];
    }

    std::vector<InstalledApplication> applications_;
    mutable std::vector<std::optional<QIcon>> icons_;
};

}  // namespace

// The rows whose name, generic name, keywords or id hold the search, those
// whose name holds it first.
class ApplicationFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setSearch(const QString& search)
    {
        search_ = search;
        invalidate();
        sort(0);
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override
    {
        return matchesSearch(source().at(row), search_);
    }

    // The best matches first, each rank in the order of names.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        const int leftRank = searchRank(source().at(left.row()), search_);
        const int rightRank = searchRank(source().at(right.row()), search_);
        return leftRank != rightRank ? leftRank < rightRank : left.row() < right.row();
    }

private:
    const ApplicationModel& source() const { return *static_cast<const ApplicationModel*>(sourceModel()); }

    QString search_;
};

ApplicationChooser::ApplicationChooser(QWidget* parent, ApplicationChoice choice, FilePanel filePanel)
    : QDialog(parent),
      choice_(std::move(choice)),
      filePanel_(filePanel ? std::move(filePanel) : FilePanel(runFileChooser)),
      filter_(new ApplicationFilter(this)),
      search_(new QLineEdit(this)),
      list_(new QListView(this))
{
    setWindowTitle(choice_.title);
    setModal(true);
    filter_->setSourceModel(
        new ApplicationModel(installedApplications(choice_.folders, desktopLocaleKeys(messagesLocaleName())), filter_));

    auto* searchLabel = new QLabel(tr("&Search:"), this);
    searchLabel->setBuddy(search_);
    search_->setObjectName(QStringLiteral("applicationSearch"));
    search_->setAccessibleName(tr("Search applications"));
    search_->setAccessibleDescription(
        tr("Narrows the list to the applications whose name, description or keywords hold the text. "
           "Down Arrow moves into the list."));
    search_->setPlaceholderText(tr("Name, description or keyword"));
    search_->setClearButtonEnabled(true);
    search_->installEventFilter(this);

    list_->setObjectName(QStringLiteral("applicationList"));
    list_->setAccessibleName(tr("Installed applications"));
    list_->setModel(filter_);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setUniformItemSizes(true);
    list_->setIconSize(QSize(24, 24));
    list_->setMinimumSize(420, 360);

    auto* buttons = new QDialogButtonBox(this);
    // Apart from Choose and Cancel, on the far side: it leaves the list.
    auto* other = new QPushButton(tr("Other…"), this);
    other->setObjectName(QStringLiteral("otherApplicationButton"));
    other->setAccessibleName(tr("Choose another application file"));
    other->setAutoDefault(false);
    choose_ = buttons->addButton(tr("Choose"), QDialogButtonBox::AcceptRole);
    choose_->setObjectName(QStringLiteral("chooseApplicationButton"));
    choose_->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(other, &QAbstractButton::clicked, this, &ApplicationChooser::chooseOther);
    connect(list_, &QListView::doubleClicked, this, &ApplicationChooser::accept);
    connect(search_, &QLineEdit::textChanged, this, &ApplicationChooser::search);
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { choose_->setEnabled(!currentPath().isEmpty()); });

    auto* layout = new QVBoxLayout(this);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(search_);
    layout->addLayout(searchRow);
    layout->addWidget(list_);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(other);
    buttonRow->addStretch();
    buttonRow->addWidget(buttons);
    layout->addLayout(buttonRow);

    setTabOrder(search_, list_);
    setTabOrder(list_, other);
    setTabOrder(other, choose_);
    search(QString());
    search_->setFocus();
}

void ApplicationChooser::accept()
{
    const QString path = currentPath();
    if (path.isEmpty())
        return;
    chosen_ = path;
    QDialog::accept();
}

bool ApplicationChooser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Down || key == Qt::Key_PageDown) && filter_->rowCount() > 0) {
            // The best match is current already: the list takes over from it.
            if (!list_->currentIndex().isValid())
                list_->setCurrentIndex(filter_->index(0, 0));
            list_->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ApplicationChooser::search(const QString& text)
{
    filter_->setSearch(text);
    // The best match stays chosen as the user types: Return takes it.
    list_->setCurrentIndex(filter_->index(0, 0));
    choose_->setEnabled(!currentPath().isEmpty());
}

void ApplicationChooser::chooseOther()
{
    const std::optional<QStringList> files = filePanel_(this, choice_.other);
    if (!files || files->isEmpty())
        return;
    chosen_ = files->front();
    QDialog::accept();
}

QString ApplicationChooser::currentPath() const
{
    return list_->currentIndex().data(kPathRole).toString();
}

}  // namespace tolva
