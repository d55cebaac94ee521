// The commands themselves, on the store of the data folder, each answering
// its exit status: 0 when everything went through, 1 when something did not
// or the command could not run, 2 for a usage error.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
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
// The slot's configuration, as the window's Configure tab and drawer
// change it: its application, its list, its name.
int assignApplication(const Session& session);
int addItems(const Session& session);
int removeItems(const Session& session);
int renameSlot(const Session& session);
// The slot loses its application; its saves stay.
int unassignSlot(const Session& session);
// The chosen slots' saves into an archive (export FILE [SLOT...]).
int exportSlotsToFile(const Session& session);
// An export's saves into the slots here, after showing where they land (import FILE).
int importExport(const Session& session);

// Without a terminal to ask on, --yes must be given: the usage error's exit
// status when it is not; none to go on.
std::optional<int> missingYes(const Session& session);
// On a terminal the warning is part of the question; with --yes it goes to
// standard error. The exit status when the answer is no; none to go ahead.
std::optional<int> refusal(const Session& session, const QString& question, const QString& warning);
// A slot without an application has nothing to save, restore, delete or
// list: the command tells how to give it one, asks nothing, and exits 2.
int noApplication(int slot);

// The usage error on standard error, with the command's usage line.
int usageError(const Session& session, const QString& error);
// The document on standard output.
void printJson(const QJsonObject& document);

}  // namespace tolva::cli
