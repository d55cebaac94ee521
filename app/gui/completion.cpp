/*
 * Turns a command's Report into the heading, summary and details of its completion alert, and
 * shows that alert. describeCompletion counts the listed items, leaving out those inside a listed
 * item, and counts those that went through. It collects one line for each failed or noted item,
 * each clean-up problem and each report-wide clean-up problem. The wording depends on whether
 * every item went through, only notes remain, none went through or some did. Plural forms come
 * from translate with a count. showCompletion then chooses a plain notice, a report or a warning
 * with an optional button.
 */
#include "gui/completion.h"

#include <QCoreApplication>
#include <QFile>

#include "core/app/reason_text.h"
#include "gui/dialogs.h"

namespace tolva {
namespace {

QString lineFor(const ItemReport& item)
{
    // Builds the line "path: outcome", followed by " (reason)" when the item has a why.
    QString line = QFile::decodeName(item.path.c_str()) + QStringLiteral(": ") + outcomeName(item.outcome);
    if (!item.why.empty())
        line += QStringLiteral(" (") + reasonText(item.why) + QStringLiteral(")");
    return line;
}

// The command's past participle, in the user's language, agreeing with `count` items.
QString participle(const QString& verb, qsizetype count)
{
    // The English verb is itself the source text in the tolva::Completion context. It only has
    // translations because the caller marked it, and the count selects the plural form.
    return QCoreApplication::translate("tolva::Completion", verb.toUtf8().constData(), nullptr, int(count));
}

QString translated(const char* source, int count = -1)
{
    // A count of -1 asks for no plural form.
    return QCoreApplication::translate("tolva::Completion", source, nullptr, count);
}

// The heading of a report where items failed, one sentence for each command
// so that each reads whole in the user's language: none went through, some
// did not; each with the slot's name and without.
struct Headings {
    const char* verb;
    const char* noneNamed;  // %1 the slot's name
    const char* someNamed;  // %n the items that failed, %2 the items listed, %1 the slot's name
    const char* none;
    const char* some;  // %n the items that failed, %1 the items listed
};

// The strings are only marked here, so the translation tools extract them while the table keeps
// plain char pointers; translated() looks them up at run time.
constexpr Headings kHeadings[] = {
    {"saved", QT_TRANSLATE_NOOP("tolva::Completion", "%1 could not be saved"),
     QT_TRANSLATE_N_NOOP("tolva::Completion", "%n of %2 items of %1 could not be saved"),
     QT_TRANSLATE_NOOP("tolva::Completion", "The preferences could not be saved"),
     QT_TRANSLATE_N_NOOP("tolva::Completion", "%n of %1 items could not be saved")},
    {"restored", QT_TRANSLATE_NOOP("tolva::Completion", "%1 could not be restored"),
     QT_TRANSLATE_N_NOOP("tolva::Completion", "%n of %2 items of %1 could not be restored"),
     QT_TRANSLATE_NOOP("tolva::Completion", "The preferences could not be restored"),
     QT_TRANSLATE_N_NOOP("tolva::Completion", "%n of %1 items could not be restored")},
    {"deleted", QT_TRANSLATE_NOOP("tolva::Completion", "%1 could not be deleted"),
     QT_TRANSLATE_N_NOOP("tolva::Completion", "%n of %2 items of %1 could not be deleted"),
     QT_TRANSLATE_NOOP("tolva::Completion", "The preferences could not be deleted"),
     QT_TRANSLATE_N_NOOP("tolva::Completion", "%n of %1 items could not be deleted")},
};

QString failureHeading(const QString& verb, const QString& slotName, std::size_t failed, std::size_t listed)
{
    // This is reached only when some item failed, so failed is above zero. none means every listed
    // item failed.
    const bool none = failed == listed;
    for (const Headings& headings : kHeadings) {
        if (verb != QLatin1String(headings.verb))
            continue;
        if (!slotName.isEmpty())
            return none ? translated(headings.noneNamed).arg(slotName)
                        : translated(headings.someNamed, int(failed)).arg(slotName, QString::number(listed));
        return none ? translated(headings.none) : translated(headings.some, int(failed)).arg(listed);
    }
    // A verb that is not in the table gets the generic headings.
    return none ? translated(QT_TRANSLATE_NOOP("tolva::Completion", "Nothing went through"))
                : translated(QT_TRANSLATE_N_NOOP("tolva::Completion", "%n of %1 items did not go through"), int(failed))
                      .arg(listed);
}

}  // namespace

Completion describeCompletion(const Report& report, const QString& done, const QString& verb, const QString& slotName)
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
            // wentThrough adds one for each listed item that went through.
            through += wentThrough(item.outcome);
        }
        // An item that went through is named only for a note on it or what
        // could not be tidied up after it; the latter go under its line.
        if (!wentThrough(item.outcome) || !item.reason.empty() || !item.cleanup.empty())
            lines << lineFor(item);
        // Each item's clean-up problems are indented under its line.
        for (const std::string& problem : item.cleanup)
            lines << QStringLiteral("    ") + QString::fromStdString(problem);
    }
    for (const std::string& problem : report.cleanup)
        lines << QString::fromStdString(problem);
    // True only when no line was collected at all, including the report-wide clean-up problems.
    completion.everyItemWentThrough = lines.isEmpty();
    if (completion.everyItemWentThrough) {
        completion.summary = done;
        return completion;
    }
    completion.details = lines.join(QLatin1Char('\n'));
    completion.itemsFailed = through < listed;
    // When every listed item went through but notes remain, the heading is just `done`.
    completion.heading = completion.itemsFailed ? failureHeading(verb, slotName, listed - through, listed) : done;
    // For example, six items that were all saved read "All 6 items saved.", followed by either the
    // special-files sentence or " See the notes below.".
    if (through == listed) {
        const QString all =
            listed == 1 ? QCoreApplication::translate("tolva::Completion", "The item was %1.").arg(participle(verb, 1))
                        : QCoreApplication::translate("tolva::Completion", "All %1 items %2.", nullptr, int(listed))
                              .arg(listed)
                              .arg(participle(verb, qsizetype(listed)));
        if (leftOutInside > 0)
            completion.summary =
                all
                + (listed == 1 ? QCoreApplication::translate(
                       "tolva::Completion", " Some special files inside it were left out; they are listed below.")
                               : QCoreApplication::translate(
                                   "tolva::Completion",
                                   " Some special files inside them were left out; they are listed below."));
        else
            completion.summary = all + QCoreApplication::translate("tolva::Completion", " See the notes below.");
        return completion;
    }
    QString others;
    // When none went through, the details hold only the failures, hence "It" or "They".
    if (through == 0)
        others = listed == 1 ? translated(QT_TRANSLATE_NOOP("tolva::Completion", "It is listed below with the reason"))
                             : translated(
                                 QT_TRANSLATE_NOOP("tolva::Completion", "They are listed below, each with the reason"));
    else
        others = leftOutInside > 0 ? translated(QT_TRANSLATE_NOOP("tolva::Completion",
                                                                  "The others are listed below, each with the reason, "
                                                                  "and so are special files left out of folders"))
                                   : translated(QT_TRANSLATE_NOOP("tolva::Completion",
                                                                  "The others are listed below, each with the reason"));
    // Counted by the items that went through: the verb agrees with them.
    const QString participleText = participle(verb, qsizetype(through));
    // For example, 4 of 6 items saved gives "4 of 6 items saved. The others are listed below, each
    // with the reason.", with the plural form chosen by the count that went through.
    completion.summary =
        listed == 1 ? translated(QT_TRANSLATE_N_NOOP("tolva::Completion", "%1 of 1 item %2. %3."), int(through))
                          .arg(through)
                          .arg(participleText, others)
                    : translated(QT_TRANSLATE_N_NOOP("tolva::Completion", "%1 of %2 items %3. %4."), int(through))
                          .arg(through)
                          .arg(listed)
                          .arg(participleText, others);
    return completion;
}

bool showCompletion(Dialogs& dialogs, const Report& report, const QString& done, const QString& verb,
                    const QString& slotName, const std::optional<QString>& nextStep)
{
    const Completion completion = describeCompletion(report, done, verb, slotName);
    // A plain "Information" notice, which offers no next step, so the answer is false.
    if (completion.everyItemWentThrough) {
        dialogs.tell(QCoreApplication::translate("tolva::Completion", "Information"), completion.summary);
        return false;
    }
    // Only notes remain: a report without the warning or the button.
    if (!completion.itemsFailed) {
        dialogs.showReport(completion.heading, completion.summary, completion.details);
        return false;
    }
    const ReportNotice notice{completion.heading, completion.summary, completion.details, Severity::Warning, nextStep};
    // True only when the user picked the alternate button and a next step was offered.
    return dialogs.presentReport(notice) == Answer::Alternate && nextStep;
}

}  // namespace tolva
