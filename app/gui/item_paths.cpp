/*
 * Gives the file choosers their starting folders: a fixed applications folder chosen at compile
 * time, and a preferences folder looked up in the home directory on each call.
 */
#include "gui/item_paths.h"

#include <QFile>
#include <QFileInfo>

#include "core/app/data_folder.h"
#include "core/base/paths.h"

namespace tolva {

QString applicationsFolder()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("/Applications");
#else
    return QStringLiteral("/usr/share/applications");
#endif
}

QString preferencesFolder()
{
    const std::string home = homeDirectory();
    const std::string library = joinPath(home, "Library/Preferences/");
    // Falls back to the home folder when Library/Preferences is not a directory there.
    if (QFileInfo(QFile::decodeName(library.c_str())).isDir())
        return QFile::decodeName(library.c_str());
    return QFile::decodeName(home.c_str());
}

}  // namespace tolva
