// The SLOT and DATE a command is given: a slot by its number or its
// application's name, a save by its date or a unique beginning of it.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/backup/history/history.h"
#include "core/backup/record/contents.h"

namespace tolva {
class SlotStore;
}

namespace tolva::cli {

// A slot number, or the usage error that tells why there is none.
struct SlotChoice {
    int slot = 0;
    QString error;
};

// "3", "browser" for the one slot shown with that name, or "safari" for the
// one whose application is Safari (case-insensitive). Ambiguous, unknown or
// out of range: an error that names the slots it could be.
SlotChoice chooseSlot(const SlotStore& store, const QString& argument);

// A slot's save as the history shows it.
struct DatedSave {
    HistoryEntry entry;
    std::int64_t time = 0;  // ms since the epoch (UTC): the record's time, else the entry's
    QString date;           // as shown and taken by --from: dateText, to the millisecond when
                            // another save of the slot has the same second
    std::optional<SaveSummary> summary;
    std::string problem;  // why the summary could not be read
};

// The slot's saves, newest first (listSaves), each with its summary and a
// date no other save of the slot shares.
std::vector<DatedSave> datedSaves(const std::string& dataFolder, const std::string& slotKey);

// The save's local date and time as the command line shows and takes it:
// "2026-12-13T04:30:00".
QString dateText(std::int64_t time);

// The moment as JSON gives dates: ISO 8601 at the local offset,
// "2026-12-13T04:30:00+01:00", with milliseconds when asked.
QString jsonDate(std::int64_t time, bool withMilliseconds = false);
// A save's date in JSON, to the millisecond where its shown date is.
QString jsonDate(const DatedSave& save);

// The save whose date is `date` or begins with it; the usage error otherwise.
// A date as JSON gives it (with its offset) is taken too.
struct SaveMatch {
    const DatedSave* save = nullptr;
    QString error;
};
SaveMatch chooseSave(const std::vector<DatedSave>& saves, const QString& date);

}  // namespace tolva::cli
