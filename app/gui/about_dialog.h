// Help › About Tolva: the name, the version, what Tolva does and its licence.
#pragma once

#include <QString>

class QWidget;

namespace tolva {

// Opens the About box over `parent` (object name "aboutTolva") and returns at
// once; it deletes itself when closed.
void showAboutTolva(QWidget* parent);

}  // namespace tolva
