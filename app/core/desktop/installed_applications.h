// The applications installed for the user to launch: the desktop entries of
// every XDG data folder's "applications" folder and of Flatpak's exports, as
// a launcher menu lists them.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace tolva {

struct InstalledApplication {
    std::string id;    // the desktop-entry id: "kde-foo.desktop" for kde/foo.desktop
    std::string path;  // the entry's file
    QString name;      // Name, GenericName and Keywords in the user's language
    QString genericName;
    QStringList keywords;
    QString icon;  // Icon= as written: a theme name or an absolute path
};

// The folders to look in, the first taking precedence: $XDG_DATA_HOME (else
// ~/.local/share) and each of $XDG_DATA_DIRS (else /usr/local/share and
// /usr/share), each with "/applications", then Flatpak's exports of the
// user's and the system's installations where the data folders leave them
// out. Relative values are ignored, as the base directory rules say.
std::vector<std::string> applicationFolders();

// The desktop-entry id of an entry file under an "applications" folder
// ("org.gnome.TextEditor.desktop"); empty for any other path.
std::string desktopEntryIdOf(const std::string& entryPath);

// The applications of `folders`, sorted by name without regard to case. An
// id found in an earlier folder hides the same id in later ones; entries that
// are not of Type=Application, or marked NoDisplay or Hidden, are left out
// (the id stays taken: that is how a user hides a system entry).
std::vector<InstalledApplication> installedApplications(const std::vector<std::string>& folders,
                                                        const std::vector<std::string>& localeKeys);

// True when every word of `search` is found, without regard to case, in the
// application's name, generic name, keywords or id.
bool matchesSearch(const InstalledApplication& application, const QString& search);

// How well a match fits, lower first: the name starts with the search, the
// name holds it, or only other fields do. The best match comes first.
int searchRank(const InstalledApplication& application, const QString& search);

}  // namespace tolva
