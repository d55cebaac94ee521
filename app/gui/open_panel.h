// The open panel: a non-native file dialog that, when asked, lets the user
// choose files and folders together, several at once.
#pragma once

#include <QStringList>

#include <optional>

#include "gui/window_services.h"

class QFileDialog;
class QWidget;

namespace tolva {

// Makes the dialog for a request, not yet shown (tests drive it).
QFileDialog* makeOpenPanel(QWidget* parent, const OpenPanelRequest& request);

// Runs the panel modally: the chosen paths, or none when cancelled.
std::optional<QStringList> runOpenPanelDialog(QWidget* parent, const OpenPanelRequest& request);

}  // namespace tolva
