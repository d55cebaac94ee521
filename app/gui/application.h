// The application main routine: loads the main interface, creates the
// controller, connects its outlets, wakes it and runs the event loop.
#pragma once

namespace tolva {

int applicationMain(int argc, char** argv);

}  // namespace tolva
