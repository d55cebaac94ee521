/*
 * Turns an operation's report into a summary and one line per item that was not copied, restored
 * or removed.
 */
#include "window/completion.h"

#include <QFile>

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

// For example, 8 Copied, 1 failed and 1 SkippedSpecial give listed 9 and through 8, two lines, and
// the summary "8 of 9 items copied. …" with verb "copied".
Completion describeCompletion(const Report& report, const QString& done, const QString& verb)
{
    Completion completion;
    std::size_t listed = 0;
    std::size_t through = 0;
    QStringList lines;
    for (const ItemReport& item : report.items) {
        // Special files inside a folder are extra lines, not listed items.
        if (item.outcome != Outcome::SkippedSpecial) {
            ++listed;
            through += wentThrough(item.outcome);
        }
        if (!wentThrough(item.outcome))
            lines << lineFor(item);
    }
    // A SkippedSpecial line alone makes this false, even when every listed item went through,
    // giving e.g. "9 of 9 items …".
    completion.everyItemWentThrough = lines.isEmpty();
    if (completion.everyItemWentThrough) {
        completion.summary = done;
        return completion;
    }
    completion.summary = QStringLiteral("%1 of %2 items %3. The others are listed below, each with the reason.")
                             .arg(through)
                             .arg(listed)
                             .arg(verb);
    completion.details = lines.join('\n');
    return completion;
}

}  // namespace tolva
