// Compare with Backup: what differs between a slot's live items and its
// latest save, entry by entry, the unified diff of a changed text file, and
// the restore of one entry alone. The comparison and the diff run on worker
// threads, so the window never waits on the disk.
#pragma once

#include <QDialog>
#include <QFuture>

#include <atomic>
#include <functional>
#include <memory>

#include "core/backup/compare/compare.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace tolva {

class Dialogs;

using CompareFunction = std::function<Comparison(const SlotContext&, CompareDepth, const std::atomic_bool*)>;

class CompareWindow : public QDialog {
    Q_OBJECT

public:
    // slot: the slot's items as listed now; its save is the latest one.
    // compare is compareWithSave unless a test hands in another.
    CompareWindow(SlotContext slot, Dialogs& dialogs, QWidget* parent = nullptr, CompareFunction compare = {});
    ~CompareWindow() override;

    // Compares again, at the depth the check box asks for.
    void refresh();
    // A comparison or a diff is under way.
    bool busy() const;

protected:
    void closeEvent(QCloseEvent* event) override;

signals:
    // A comparison finished and the list shows it.
    void compared();
    // An entry was restored: what Edit › Undo offers has changed.
    void restored();

private:
    void start();
    void showComparison(Comparison comparison);
    void showDiffOfSelected();
    void updateRestoreButton();
    void restoreSelected();
    const Difference* selected() const;
    // "the save of <date>", or "the latest save" when its time is not known.
    QString saveName() const;

    SlotContext slot_;
    Dialogs& dialogs_;
    CompareFunction compare_;
    QString application_;
    Comparison comparison_;
    std::shared_ptr<std::atomic_bool> stop_;
    QFuture<Comparison> comparing_;
    QFuture<QString> diffing_;
    // Only the latest comparison and the latest diff show, by these numbers.
    int comparisonRun_ = 0;
    int diffRun_ = 0;
    bool pending_ = false;  // compare again once the running comparison stops
    bool restoring_ = false;
    bool diffPending_ = false;  // a diff is worked out and not shown yet
    std::string diffFor_;       // the path whose diff is worked out
    bool listHadFocus_ = true;  // the list takes the focus when the window opens

    QLabel* heading_ = nullptr;
    QCheckBox* sure_ = nullptr;
    QStackedWidget* listOrEmpty_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLabel* empty_ = nullptr;
    QLabel* problems_ = nullptr;
    QPlainTextEdit* diff_ = nullptr;
    QPushButton* restore_ = nullptr;
};

}  // namespace tolva
