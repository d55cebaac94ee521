// The file chooser: a non-native file dialog that, when asked, lets the user
// choose files and folders together, several at once.
#pragma once

#include <QStringList>

#include <optional>

#include "gui/dialogs.h"

class QFileDialog;
class QWidget;

namespace tolva {

// Makes the chooser for a choice, not yet shown (tests drive it).
QFileDialog* makeFileChooser(QWidget* parent, const FileChoice& choice);

// Runs the chooser modally: the chosen paths, or none when cancelled.
std::optional<QStringList> runFileChooser(QWidget* parent, const FileChoice& choice);

}  // namespace tolva
