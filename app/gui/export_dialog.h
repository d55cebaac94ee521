// Export Slots…: which slots, the latest save or every kept one, whether to
// encrypt with a passphrase, and the file.
#pragma once

#include <QDialog>

#include "gui/dialogs.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace tolva {

class ExportDialog : public QDialog {
    Q_OBJECT

public:
    explicit ExportDialog(const ExportQuestion& question, QWidget* parent = nullptr);
    ExportAnswer answer() const;

private:
    void chooseFile();
    // Export is offered only for a whole answer; the line under the form says what is missing.
    void check();

    QListWidget* slots_;
    QCheckBox* allSaves_;
    QCheckBox* encrypt_;
    QLineEdit* passphrase_;
    QLineEdit* repeated_;
    QLineEdit* path_;
    QLabel* problem_;
    QDialogButtonBox* buttons_;
};

}  // namespace tolva
