// Tells a waiting process when the main window's first frame is painted, so
// that start-up can be timed from outside (bench/startup_bench.cpp) the same
// way on every platform, the offscreen one included.
#pragma once

class QWidget;

namespace tolva {

// Where the environment variable TOLVA_FIRST_FRAME_FD names an open file
// descriptor, writes one byte to it once `window` has painted and flushed its
// first frame, then closes it. The variable is removed at once, so that the
// programs Tolva starts do not inherit it. Without it nothing happens.
void reportFirstFrame(QWidget* window);

}  // namespace tolva
