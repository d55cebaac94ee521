// The Flatpak sandboxes running in this session, as Flatpak records them:
// one folder per sandbox in $XDG_RUNTIME_DIR/.flatpak/<instance>, with a
// key file "info" ([Application] name=<id>), a "pid" file naming the sandbox's
// process and a "bwrapinfo.json" naming the application's ("child-pid").
#pragma once

#include <string>

namespace tolva {

// True when a sandbox of the application id runs: its instance folder under
// runtimeDir names it and one of its processes lives. Folders left behind
// by sandboxes that ended do not count.
bool flatpakInstanceRuns(const std::string& runtimeDir, const std::string& applicationId);

}  // namespace tolva
