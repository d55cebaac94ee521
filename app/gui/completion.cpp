#include "gui/completion.h"

#include <QCoreApplication>
#include <QFile>

#include "gui/dialogs.h"
#include "core/backup/reason_text.h"

namespace tolva {
namespace {

QString lineFor(const ItemReport& item)
{
    QString line = QFile::decodeName(item.path.c_str()) + QStringLiteral(": ") + outcomeName(item.outcome);
    if (!item.reason.empty())
        line += QStringLiteral(" (") + reasonText(item.reason) + QStringLiteral(")");
    return line;
}

// The command's past participle, in the user's language, agreeing with `count` items.
QString participle(const QString& verb, qsizetype count)
{
    return QCoreApplication::translate("tolva::Completion", verb.toUtf8().constData(), nullptr, int(count));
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
        const QString all =
            listed == 1 ? QCoreApplication::translate("tolva::Completion", "The item was %1.").arg(participle(verb, 1))
                        : QCoreApplication::translate("tolva::Completion", "All %1 items %2.", nullptr, int(listed))
                              .arg(listed)
                              .arg(participle(verb, qsizetype(listed)));
        if (leftOutInside > 0)
            completion.summary =
                all + (listed == 1 ? QCoreApplication::translate(
                                         "tolva::Completion",
                                         " Some special files inside it were left out; they are listed below.")
                                   : QCoreApplication::translate(
                                         "tolva::Completion",
                                         " Some special files inside them were left out; they are listed below."));
        else
            completion.summary = all + QCoreApplication::translate("tolva::Completion", " See the notes below.");
        return completion;
    }
    const QString others =
        leftOutInside > 0 ? QCoreApplication::translate("tolva::Completion",
                                                        "The others are listed below, each with the reason, and so "
                                                        "are special files left out of folders")
                          : QCoreApplication::translate("tolva::Completion",
                                                        "The others are listed below, each with the reason");
    // Counted by the items that went through: the verb agrees with them.
    completion.summary =
        QCoreApplication::translate("tolva::Completion", "%1 of %2 items %3. %4.", nullptr, int(through))
            .arg(through)
            .arg(listed)
            .arg(participle(verb, qsizetype(through)), others);
    return completion;
}

void showCompletion(Dialogs& dialogs, const Report& report, const QString& done, const QString& verb)
{
    const Completion completion = describeCompletion(report, done, verb);
    if (completion.everyItemWentThrough)
        dialogs.tell(QCoreApplication::translate("tolva::Completion", "Information"), completion.summary);
    else
        dialogs.showReport(QCoreApplication::translate("tolva::Completion", "Information"), completion.summary,
                           completion.details);
}

}  // namespace tolva
