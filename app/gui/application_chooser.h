// The application chooser: the installed applications by name and icon, a
// search field that narrows them as the user types, and "Other…" for
// anything else through the file panel.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "gui/dialogs.h"

class QLineEdit;
class QListView;
class QPushButton;

namespace tolva {

class ApplicationFilter;

class ApplicationChooser : public QDialog {
    Q_OBJECT

public:
    // Runs the file panel for "Other…"; the file chooser unless a test stubs it.
    using FilePanel = std::function<std::optional<QStringList>(QWidget* parent, const FileChoice& choice)>;

    ApplicationChooser(QWidget* parent, ApplicationChoice choice, FilePanel filePanel = {});

    // The chosen application's path, once accepted.
    std::optional<QString> chosen() const { return chosen_; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search(const QString& text);
    void chooseOther();
    QString currentPath() const;

    ApplicationChoice choice_;
    FilePanel filePanel_;
    std::optional<QString> chosen_;
    ApplicationFilter* filter_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListView* list_ = nullptr;
    QPushButton* choose_ = nullptr;
};

}  // namespace tolva
