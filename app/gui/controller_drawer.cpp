// Assigning an application to a slot, and the drawer's preference list.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

#include "core/backup/bundle.h"
#include "core/backup/fileops.h"
#include "core/backup/paths.h"
#include "core/backup/plist_file.h"
#include "gui/controller.h"
#include "core/store/keys.h"
#include "gui/preference_list_model.h"
#include "gui/window_services.h"

namespace {

// Where the application panel starts: the system's applications folder.
QString applicationsFolder()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("/Applications");
#else
    return QStringLiteral("/usr/share/applications");
#endif
}

// Where the add panel starts: Library/Preferences in the home folder, else
// the user's settings folder.
QString preferencesFolder()
{
    // For example, with home /home/u the panel starts at /home/u/Library/Preferences/ when that
    // folder exists, and otherwise at /home/u/.config.
    const std::string home = tolva::homeDirectory();
    const std::string library = tolva::joinPath(home, "Library/Preferences/");
    if (QFileInfo(QFile::decodeName(library.c_str())).isDir())
        return QFile::decodeName(library.c_str());
    return QFile::decodeName(tolva::joinPath(home, ".config").c_str());
}

// A path as bytes, or none when Qt could not give its name exactly or an
// XML property list could not keep it.
std::optional<std::string> storablePath(const QString& path)
{
    // The path is encoded to bytes and decoded back. If the round trip changes it, the bytes would
    // not name the path the user chose. isPlistText also rejects text the property list cannot
    // keep.
    const QByteArray bytes = QFile::encodeName(path);
    if (QFile::decodeName(bytes) != path || !tolva::isPlistText(bytes.toStdString()))
        return std::nullopt;
    // A name that is not UTF-8 reaches us with U+FFFD in place of its odd
    // bytes, which are lost: the path would name something else, or nothing.
    if (path.contains(QChar::ReplacementCharacter) && !tolva::pathExists(bytes.toStdString()))
        return std::nullopt;
    // These bytes are what gets stored in slot keys and preference lists.
    return bytes.toStdString();
}

}  // namespace

void controller::chooseImage(QAbstractButton* sender)
{
    // The tag is checked only after the panel closes. A tag outside 1 to kSlotCount still shows
    // the panel, but nothing is assigned.
    const int t = sender ? sender->property("tag").toInt() : 0;
    tolva::OpenPanelRequest panel;
    panel.title = QStringLiteral("SELECT APPLICATION ASSIGNED TO THE BUTTON");
    panel.startFolder = applicationsFolder();
    panel.allowsMultipleSelection = false;
    panel.canChooseDirectories = false;
    const std::optional<QStringList> chosen = services_.runOpenPanel(panel);
    // A cancel, an empty choice or a bad tag leaves the store untouched, though updateGui still
    // runs below.
    if (chosen && !chosen->isEmpty() && t >= 1 && t <= tolva::kSlotCount) {
        const std::optional<std::string> path = storablePath(chosen->front());
        if (!path) {
            services_.runAlertPanel(QStringLiteral("This application cannot be assigned"),
                                    QStringLiteral("Its path holds characters that Tolva cannot store:\n%1")
                                        .arg(chosen->front()),
                                    QStringLiteral("OK"), std::nullopt, std::nullopt);
        } else {
            currentKey = slotKeys[t - 1];
            // The slot's stored key is replaced only when the new key differs from the current
            // one.
            const std::string newKey = tolva::slotKeyFor(t, *path);
            if (*currentKey != newKey)
                slotKeys[t - 1] = newKey;
            displayImage(*path, sender);
            // The name field is found by "txtNN". Only when it is found does the name get set, the
            // new key's list get emptied and currentKey move to the new key. Reassigning the same
            // application therefore empties its list.
            if (QLineEdit* field = nameFieldNamed(QString::asprintf("txt%02d", t))) {
                field->setText(QString::fromStdString(tolva::applicationName(*path)));
                preferenceLists[newKey] = tolva::StringList();
                currentKey = slotKeys[t - 1];
            }
            // Written whether or not the name field was found.
            writeConfiguration();
        }
    }
    updateGui();
}

int controller::numberOfRowsInTableView() const
{
    return static_cast<int>(tolva::preferenceList(*this, currentKey).size());
}

// A row outside the list gives an empty string.
QString controller::tableView(int row) const
{
    const tolva::StringList& list = tolva::preferenceList(*this, currentKey);
    if (row < 0 || row >= int(list.size()))
        return {};
    return QFile::decodeName(list[row].c_str());
}

void controller::btnAddPreferenceFile()
{
    // With no current slot there is no list to add to, so the table is only reloaded.
    if (!currentKey) {
        if (model_)
            model_->reloadData();
        return;
    }
    tolva::OpenPanelRequest panel;
    panel.title = QStringLiteral("SELECT PREFERENCES FILES & FOLDERS");
    panel.startFolder = preferencesFolder();
    panel.allowsMultipleSelection = true;
    panel.canChooseDirectories = true;
    if (const std::optional<QStringList> chosen = services_.runOpenPanel(panel)) {
        // The chosen paths are appended to a copy of the list in the chooser's order. A path
        // already in the list is appended again.
        tolva::StringList list = tolva::preferenceList(*this, currentKey);
        QStringList refused;
        for (const QString& path : *chosen) {
            if (auto bytes = storablePath(path))
                list.push_back(*bytes);
            else
                refused << path;
        }
        // The list is stored and written even when every path was refused, in which case it is
        // unchanged.
        preferenceLists[*currentKey] = list;
        writeConfiguration();
        if (!refused.isEmpty())
            services_.runAlertPanel(QStringLiteral("Some items were not added"),
                                    QStringLiteral("Their paths hold characters that Tolva cannot store:\n%1")
                                        .arg(refused.join('\n')),
                                    QStringLiteral("OK"), std::nullopt, std::nullopt);
    }
    if (model_)
        model_->reloadData();
}

void controller::btnDelPreferenceFile()
{
    // Takes the first selected row, or -1 when there is no table, no selection model or no
    // selection.
    const int row = elencoFiles && elencoFiles->selectionModel() && elencoFiles->selectionModel()->hasSelection()
                        ? elencoFiles->selectionModel()->selectedRows().value(0).row()
                        : -1;
    tolva::StringList list = tolva::preferenceList(*this, currentKey);
    // Cast to unsigned, -1 becomes larger than any list size, so this one test rejects both "no
    // selection" and a row past the end.
    if (!currentKey || static_cast<unsigned>(row) >= list.size())
        return;
    list.erase(list.begin() + row);
    preferenceLists[*currentKey] = list;
    writeConfiguration();
    if (model_)
        model_->reloadData();
}
