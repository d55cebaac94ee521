#include "gui/report_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tolva {

ReportDialog::ReportDialog(QWidget* parent, const ReportNotice& notice) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Tolva"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* headingRow = new QHBoxLayout;
    if (notice.severity == Severity::Warning) {
        auto* sign = new QLabel(this);
        sign->setObjectName(QStringLiteral("warningSign"));
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        sign->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size, size));
        sign->setAccessibleName(tr("Warning"));
        headingRow->addWidget(sign, 0, Qt::AlignTop);
    }
    auto* heading = new QLabel(notice.title, this);
    heading->setObjectName(QStringLiteral("reportHeading"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    headingRow->addWidget(heading, 1);
    layout->addLayout(headingRow);

    auto* text = new QLabel(notice.summary, this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);

    details_ = new QPlainTextEdit(notice.details, this);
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
    if (notice.nextStep) {
        QPushButton* next = buttons->addButton(*notice.nextStep, QDialogButtonBox::ActionRole);
        next->setObjectName(QStringLiteral("nextStepButton"));
        next->setAutoDefault(false);
        connect(next, &QPushButton::clicked, this, [this] { done(NextStepChosen); });
    }
    const QString summary = notice.title + QLatin1Char('\n') + notice.summary;
    connect(copy, &QPushButton::clicked, this, [this, summary] {
        QApplication::clipboard()->setText(summary + QStringLiteral("\n\n") + details_->toPlainText());
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString ReportDialog::detailsText() const
{
    return details_->toPlainText();
}

}  // namespace tolva
