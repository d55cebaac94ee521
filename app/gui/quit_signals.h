// SIGTERM, SIGINT and SIGHUP (a desktop logout sends one of these) end the
// application like its Quit command, so that the store is written.
#pragma once

class QObject;

namespace tolva {

// Turns the three signals into a normal quit of the running application.
void quitNormallyOnSignals(QObject* parent);

}  // namespace tolva
