// File › Import…: where an export's slots land before anything is written.
// Where the file was made, one row per exported slot (its saves and the
// slot it lands in) with its items beneath it, the files whose old home's
// path is rewritten and what cannot be imported. Import is offered only
// when a save can be.
#pragma once

#include <QDialog>

#include "gui/dialogs.h"

class QPushButton;
class QTreeWidget;

namespace tolva {

class ImportPreviewDialog : public QDialog {
    Q_OBJECT

public:
    explicit ImportPreviewDialog(const ImportPreview& preview, QWidget* parent = nullptr);

    QTreeWidget* slotTable() const { return slots_; }
    QPushButton* importButton() const { return import_; }

private:
    void fitToTable();

    QTreeWidget* slots_;
    QPushButton* import_ = nullptr;
};

}  // namespace tolva
