/*
 * Turns an operation's Report into what the command line prints: text lines ending in a count
 * sentence, or a JSON object for scripts. Items inside a listed item are indented in the text and
 * left out of both counts. everythingWentThrough is stricter than the counts: any cleanup line, on
 * the report or on any item, nested ones included, fails it, and the JSON "ok" fields follow the
 * same rule.
 */
#include "cli/report_output.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>

#include "core/app/reason_text.h"

namespace tolva::cli {
namespace {

// Each part of a reason as its stable code and its arguments, for scripts.
QJsonArray reasonJson(const Reason& reason)
{
    QJsonArray parts;
    for (const ReasonPart& part : reason.parts()) {
        QJsonArray args;
        for (const std::string& arg : part.args)
            args.append(QString::fromStdString(arg));
        // The code goes out by reasonCodeName rather than as translated text, so scripts can match
        // it whatever the language.
        parts.append(QJsonObject{{QStringLiteral("code"), QLatin1String(reasonCodeName(part.code))},
                                 {QStringLiteral("args"), args}});
    }
    return parts;
}

QJsonArray stringArray(const std::vector<std::string>& lines)
{
    QJsonArray array;
    for (const std::string& line : lines)
        array.append(QString::fromStdString(line));
    return array;
}

struct Counts {
    std::size_t listed = 0;
    std::size_t through = 0;
};

// Example: three items, one of them inside a listed item and one of the other two failed, give
// listed 2 and through 1.
Counts countsOf(const Report& report)
{
    Counts counts;
    for (const ItemReport& item : report.items) {
        if (item.insideListedItem)
            continue;
        ++counts.listed;
        // wentThrough's result is added as 0 or 1, so only outcomes that went through raise the
        // count.
        counts.through += wentThrough(item.outcome);
    }
    return counts;
}

}  // namespace

// Nested items are checked here too, although countsOf skips them.
bool everythingWentThrough(const Report& report)
{
    if (!report.cleanup.empty())
        return false;
    for (const ItemReport& item : report.items)
        if (!wentThrough(item.outcome) || !item.cleanup.empty())
            return false;
    return true;
}

QStringList reportLines(const Report& report, const QString& verb)
{
    QStringList lines;
    for (const ItemReport& item : report.items) {
        // The negative field width pads the outcome name on the right to 14 columns, so the paths
        // line up.
        QString line = QStringLiteral("%1%2  %3")
                           .arg(item.insideListedItem ? QStringLiteral("  ") : QString())
                           .arg(outcomeName(item.outcome), -14)
                           .arg(QFile::decodeName(item.path.c_str()));
        if (!item.why.empty())
            line += QStringLiteral(" (") + reasonText(item.why) + QLatin1Char(')');
        lines << line;
        // An item's cleanup problems sit four spaces in, under the item's own line.
        for (const std::string& problem : item.cleanup)
            lines << QStringLiteral("    ") + QString::fromStdString(problem);
    }
    for (const std::string& problem : report.cleanup)
        lines << QString::fromStdString(problem);
    const Counts counts = countsOf(report);
    // Example with verb "saved": none listed gives the no-item line, one gives "The item was
    // saved.", three with two through give "2 of 3 items saved."
    if (counts.listed == 0)
        lines << QCoreApplication::translate("CommandLine", "The slot lists no item.");
    else if (counts.listed == 1)
        lines << (counts.through == 1 ? QCoreApplication::translate("CommandLine", "The item was %1.").arg(verb)
                                      : QCoreApplication::translate("CommandLine", "The item was not %1.").arg(verb));
    else
        lines << QCoreApplication::translate("CommandLine", "%1 of %2 items %3.")
                     .arg(QString::number(counts.through), QString::number(counts.listed), verb);
    return lines;
}

QJsonObject reportJson(const Report& report)
{
    QJsonArray items;
    for (const ItemReport& item : report.items) {
        QJsonObject entry{
            {QStringLiteral("path"), QFile::decodeName(item.path.c_str())},
            {QStringLiteral("outcome"), QLatin1String(outcomeCode(item.outcome))},
            {QStringLiteral("ok"), wentThrough(item.outcome) && item.cleanup.empty()},
            {QStringLiteral("reason"), QString::fromStdString(item.reason)},
            {QStringLiteral("why"), reasonJson(item.why)},
            {QStringLiteral("insideListedItem"), item.insideListedItem},
            {QStringLiteral("cleanup"), stringArray(item.cleanup)},
            {QStringLiteral("notKeptForUndo"), item.notKeptForUndo},
        };
        items.append(entry);
    }
    const Counts counts = countsOf(report);
    return QJsonObject{
        {QStringLiteral("ok"), everythingWentThrough(report)},
        {QStringLiteral("items"), items},
        {QStringLiteral("cleanup"), stringArray(report.cleanup)},
        {QStringLiteral("itemsListed"), qint64(counts.listed)},
        {QStringLiteral("itemsDone"), qint64(counts.through)},
    };
}

}  // namespace tolva::cli
