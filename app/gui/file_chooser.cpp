#include "gui/file_chooser.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeView>

namespace tolva {
namespace {

// Qt's dialog chooses either files or one folder. For files and folders
// together it runs in "existing files" mode, lets its views select folders
// too, and accepts whatever is selected or typed.
class FilesAndFoldersDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        QStringList paths;
        // The dialog writes the selected files' names into its line edit but
        // leaves folders out, and keeps the old text when only folders are
        // selected: that text counts only when the user typed it (setText
        // clears isModified).
        const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = edit && edit->isModified() ? edit->text().trimmed() : QString();
        const QFileInfo typedInfo(QDir(directory()).absoluteFilePath(typed));
        if (!typed.isEmpty() && !typed.contains(QLatin1Char('"')) && typedInfo.exists()) {
            paths << typedInfo.absoluteFilePath();
        } else {
            for (const QString& path : selectedFiles()) {
                if (QFileInfo::exists(path))
                    paths << path;
            }
        }
        if (paths.isEmpty())
            return;
        chosen_ = paths;
        QDialog::accept();
    }

    QStringList chosen() const { return chosen_; }

private:
    QStringList chosen_;
};

// An application bundle is a folder, but the application panel chooses it as
// one item: Open with a bundle selected takes it instead of entering it.
class ApplicationDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (files.size() == 1 && isApplicationBundle(files.front())) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

private:
    static bool isApplicationBundle(const QString& path)
    {
        const QFileInfo info(path);
        return info.isDir() && info.fileName().endsWith(QStringLiteral(".app"), Qt::CaseInsensitive);
    }
};

}  // namespace

QFileDialog* makeFileChooser(QWidget* parent, const FileChoice& choice)
{
    QFileDialog* dialog = choice.foldersToo ? static_cast<QFileDialog*>(new FilesAndFoldersDialog(parent))
                                            : new ApplicationDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setWindowTitle(choice.title);
    dialog->setDirectory(choice.startFolder);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(choice.multipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontResolveSymlinks, true);
    if (choice.showHidden)
        dialog->setFilter(dialog->filter() | QDir::Hidden);
    if (!choice.nameFilters.isEmpty())
        dialog->setNameFilters(choice.nameFilters);
    if (choice.foldersToo) {
        for (auto* view : dialog->findChildren<QAbstractItemView*>()) {
            if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view))
                view->setSelectionMode(choice.multipleSelection ? QAbstractItemView::ExtendedSelection
                                                                : QAbstractItemView::SingleSelection);
        }
    }
    return dialog;
}

std::optional<QStringList> runFileChooser(QWidget* parent, const FileChoice& choice)
{
    std::unique_ptr<QFileDialog> dialog(makeFileChooser(parent, choice));
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    if (auto* both = dynamic_cast<FilesAndFoldersDialog*>(dialog.get()))
        return both->chosen();
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files;
}

}  // namespace tolva
