// What the commands that change something check before they do it: --yes
// where there is no terminal to ask on, the answer to the question, and the
// slot's application.
#include <QCoreApplication>

#include "cli/commands.h"
#include "cli/terminal.h"

namespace tolva::cli {

std::optional<int> missingYes(const Session& session)
{
    if (session.invocation.yes || canAsk())
        return std::nullopt;
    return usageError(
        session, QCoreApplication::translate("CommandLine",
                                             "%1 changes files: add --yes to go ahead when not run from a terminal.")
                     .arg(commandName(session.invocation.command)));
}

std::optional<int> refusal(const Session& session, const QString& question, const QString& warning)
{
    if (session.invocation.yes) {
        if (!warning.isEmpty())
            printError(QCoreApplication::translate("CommandLine", "warning: %1").arg(warning));
        return std::nullopt;
    }
    if (ask(warning.isEmpty() ? question : warning + QLatin1Char('\n') + question))
        return std::nullopt;
    printError(QCoreApplication::translate("CommandLine", "Nothing was done."));
    return kExitFailed;
}

int noApplication(int slot)
{
    printError(QCoreApplication::translate(
                   "CommandLine",
                   "Slot %1 has no application yet. Give it one with \"tolva assign %1 APPLICATION\", or in the "
                   "window's Configure tab: click the slot and choose its application.")
                   .arg(slot));
    return kExitUsage;
}

}  // namespace tolva::cli
