#pragma once

#include <string>

namespace tolva {

// One line on standard error: date, time, process name and id, then the text.
void logLine(const std::string& text);

}  // namespace tolva
