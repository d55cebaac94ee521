// The portable form of a save: what an export names relative to the home
// folder the save was made under, so that another home can take it.
//
//   items:            "~/.config/app" inside the home, "/etc/app" outside it
//   a save's entries: "home/.config/app.conf" inside the home,
//                     "root/etc/app/x.conf" outside it (and the folders on
//                     the way to the home itself)
#pragma once

#include <optional>
#include <string>

namespace tolva {

// True when path is the home folder or lies inside it.
bool isInsideHome(const std::string& path, const std::string& home);
// "~" or "~/rest" for a path inside home; the path itself otherwise.
std::string portableItem(const std::string& path, const std::string& home);
// The absolute path a portable item names under home; none for a form that
// is neither "~", "~/…" nor absolute.
std::optional<std::string> itemUnderHome(const std::string& portable, const std::string& home);

// Where an entry of a save folder ("home/alice/.config/app.conf", relative to
// the save folder as its record names it) lies in the portable layout.
std::string portableEntry(const std::string& savePath, const std::string& home);

}  // namespace tolva
