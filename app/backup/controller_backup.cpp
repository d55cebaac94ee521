// The controller's backup commands, on the current slot.
#include "controller.h"

void controller::savePrefs() {}
void controller::restorePrefs() {}
void controller::deletePrefs() {}
