// How the comparison window words a difference: the change ("Added",
// "Removed", "Changed") and what changed ("link → file", "mode 644 → 600").
#pragma once

#include <QString>

#include "core/backup/compare/compare.h"

namespace tolva {

QString changeName(ChangeKind kind);
// For a changed entry, each change it holds, joined by ", "; for an added or
// removed one, what it is ("file, 12 bytes", "folder, 3 files").
QString describeChanges(const Difference& difference);
// True when the entry is a regular file on both sides whose diff can be shown.
bool diffable(const Difference& difference);

}  // namespace tolva
