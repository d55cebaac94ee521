/*
 * Finds icons for files, folders, desktop entries and application bundles through Qt's icon
 * machinery. iconOfFile picks a route by kind: a .desktop file goes through its Icon= value to
 * desktopIcon, an .app folder through its Info.plist to imageOfFile, and anything else, or a route
 * that yields a null icon, falls to QFileIconProvider. Theme names are looked up only after
 * prepareThemeLookup has widened Qt's search paths, which it does once per process.
 */
#include "gui/icon_reader.h"

#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QStandardPaths>

#include "core/app/data_folder.h"
#include "core/desktop/desktop_entry.h"
#include "core/format/plist_file.h"

namespace tolva {
namespace {

// Installed icon themes are searched even where the platform names none.
void prepareThemeLookup()
{
    // A static flag: the paths are set at the first theme lookup and left as they are afterwards.
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    const QString home = QFile::decodeName(homeDirectory().c_str());
    QStringList paths = {home + QStringLiteral("/.local/share/icons")};
    // The data folders the desktop names too ($XDG_DATA_DIRS, by default
    // /usr/local/share and /usr/share): Flatpak's exports, a test's own theme.
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (!paths.contains(folder + QStringLiteral("/icons")))
            paths << folder + QStringLiteral("/icons");
    // Added even when the data locations leave it out, ahead of Qt's own search paths.
    if (!paths.contains(QStringLiteral("/usr/share/icons")))
        paths << QStringLiteral("/usr/share/icons");
    for (const QString& path : QIcon::themeSearchPaths())
        if (!paths.contains(path))
            paths << path;
    QIcon::setThemeSearchPaths(paths);
    // With no theme named, hicolor is used so that fromTheme has a theme to search.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("hicolor"));
    QIcon::setFallbackSearchPaths(QIcon::fallbackSearchPaths() << QStringLiteral("/usr/share/pixmaps"));
}

// A desktop entry's Icon=: an absolute path to an image, or a theme name.
QIcon desktopEntryIcon(const QString& path)
{
    const auto entry = readDesktopEntry(QFile::encodeName(path).toStdString());
    if (!entry)
        return {};
    return desktopIcon(QString::fromStdString(entry->value("Icon").value_or(std::string())));
}

// An application bundle's icon: the file its Info.plist names.
QIcon bundleIcon(const QString& path)
{
    const auto info = QFile::encodeName(path + QStringLiteral("/Contents/Info.plist")).toStdString();
    // A missing or empty CFBundleIconFile gives a null icon, so iconOfFile falls back to the
    // provider.
    const auto file = readDictionaryString(info, "CFBundleIconFile");
    if (!file || file->empty())
        return {};
    QString name = path + QStringLiteral("/Contents/Resources/") + QString::fromStdString(*file);
    // The key may leave out the extension: a value of App becomes Contents/Resources/App.icns.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".icns");
    return imageOfFile(name);
}

}  // namespace

QIcon desktopIcon(const QString& icon)
{
    if (icon.isEmpty())
        return {};
    if (QDir::isAbsolutePath(icon))
        return imageOfFile(icon);
    prepareThemeLookup();
    return QIcon::fromTheme(icon);
}

QIcon imageOfFile(const QString& path)
{
    // Folders and missing paths give a null icon before any image reader is opened.
    if (!QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    return QIcon(QPixmap::fromImage(image));
}

QIcon iconOfFile(const QString& path)
{
    const QFileInfo info(path);
    // A dangling symbolic link still gets an icon, from the provider.
    if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
        return {};
    QIcon icon;
    if (info.isFile() && info.suffix() == QLatin1String("desktop"))
        icon = desktopEntryIcon(path);
    else if (info.isDir() && info.suffix() == QLatin1String("app"))
        icon = bundleIcon(path);
    if (!icon.isNull())
        return icon;
    // One provider, made at the first call and reused by every later one.
    static QFileIconProvider provider;
    return provider.icon(info);
}

}  // namespace tolva
