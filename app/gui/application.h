// The application: one per install folder; makes the store and the main
// window, shows it and runs the event loop.
#pragma once

namespace tolva {

int runApplication(int argc, char** argv);

}  // namespace tolva
