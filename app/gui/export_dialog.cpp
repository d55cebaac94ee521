/*
 * Builds the export form from an ExportQuestion and reads it back as an ExportAnswer. Every edit
 * to the slot checks, the passphrase fields or the path runs check(). check() rebuilds the answer,
 * shows the first thing missing, and enables Export only when nothing is. Toggling encryption also
 * enables the passphrase fields and moves the file name between the ".tar.zst" and ".tar.zst.enc"
 * endings.
 */
#include "gui/export_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolva {

ExportDialog::ExportDialog(const ExportQuestion& question, QWidget* parent)
    : QDialog(parent),
      slots_(new QListWidget(this)),
      allSaves_(new QCheckBox(tr("Every &kept save, not only the latest"), this)),
      encrypt_(new QCheckBox(tr("E&ncrypt with a passphrase"), this)),
      passphrase_(new QLineEdit(this)),
      repeated_(new QLineEdit(this)),
      path_(new QLineEdit(question.suggestedPath, this)),
      problem_(new QLabel(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Cancel, this))
{
    setWindowTitle(tr("Export Slots"));
    auto* heading = new QLabel(tr("&Slots to export, for another machine or home:"), this);
    heading->setBuddy(slots_);
    for (const ExportOffer& offer : question.offers) {
        // For example, 0 gives "never saved", 1 gives "1 save", and 5 goes through the %n plural
        // form as "5 saves".
        const QString saves = offer.saves == 0   ? tr("never saved")
                              : offer.saves == 1 ? tr("1 save")
                                                 : tr("%n saves", nullptr, offer.saves);
        auto* item = new QListWidgetItem(tr("%1 — slot %2, %3").arg(offer.name).arg(offer.slot).arg(saves), slots_);
        // The slot number is kept under UserRole so answer() can read it back without parsing the
        // label.
        item->setData(Qt::UserRole, offer.slot);
        // Without ItemIsEditable the label cannot be edited, and every slot starts checked.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Checked);
    }
    slots_->setAccessibleName(tr("Slots to export"));

    for (QLineEdit* field : {passphrase_, repeated_}) {
        field->setEchoMode(QLineEdit::Password);
        // Both passphrase fields stay disabled until encryption is turned on.
        field->setEnabled(false);
    }
    passphrase_->setAccessibleName(tr("Passphrase"));
    repeated_->setAccessibleName(tr("Passphrase again"));
    auto* secret = new QFormLayout;
    secret->addRow(tr("&Passphrase:"), passphrase_);
    secret->addRow(tr("&Again:"), repeated_);

    auto* choose = new QPushButton(tr("&Choose…"), this);
    auto* file = new QHBoxLayout;
    file->addWidget(path_, 1);
    file->addWidget(choose);
    auto* fileLabel = new QLabel(tr("&File:"), this);
    fileLabel->setBuddy(path_);
    path_->setAccessibleName(tr("File to write"));

    problem_->setWordWrap(true);
    // Export is added with AcceptRole, and check() finds it by that role to enable or disable it.
    QPushButton* exportButton = buttons_->addButton(tr("&Export"), QDialogButtonBox::AcceptRole);
    exportButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(slots_, 1);
    layout->addWidget(allSaves_);
    layout->addWidget(encrypt_);
    layout->addLayout(secret);
    layout->addWidget(fileLabel);
    layout->addLayout(file);
    layout->addWidget(problem_);
    layout->addWidget(buttons_);

    connect(choose, &QPushButton::clicked, this, &ExportDialog::chooseFile);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(encrypt_, &QCheckBox::toggled, this, [this](bool on) {
        passphrase_->setEnabled(on);
        repeated_->setEnabled(on);
        QString path = path_->text();
        // The file's name says what it holds: tar opens the one, not the other.
        if (on && path.endsWith(QLatin1String(".tar.zst")))
            path_->setText(path + QStringLiteral(".enc"));
        else if (!on && path.endsWith(QLatin1String(".tar.zst.enc")))
            path_->setText(path.chopped(4));
        if (on)
            passphrase_->setFocus();
        // Toggling does not change any text field, so check runs here to apply the passphrase rule
        // for the new state.
        check();
    });
    connect(slots_, &QListWidget::itemChanged, this, &ExportDialog::check);
    for (QLineEdit* field : {passphrase_, repeated_, path_})
        connect(field, &QLineEdit::textChanged, this, &ExportDialog::check);
    // Runs once before showing, so Export starts disabled if, for instance, the suggested path is
    // empty.
    check();
    // The width is at least 480 pixels; the height comes from the layout's size hint.
    resize(sizeHint().expandedTo(QSize(480, 0)));
}

ExportAnswer ExportDialog::answer() const
{
    ExportAnswer answer;
    for (int row = 0; row < slots_->count(); ++row)
        if (slots_->item(row)->checkState() == Qt::Checked)
            answer.chosenSlots.push_back(slots_->item(row)->data(Qt::UserRole).toInt());
    answer.allSaves = allSaves_->isChecked();
    answer.path = path_->text();
    if (encrypt_->isChecked())
        answer.passphrase = passphrase_->text().toUtf8();
    return answer;
}

void ExportDialog::chooseFile()
{
    const QString filter = encrypt_->isChecked() ? tr("Encrypted exports (*.tar.zst.enc)") : tr("Exports (*.tar.zst)");
    // Starts from the current path text. A cancelled dialog returns an empty string, which leaves
    // the path unchanged.
    const QString path = QFileDialog::getSaveFileName(this, tr("Export to"), path_->text(), filter);
    if (!path.isEmpty())
        path_->setText(path);
}

void ExportDialog::check()
{
    QString problem;
    // The checks run in this order and only the first failure is reported; with no slots and an
    // empty path, only the slot message shows.
    if (answer().chosenSlots.empty())
        problem = tr("Choose at least one slot.");
    else if (path_->text().trimmed().isEmpty())
        problem = tr("Choose the file to write.");
    else if (encrypt_->isChecked() && passphrase_->text().isEmpty())
        problem = tr("Type the passphrase twice.");
    else if (encrypt_->isChecked() && passphrase_->text() != repeated_->text())
        problem = tr("The two passphrases differ.");
    problem_->setText(problem);
    // Hiding the label means it takes no room when there is nothing to report.
    problem_->setVisible(!problem.isEmpty());
    for (QAbstractButton* button : buttons_->buttons())
        if (buttons_->buttonRole(button) == QDialogButtonBox::AcceptRole)
            button->setEnabled(problem.isEmpty());
}

}  // namespace tolva
