// The list of a slot's saves, to restore an earlier one: when each was made,
// how many items and bytes it holds and which listed items were missing
// then. The slot can be chosen too when the dialog opens from the menu.
#pragma once

#include <QDialog>

#include "gui/dialogs.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tolva {

class SaveChooser : public QDialog {
    Q_OBJECT

public:
    SaveChooser(QWidget* parent, SaveChoice choice);

    // The slot shown and the save selected in it, if any.
    std::optional<ChosenSave> chosen() const;

private:
    void showSlot(int slot);
    void fillRow(int row, const SaveListing& save);

    SaveChoice choice_;
    int slot_ = 0;
    std::vector<SaveListing> saves_;
    QComboBox* slots_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* restore_ = nullptr;
};

}  // namespace tolva
