#include "core/store/storable_path.h"

#include <QFile>

#include "core/format/plist_file.h"
#include "core/fs/fileops.h"

namespace tolva {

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
