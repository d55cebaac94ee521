// One tab's twelve slots: a button with the application's icon and the
// slot's number above its name, four to a row. The grid shows what the slot
// list model holds and reports presses as slotClicked(slot).
#pragma once

#include <QScrollArea>
#include <QWidget>

#include <array>

#include "core/store/store.h"

class QAbstractItemModel;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QToolButton;

namespace tolva {

class SlotGrid : public QWidget {
    Q_OBJECT

public:
    // What the tab's buttons do; only the Configure tab's names can be edited.
    enum class Mode { Save, Restore, Delete, Configure };
    Q_ENUM(Mode)

    explicit SlotGrid(QWidget* parent = nullptr);

    // Builds the cells, named for the mode ("btn03save", "txt03save"; no
    // suffix on the Configure tab). Called once.
    void setMode(Mode mode);
    Mode mode() const { return mode_; }
    // Rows 0 to 11 are slots 1 to 12: display, decoration and tool tip.
    void setModel(QAbstractItemModel* model);

    QToolButton* button(int slot) const;
    QLineEdit* nameField(int slot) const;
    // The quiet line under the name: when the slot was saved and, on the
    // Restore tab, how much changed since.
    QLabel* statusLine(int slot) const;
    // A line above the slots (object name "hint" + the mode's suffix); an
    // empty text hides it.
    void showHint(const QString& text);
    QLabel* hint() const { return hint_; }
    // The order Tab goes through the slots: each button, then, on the
    // Configure tab, its name. The names of the other tabs are read, not
    // edited: Tab passes them by.
    QWidgetList focusOrder() const;

signals:
    void slotClicked(int slot);
    // The Configure tab's name field of `slot` ended an edit.
    void nameEdited(int slot, const QString& name);

protected:
    // The arrow keys move between the slot buttons in the grid's order.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRows(int first, int last);
    void focusSlot(int slot);

    Mode mode_ = Mode::Save;
    QButtonGroup* buttons_ = nullptr;
    std::array<QLineEdit*, kSlotCount> names_{};
    std::array<QLabel*, kSlotCount> statuses_{};
    QAbstractItemModel* model_ = nullptr;
    QLabel* hint_ = nullptr;
};

// A tab's page: its slot grid, scrolled when the window is too small for
// it. It asks for room for the whole grid, where a scroll area would ask
// for a few dozen lines of text at most.
class SlotScrollArea : public QScrollArea {
    Q_OBJECT

public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override;
};

}  // namespace tolva
