// The icon a file browser shows for a file, folder or application.
#pragma once

#include <QIcon>
#include <QString>

namespace tolva {

// The image stored in the file, when the file is an image; else a null icon.
QIcon imageOfFile(const QString& path);

// The icon a desktop entry's Icon= names: an image by its absolute path, or
// an icon theme's icon by name. Null when there is none.
QIcon desktopIcon(const QString& icon);

// The icon of the item at `path`: a desktop entry's Icon=, an application
// bundle's icon, else the file's or folder's own icon. Null when the path
// names nothing.
QIcon iconOfFile(const QString& path);

}  // namespace tolva
