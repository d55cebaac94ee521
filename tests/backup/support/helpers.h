// Fixture helpers for the backup engine tests: building trees, describing
// them for comparison, and running an operation as an unprivileged user.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/report.h"

namespace tolva::test {

inline constexpr uid_t kNobody = 65534;

// Everything under root (not root itself), keyed by relative path: type,
// permission bits, and the bytes of a file or the target of a link.
std::map<std::string, std::string> describeTree(const std::string& root);
// describeTree for a slot backup folder, where the record of saved items is
// described by its content alone: it is written afresh at each save; so is
// the contents record, described without its time and inodes.
std::map<std::string, std::string> describeBackup(const std::string& slotFolder);
// The same for one item, which may be a file, link or folder; empty when missing.
std::map<std::string, std::string> describeItem(const std::string& path);

// Every entry under root whose name starts with the engine's temporary prefix.
// What operations left to the background clean-up (the removals after a
// restore, the check after a save) is part of them: it is waited for first.
std::vector<std::string> temporaryNamesUnder(const std::string& root);
// The same as they are now, while a test holds the clean-up on purpose.
std::vector<std::string> temporaryNamesUnderNow(const std::string& root);

void makeDirs(const std::string& path);
void chownTree(const std::string& path, uid_t uid, gid_t gid);

// True when this process may switch to the unprivileged user (it is root).
bool canRunAsNobody();
// Runs operation in a child process that has dropped to user and group
// 65534, and hands back its report. None when the child failed to run it.
std::optional<Report> runAsNobody(const std::function<Report()>& operation);

// Builds `depth` nested folders "d" below root, each made relative to the
// open folder above so that no path grows too long, with a file "bottom"
// holding "end" at the foot. False when a level could not be made.
bool buildDeepTree(const std::string& root, int depth);
// Walks down the "d" chain below root: the depth reached and whether
// "bottom" is there.
std::pair<int, bool> measureDeepTree(const std::string& root);

// The number of open file descriptors of this process.
int openFdCount();

}  // namespace tolva::test
