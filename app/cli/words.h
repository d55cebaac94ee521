// The command line's words in the user's language, and paths as they are shown.
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <string>

namespace tolva::cli {

// text, marked for translation in the context "CommandLine", in the user's language.
inline QString translated(const char* text)
{
    return QCoreApplication::translate("CommandLine", text);
}

// A path's bytes as the system's file names are decoded.
inline QString decoded(const std::string& path)
{
    return QFile::decodeName(path.c_str());
}

}  // namespace tolva::cli
