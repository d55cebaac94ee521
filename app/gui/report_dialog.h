// The completion report: a summary, then every item that did not go through,
// in a list the user can read, select and copy.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace tolva {

class ReportDialog : public QDialog {
    Q_OBJECT

public:
    ReportDialog(QWidget* parent, const QString& title, const QString& summary, const QString& details);

    QString detailsText() const;

private:
    QPlainTextEdit* details_ = nullptr;
};

}  // namespace tolva
