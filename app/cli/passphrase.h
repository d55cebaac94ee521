// The passphrase of an encrypted export: typed on the terminal without
// echo, or read from a file. The caller wipes the bytes it gets
// (tolva::wipeSecret) once it is done with them.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "core/base/error.h"

namespace tolva::cli {

// Writes prompt on the controlling terminal (/dev/tty) and reads a line with
// echo off, the terminal's settings put back whatever happens short of a
// signal. With confirm it asks again and both must match. None when there
// is no terminal, the input ended, the passphrase is empty or the two
// differ (the terminal is told which).
std::optional<QByteArray> readPassphraseFromTerminal(const QString& prompt, bool confirm);
// The same on the terminal at ttyPath.
std::optional<QByteArray> readPassphraseFromTerminal(const QString& prompt, bool confirm, const QString& ttyPath);

// The passphrase kept in the regular file at path, without one line end
// ("\n" or "\r\n") at its end. A pipe or device in its place is refused
// without waiting on it; so is an empty passphrase.
Result<QByteArray> readPassphraseFile(const QString& path);

}  // namespace tolva::cli
