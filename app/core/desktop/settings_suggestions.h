// Where an application probably keeps its settings: places named after it in
// the user's XDG folders, Flatpak and Snap homes and dotfiles, the known
// places of well-known applications (known_settings_locations.json), and a
// bundle's Library folders. Only suggestions: the user picks what to keep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/error.h"

namespace tolva {

// The user's folders, as the environment gives them. Tests pass their own.
struct SettingsEnvironment {
    std::string home;
    std::string configHome;  // XDG_CONFIG_HOME; empty means ~/.config
    std::string dataHome;    // XDG_DATA_HOME; empty means ~/.local/share
    std::string stateHome;   // XDG_STATE_HOME; empty means ~/.local/state
    std::string cacheHome;   // XDG_CACHE_HOME; empty means ~/.cache

    // HOME and the XDG_* variables of this process.
    static SettingsEnvironment fromProcess();

    // The four XDG folders with their defaults filled in (a relative value
    // is ignored, as the base directory rules say).
    SettingsEnvironment resolved() const;
};

// A well-known application's settings places, as its documentation states.
struct KnownApplication {
    std::vector<std::string> names;      // desktop ids and executable names it matches
    std::vector<std::string> locations;  // with "~/" and $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_STATE_HOME
    std::string source;                  // the documentation page that states them
};

// Parses the table's JSON text.
Result<std::vector<KnownApplication>> parseKnownApplications(const std::string& json);

// The table compiled into the program (empty if it failed to parse, which
// the tests rule out).
const std::vector<KnownApplication>& knownApplications();

// A table location with its tokens replaced; empty when it names a token
// this program does not know.
std::string expandLocation(const std::string& location, const SettingsEnvironment& environment);

struct SettingsSuggestion {
    enum class Origin { Table, Rule };

    std::string path;
    Origin origin = Origin::Rule;
    std::string source;  // the table's documentation page; empty for a rule
    bool exists = false;
    bool isFolder = false;
};

// Suggestions for the application at `applicationPath` (a desktop entry file
// or a .app bundle), table entries first, then the configuration, data and
// state folders, then the rest. A rule's suggestion is made only when the
// place exists; a table's always. Never a cache, never one place twice.
std::vector<SettingsSuggestion> suggestSettingsLocations(const std::string& applicationPath,
                                                         const SettingsEnvironment& environment);

// True for a folder name that holds a cache ("cache", "Cache", "caches",
// "GPUCache", ...).
bool isCacheName(const std::string& name);

struct SettingsSize {
    std::uint64_t bytes = 0;
    bool complete = true;  // false when the walk stopped at its bound
    std::string problem;   // what could not be read, else empty
};

// The bytes a file holds, or those of everything under a folder (links are
// not followed). Stops after `maxEntries` entries so that a huge folder does
// not keep the caller waiting.
SettingsSize settingsSize(const std::string& path, std::size_t maxEntries = 20000);

}  // namespace tolva
