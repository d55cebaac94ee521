// The APPLICATION a slot is given on the command line, by its desktop entry
// id or a file's path, and the paths the commands take as a shell user
// means them.
#pragma once

#include <QString>

#include <string>

namespace tolva::cli {

// The path, absolute: a relative one from the current folder, with "." and
// ".." taken out by name and no doubled or trailing "/", as a shell's cd
// takes them.
QString absolutePath(const QString& argument);

// An application's file, or the usage error that tells why there is none.
struct ApplicationArgument {
    std::string path;
    QString error;
};

// An argument with a "/" is a path, taken as the window's "Other…" file
// panel takes it: a file, or a folder whose name ends in ".app", not
// followed through a link, that the store can keep. Any other is a desktop
// entry id ("org.gnome.TextEditor", with or without ".desktop"), looked up
// among the applications the window's chooser lists; without such an id, a
// file of that name in the current folder.
ApplicationArgument chooseApplication(const QString& argument);

}  // namespace tolva::cli
