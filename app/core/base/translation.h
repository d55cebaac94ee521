// The user's language: Tolva's own texts and Qt's standard dialogs in the
// system's language, where a translation exists. Log lines stay English.
#pragma once

#include <QLocale>

namespace tolva {

// Installs, once a QCoreApplication exists, Tolva's translation for `locale`
// (built into the program) and Qt's own (qtbase_<language>.qm from Qt's
// translations folder). Calling it again replaces what an earlier call
// installed. Returns whether Tolva's own translation was found; English, the
// texts' own language, needs none.
bool installTranslations(const QLocale& locale = QLocale::system());

// Removes what installTranslations installed: the texts read English again.
void removeTranslations();

}  // namespace tolva
