// The commands themselves, on the store of the data folder, each answering
// its exit status: 0 when everything went through, 1 when something did not
// or the command could not run, 2 for a usage error.
#pragma once

#include <QJsonObject>

#include <string>

#include "cli/cli_parser.h"

namespace tolva {
class SlotStore;
}

namespace tolva::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct Session {
    const Invocation& invocation;
    SlotStore& store;
    const std::string& dataFolder;
};

int listSlots(const Session& session);
int showStatus(const Session& session);
int showHistory(const Session& session);
int verifySaves(const Session& session);
// save, restore and delete
int runSlotOperation(const Session& session);
int undoLatest(const Session& session);
// The slot loses its application; its saves stay.
int unassignSlot(const Session& session);
// The chosen slots' saves into an archive (export FILE [SLOT...]).
int exportSlotsToFile(const Session& session);

// The usage error on standard error, with the command's usage line.
int usageError(const Session& session, const QString& error);
// The document on standard output.
void printJson(const QJsonObject& document);

}  // namespace tolva::cli
