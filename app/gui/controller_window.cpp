// The controller's hold on the window: drawer set-up, the refresh that keeps
// the four tabs in step, slot icons and names.
#include <QAbstractButton>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>

#include "core/backup/paths.h"
#include "core/backup/plist_file.h"
#include "gui/controller.h"
#include "core/store/keys.h"
#include "gui/drawer.h"
#include "gui/icon_reader.h"
#include "gui/preference_list_model.h"
#include "gui/window_services.h"

namespace {

// The group box title shown when no slot is current.
const QString kNoSlotTitle = QStringLiteral("Select Preferences files and folders for ...");

void setImage(QAbstractButton* button, const QIcon& image)
{
    if (button)
        button->setIcon(image);
}

void setText(QLineEdit* field, const QString& text)
{
    if (field)
        field->setText(text);
}

}  // namespace

// The drawer's content width is set to 440 within the bounds 200 to 600, its offsets to 10 and 10,
// and then it is opened.
void controller::setupLeftDrawer()
{
    tolva::drawer::setMinContentWidth(drawerFF, 200);
    tolva::drawer::setMaxContentWidth(drawerFF, 600);
    tolva::drawer::setOffsets(drawerFF, 10, 10);
    tolva::drawer::setContentWidth(drawerFF, 440);
    tolva::drawer::open(drawerFF);
}

// The Configure tab is the source of truth. Each slot's icon and name are copied from btn and txt
// to the matching save, restore and delete widgets.
void controller::updateGui()
{
    for (int i = 0; i < tolva::kSlotCount; ++i) {
        const QIcon image = btn[i] ? btn[i]->icon() : QIcon();
        for (QAbstractButton* mirror : {btnsave[i], btnrestore[i], btndelete[i]})
            setImage(mirror, image);
    }
    for (int i = 0; i < tolva::kSlotCount; ++i) {
        const QString name = txt[i] ? txt[i]->text() : QString();
        for (QLineEdit* mirror : {txtsave[i], txtrestore[i], txtdelete[i]})
            setText(mirror, name);
        // Each tooltip is the name, a newline, then the slot key: slot 2 named "Mail" with key k
        // shows "Mail" above k. An index past slotKeys gives an empty second line.
        const QString tip = name + "\n" + QString::fromStdString(i < int(slotKeys.size()) ? slotKeys[i] : "");
        for (QAbstractButton* button : {btn[i], btnsave[i], btnrestore[i], btndelete[i]})
            if (button)
                button->setToolTip(tip);
    }
    if (selectedApp)
        // A group box reads "&" as a mnemonic marker; a key shows it as it is.
        selectedApp->setTitle(currentKey ? QString::fromStdString(*currentKey).replace(QLatin1Char('&'), QStringLiteral("&&"))
                                     : kNoSlotTitle);
    // The table reloads so that it lists the current key's preference list.
    if (model_)
        model_->reloadData();
    refreshDrawerButtons();
}

void controller::setConfiguration(QAbstractButton* button, const std::string& withFile)
{
    if (!button)
        return;
    // The icon comes from the path part of the key, and the name from slotNames by the button's
    // tag. A tag outside slotNames leaves the field's text as it was.
    displayImage(tolva::pathPart(withFile), button);
    const int tag = button->property("tag").toInt();
    QLineEdit* field = nameFieldNamed(QString::asprintf("txt%02d", tag));
    if (field && tag >= 1 && tag <= int(slotNames.size()))
        field->setText(QString::fromStdString(slotNames[tag - 1]));
}

void controller::displayImage(const std::string& path, QAbstractButton* forButton)
{
    if (!forButton)
        return;
    // The file's own image is tried first. If that gives a null icon, the file's icon is used
    // instead.
    const QString file = QFile::decodeName(path.c_str());
    QIcon image = tolva::imageOfFile(file);
    if (image.isNull())
        image = tolva::iconOfFile(file);
    forButton->setIcon(image);
}

void controller::txtChanged(QLineEdit* field)
{
    if (!field)
        return;
    // The slot index is the leading integer of the field's placeholder text and is used 0-based
    // against slotNames, unlike button tags, which count from 1.
    const int index = tolva::leadingInteger(field->placeholderText().toStdString());
    // An index that names no slot changes nothing.
    if (index < 0 || index >= int(slotNames.size()))
        return;
    const std::string name = field->text().toStdString();
    // An unchanged name causes no write.
    if (slotNames[index] == name)
        return;
    // A rejected name is put back in the field, so the field and slotNames stay in step.
    if (!tolva::isPlistText(name)) {
        services_.runAlertPanel(QStringLiteral("This name cannot be kept"),
                                QStringLiteral("Slot names cannot hold control characters. The name stays as it was."),
                                QStringLiteral("OK"), std::nullopt, std::nullopt);
        field->setText(QString::fromStdString(slotNames[index]));
        return;
    }
    slotNames[index] = name;
    writeConfiguration();
}

QLineEdit* controller::nameFieldNamed(const QString& outletName) const
{
    // Only these twelve names map to fields, index i to txt[i]. Any other name, such as "txt13",
    // gives null.
    static const std::array<const char*, tolva::kSlotCount> kNames = {
        "txt01", "txt02", "txt03", "txt04", "txt05", "txt06", "txt07", "txt08", "txt09", "txt10", "txt11", "txt12"};
    for (int i = 0; i < tolva::kSlotCount; ++i) {
        if (outletName == QLatin1String(kNames[i]))
            return txt[i];
    }
    return nullptr;
}

void controller::refreshDrawerButtons()
{
    if (!drawerFF)
        return;
    // Both drawer buttons are enabled exactly when a slot key is current.
    for (const char* name : {"btnAddPreferenceFile", "btnDelPreferenceFile"})
        if (auto* button = drawerFF->findChild<QAbstractButton*>(name))
            button->setEnabled(currentKey.has_value());
}
