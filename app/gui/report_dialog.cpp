#include "gui/report_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tolva {

ReportDialog::ReportDialog(QWidget* parent, const QString& title, const QString& summary, const QString& details)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Tolva"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    auto* text = new QLabel(summary, this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);

    details_ = new QPlainTextEdit(details, this);
    details_->setReadOnly(true);
    // Long paths and reasons wrap, so each line reads whole without scrolling.
    details_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    details_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    details_->setAccessibleName(tr("Items that did not go through"));
    details_->setMinimumSize(640, 160);
    layout->addWidget(details_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* copy = buttons->addButton(tr("&Copy"), QDialogButtonBox::ActionRole);
    copy->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(copy, &QPushButton::clicked, this,
            [this, summary] { QApplication::clipboard()->setText(summary + QStringLiteral("\n\n") + details_->toPlainText()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString ReportDialog::detailsText() const
{
    return details_->toPlainText();
}

}  // namespace tolva
