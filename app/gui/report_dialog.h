// The completion report: a heading (with a warning sign when something did
// not go through), a summary, then every item that did not go through, in a
// list the user can read, select and copy; and, where there is one, a
// button for the next step.
#pragma once

#include <QDialog>

#include "gui/dialogs.h"

class QPlainTextEdit;

namespace tolva {

class ReportDialog : public QDialog {
    Q_OBJECT

public:
    // What exec() returns when the user chose the next step.
    static constexpr int NextStepChosen = 2;

    ReportDialog(QWidget* parent, const ReportNotice& notice);

    QString detailsText() const;

private:
    QPlainTextEdit* details_ = nullptr;
};

}  // namespace tolva
