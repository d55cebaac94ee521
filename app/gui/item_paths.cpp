#include "gui/item_paths.h"

#include <QFile>
#include <QFileInfo>

#include "core/app/data_folder.h"
#include "core/base/paths.h"
#include "core/format/plist_file.h"
#include "core/fs/fileops.h"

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
    if (QFileInfo(QFile::decodeName(library.c_str())).isDir())
        return QFile::decodeName(library.c_str());
    return QFile::decodeName(home.c_str());
}

std::optional<std::string> storablePath(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (QFile::decodeName(bytes) != path || !isPlistText(bytes.toStdString()))
        return std::nullopt;
    // A name that is not UTF-8 reaches us with U+FFFD in place of its odd
    // bytes, which are lost: the path would name something else, or nothing.
    if (path.contains(QChar::ReplacementCharacter) && !pathExists(bytes.toStdString()))
        return std::nullopt;
    return bytes.toStdString();
}

}  // namespace tolva
