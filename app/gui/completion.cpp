#include "gui/completion.h"

#include <QFile>

#include "gui/dialogs.h"

namespace tolva {
namespace {

bool wentThrough(Outcome outcome)
{
    return outcome == Outcome::Copied || outcome == Outcome::Restored || outcome == Outcome::Removed;
}

QString lineFor(const ItemReport& item)
{
    QString line = QFile::decodeName(item.path.c_str()) + QStringLiteral(": ") + QString::fromUtf8(outcomeText(item.outcome));
    if (!item.reason.empty())
        line += QStringLiteral(" (") + QString::fromStdString(item.reason) + QStringLiteral(")");
    return line;
}

}  // namespace

Completion describeCompletion(const Report& report, const QString& done, const QString& verb)
{
    Completion completion;
    std::size_t listed = 0;
    std::size_t through = 0;
    std::size_t leftOutInside = 0;
    QStringList lines;
    for (const ItemReport& item : report.items) {
        // Special files inside a folder are extra lines, not listed items; a
        // special file listed itself is an item.
        if (item.insideListedItem) {
            ++leftOutInside;
        } else {
            ++listed;
            through += wentThrough(item.outcome);
        }
        // An item that went through is named only for a note on it or what
        // could not be tidied up after it; the latter go under its line.
        if (!wentThrough(item.outcome) || !item.reason.empty() || !item.cleanup.empty())
            lines << lineFor(item);
        for (const std::string& problem : item.cleanup)
            lines << QStringLiteral("    ") + QString::fromStdString(problem);
    }
    for (const std::string& problem : report.cleanup)
        lines << QString::fromStdString(problem);
    completion.everyItemWentThrough = lines.isEmpty();
    if (completion.everyItemWentThrough) {
        completion.summary = done;
        return completion;
    }
    completion.details = lines.join(QLatin1Char('\n'));
    if (through == listed) {
        const QString all = listed == 1 ? QStringLiteral("The item was %1.").arg(verb)
                                        : QStringLiteral("All %1 items %2.").arg(listed).arg(verb);
        if (leftOutInside > 0)
            completion.summary =
                all + (listed == 1 ? QStringLiteral(" Some special files inside it were left out; they are listed below.")
                                   : QStringLiteral(" Some special files inside them were left out; they are listed below."));
        else
            completion.summary = all + QStringLiteral(" See the notes below.");
        return completion;
    }
    QString others = QStringLiteral("The others are listed below, each with the reason");
    if (leftOutInside > 0)
        others += QStringLiteral(", and so are special files left out of folders");
    completion.summary = QStringLiteral("%1 of %2 items %3. %4.").arg(through).arg(listed).arg(verb, others);
    return completion;
}

void showCompletion(Dialogs& dialogs, const Report& report, const QString& done, const QString& verb)
{
    const Completion completion = describeCompletion(report, done, verb);
    if (completion.everyItemWentThrough)
        dialogs.tell(QStringLiteral("Information"), completion.summary);
    else
        dialogs.showReport(QStringLiteral("Information"), completion.summary, completion.details);
}

}  // namespace tolva
