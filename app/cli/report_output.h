// What a save, restore, delete or undo did, item by item: as lines for a
// person and as JSON for a script.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "core/base/report.h"

namespace tolva::cli {

// Every item went through and nothing was left untidy: exit status 0.
bool everythingWentThrough(const Report& report);

// One line per item ("copied      /home/u/.config/app.conf"), with the
// reason of one that did not go through, then what could not be tidied up,
// then the count: "2 of 3 items saved." `verb` is the command's past
// participle ("saved").
QStringList reportLines(const Report& report, const QString& verb);

// {"ok": ..., "items": [{"path", "outcome", "ok", "reason", "insideListedItem",
// "cleanup"}], "cleanup": [...], "itemsDone", "itemsListed"}
QJsonObject reportJson(const Report& report);

}  // namespace tolva::cli
