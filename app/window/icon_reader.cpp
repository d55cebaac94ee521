/*
 * Two ways to get a file's icon: decoding the file's own image, or the platform's icon for its
 * type. Both give a null icon when there is nothing to show.
 */
#include "window/icon_reader.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

namespace tolva {

QIcon imageOfFile(const QString& path)
{
    QFileInfo info(path);
    if (!info.isFile())
        return {};
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    return QIcon(QPixmap::fromImage(image));
}

QIcon iconOfFile(const QString& path)
{
    QFileInfo info(path);
    // A dangling symbolic link still gets an icon; an empty or absent path does not.
    if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
        return {};
    // Made once, on the first call, and reused after.
    static QFileIconProvider provider;
    return provider.icon(info);
}

}  // namespace tolva
