/*
 * Turns the APPLICATION argument of the command line into a file path the store can keep, or into
 * a usage error. An argument holding a slash goes straight to the file checks. Any other argument
 * is first matched exactly against installed desktop entry ids, with a trailing ".desktop" ignored
 * on either side. Next comes a file of that name in the current folder. Last, the search matches
 * are named in the error so the user can pick an id.
 */
#include "cli/application_argument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <vector>

#include "core/desktop/application_names.h"
#include "core/desktop/installed_applications.h"
#include "core/store/storable_path.h"

namespace tolva::cli {
namespace {

const QString kDesktopSuffix = QStringLiteral(".desktop");
// At most this many search matches are named in the error.
constexpr std::size_t kMatchesShown = 5;

QString withoutSuffix(QString id)
{
    // Only a trailing suffix is dropped: "a.desktop" gives "a", while "a.desktop.x" stays as it
    // is.
    if (id.endsWith(kDesktopSuffix))
        id.chop(kDesktopSuffix.size());
    return id;
}

// The file the window's file panel would give for `argument`.
ApplicationArgument chooseFile(const QString& argument)
{
    ApplicationArgument chosen;
    const QString path = absolutePath(argument);
    const QFileInfo info(path);
    if (!info.exists()) {
        chosen.error = QCoreApplication::translate("CommandLine", "There is no file at %1.").arg(path);
    } else if (info.isDir() && !info.fileName().endsWith(QStringLiteral(".app"), Qt::CaseInsensitive)) {
        chosen.error =
            QCoreApplication::translate("CommandLine", "%1 is a folder: give an application's .desktop file.")
                .arg(path);
    } else if (const std::optional<std::string> bytes = storablePath(path)) {
        chosen.path = *bytes;
    } else {
        chosen.error =
            QCoreApplication::translate("CommandLine",
                                        "%1 cannot be assigned: its path holds characters that Tolva cannot store.")
                .arg(path);
    }
    return chosen;
}

}  // namespace

QString absolutePath(const QString& argument)
{
    // A relative argument is joined to the current folder, and cleanPath then folds "." and ".."
    // by name: "../x/./y" from /home/u gives /home/x/y.
    return QDir::cleanPath(QDir::current().absoluteFilePath(argument));
}

ApplicationArgument chooseApplication(const QString& argument)
{
    if (argument.contains(QLatin1Char('/')))
        return chooseFile(argument);
    const std::vector<InstalledApplication> installed =
        installedApplications(applicationFolders(), desktopLocaleKeys(messagesLocaleName()));
    const QString wanted = withoutSuffix(argument);
    for (const InstalledApplication& application : installed) {
        // Both sides lose the suffix, so "org.gnome.TextEditor" and "org.gnome.TextEditor.desktop"
        // find the same entry.
        if (withoutSuffix(QFile::decodeName(application.id.c_str())) == wanted)
            return {application.path, {}};
    }
    // This is reached only when no id matched, so an installed id wins over a file of the same
    // name in the current folder.
    if (QFileInfo(argument).isFile())
        return chooseFile(argument);
    // The best few of those the chooser's search would show for it, so that
    // a name or a part of the id leads to the id.
    std::vector<const InstalledApplication*> found;
    for (const InstalledApplication& application : installed) {
        if (matchesSearch(application, argument))
            found.push_back(&application);
    }
    // A lower searchRank sorts first, and stable_sort keeps the installed order among equal ranks.
    std::stable_sort(found.begin(), found.end(), [&argument](const auto* a, const auto* b) {
        return searchRank(*a, argument) < searchRank(*b, argument);
    });
    QStringList matching;
    // Each match is shown as "id (name)", with the id's suffix dropped.
    for (std::size_t i = 0; i < found.size() && i < kMatchesShown; ++i)
        matching << QStringLiteral("%1 (%2)").arg(withoutSuffix(QFile::decodeName(found[i]->id.c_str())),
                                                  found[i]->name);
    // With more than five matches, only the best five are named and an ellipsis shows that more
    // exist.
    if (found.size() > kMatchesShown)
        matching << QStringLiteral("…");
    ApplicationArgument chosen;
    if (matching.isEmpty())
        chosen.error =
            QCoreApplication::translate("CommandLine",
                                        "No installed application has the id \"%1\": give a desktop entry id, as "
                                        "org.gnome.TextEditor, or the path of a .desktop file.")
                .arg(argument);
    else
        chosen.error =
            QCoreApplication::translate("CommandLine",
                                        "No installed application has the id \"%1\". Those that match it: %2.")
                .arg(argument, matching.join(QStringLiteral(", ")));
    return chosen;
}

}  // namespace tolva::cli
