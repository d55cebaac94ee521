/*
 * Turns the report of Verify Backups into a Verification. describeVerification walks each slot's
 * saves and counts every save, the damaged ones, and the intact ones that have no record. It
 * writes lines only for saves that are not intact, grouped under the slot's name. summaryOf then
 * picks one summary from those counts, and it is built twice through phrase: once in the user's
 * language and once in English for the log. verifyAndDescribe runs verifyBackups with the caller's
 * progress and passes its report on.
 */
#include "gui/verification.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QStringList>

#include "core/app/reason_text.h"
#include "core/backup/verify.h"
#include "gui/date_text.h"

namespace tolva {
namespace {

// The summary's words: in the user's language, or as written, in English,
// for the log. `source` is marked for translation where it is written.
QString phrase(bool english, const char* source, int count = -1)
{
    // Translated, count picks the plural form. In English, only "%n" is filled in, so "All %n
    // saves are intact." with 12 reads "All 12 saves are intact."; a "%1" is left for a later
    // arg().
    if (!english)
        return QCoreApplication::translate("tolva::Verification", source, nullptr, count);
    return QString::fromUtf8(source).replace(QStringLiteral("%n"), QString::number(count));
}

// The save's time is in milliseconds since the epoch, read as UTC. The date and " (latest)" are
// always translated, as the details have no English copy.
QString when(const HistoryEntry& save)
{
    QString text = shownDate(QDateTime::fromMSecsSinceEpoch(save.time, Qt::UTC));
    if (save.latest)
        text += QCoreApplication::translate("tolva::Verification", " (latest)");
    return text;
}

// One indented line per path, e.g. "    Missing: .config/x", with the path decoded from the file
// system's encoding.
void addPaths(QStringList& lines, const QString& label, const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        lines << QStringLiteral("    %1: %2").arg(label, QFile::decodeName(path.c_str()));
}

// A count of 1 has its own singular sentence; any other count goes through the plural form with
// %n.
QString unchecked(bool english, int count)
{
    return count == 1 ? phrase(english, QT_TRANSLATE_NOOP("tolva::Verification",
                                                          "1 older save was not checked: it was made before Tolva "
                                                          "recorded what a save holds."))
                      : phrase(english,
                               QT_TRANSLATE_N_NOOP("tolva::Verification",
                                                   "%n older saves were not checked: they were made before Tolva "
                                                   "recorded what a save holds."),
                               count);
}

// total counts every save; notRecorded counts only intact saves with no record (see
// describeVerification); damaged counts every save that is not intact.
struct Counts {
    int total = 0;
    int notRecorded = 0;
    int damaged = 0;
};

// The cases are tried in order: no save at all, some damaged, none checked (every save lacked a
// record), then all intact. For example, total 5 with notRecorded 2 and damaged 0 gives checked 3:
// "All 3 saves are intact. 2 older saves were not checked: …".
QString summaryOf(const Counts& counts, bool english)
{
    const int checked = counts.total - counts.notRecorded;
    QString summary;
    if (counts.total == 0) {
        summary = phrase(english, QT_TRANSLATE_NOOP("tolva::Verification", "There is no save to verify yet."));
    } else if (counts.damaged > 0) {
        QString which;
        // A single save that is damaged gets no count; the "1 of %1" form covers exactly one
        // damaged save among several.
        if (counts.total == 1)
            which = phrase(english, QT_TRANSLATE_NOOP("tolva::Verification", "The save is not intact."));
        else if (counts.damaged == 1)
            which = phrase(english, QT_TRANSLATE_NOOP("tolva::Verification", "1 of %1 saves is not intact."))
                        .arg(counts.total);
        else
            which = phrase(english, QT_TRANSLATE_N_NOOP("tolva::Verification", "%n of %1 saves are not intact."),
                           counts.damaged)
                        .arg(counts.total);
        summary = which
                  + phrase(english, QT_TRANSLATE_NOOP("tolva::Verification",
                                                      " The copies that differ from what was saved are listed "
                                                      "below, slot by slot."));
    } else if (checked == 0) {
        // Reached only with total > 0 and nothing damaged, so notRecorded equals total here.
        summary = unchecked(english, counts.notRecorded);
    } else {
        summary = checked == 1 ? phrase(english, QT_TRANSLATE_NOOP("tolva::Verification", "The save is intact."))
                               : phrase(english, QT_TRANSLATE_N_NOOP("tolva::Verification", "All %n saves are intact."),
                                        checked);
        if (counts.notRecorded > 0)
            summary += QLatin1Char(' ') + unchecked(english, counts.notRecorded);
    }
    // The damaged branch adds its note on unrecorded saves here; the intact branch adds its own
    // above. The two branches exclude each other, so the note appears at most once.
    if (counts.damaged > 0 && counts.notRecorded > 0)
        summary += QLatin1Char(' ') + unchecked(english, counts.notRecorded);
    return summary;
}

}  // namespace

Verification describeVerification(const VerifyReport& report, const SlotNamer& nameOf)
{
    Verification verification;
    Counts counts;
    QStringList lines;
    for (const SlotCheck& slot : report.slotChecks) {
        QStringList slotLines;
        for (const SaveCheck& save : slot.saves) {
            // Every save counts toward total, whether or not it is intact.
            ++counts.total;
            if (save.intact()) {
                counts.notRecorded += !save.recorded;
                continue;
            }
            ++counts.damaged;
            // Each save that is not intact opens with its date; its problem lines follow, indented
            // one level deeper.
            slotLines << QCoreApplication::translate("tolva::Verification", "  Save of %1").arg(when(save.save));
            // damaged and differences are paired by index. A path with no matching difference gets
            // a bare line.
            for (std::size_t i = 0; i < save.damaged.size(); ++i) {
                QString line = QCoreApplication::translate("tolva::Verification", "    Damaged: %1")
                                   .arg(QFile::decodeName(save.damaged[i].c_str()));
                if (i < save.differences.size())
                    line += QStringLiteral(" (%1)").arg(QString::fromStdString(save.differences[i]));
                slotLines << line;
            }
            // A metadata change with no matching difference still shows "()" after the path.
            for (std::size_t i = 0; i < save.metadataChanged.size(); ++i)
                slotLines << QCoreApplication::translate("tolva::Verification", "    Changed: %1 (%2)")
                                 .arg(QFile::decodeName(save.metadataChanged[i].c_str()),
                                      i < save.metadataDifferences.size()
                                          ? QString::fromStdString(save.metadataDifferences[i])
                                          : QString());
            addPaths(slotLines, QCoreApplication::translate("tolva::Verification", "Missing"), save.missing);
            addPaths(slotLines, QCoreApplication::translate("tolva::Verification", "Extra"), save.extra);
            // One line, however many files: the check goes on as a whole.
            if (save.beingChecked.size() == 1)
                slotLines << QCoreApplication::translate(
                    "tolva::Verification", "    Being checked: 1 file not yet checked after the save; the "
                                           "next save, restore or delete of the slot finishes the check");
            else if (!save.beingChecked.empty())
                slotLines << QCoreApplication::translate("tolva::Verification",
                                                         "    Being checked: %1 files not yet checked after the save; "
                                                         "the next save, restore or delete of the slot finishes the "
                                                         "check")
                                 .arg(save.beingChecked.size());
            // Files that could not be read are listed with the reason's text rather than counted
            // as damaged.
            for (const Problem& problem : save.unreadable)
                slotLines << QCoreApplication::translate("tolva::Verification", "    Not checked: %1 (%2)")
                                 .arg(QFile::decodeName(problem.path.c_str()), reasonText(problem.reason));
        }
        // A slot whose saves are all intact gets no heading at all.
        if (slotLines.isEmpty())
            continue;
        // nameOf may be null (the default) or answer empty. Either way the heading falls back to
        // the folder name, e.g. "01-vim".
        const QString name = nameOf ? nameOf(slot.slotFolderName) : QString();
        lines << (name.isEmpty() ? QString::fromStdString(slot.slotFolderName) : name) << slotLines;
    }
    // Saves without a record do not spoil allIntact; only damaged ones do.
    verification.allIntact = counts.damaged == 0;
    verification.summary = summaryOf(counts, false);
    verification.englishSummary = summaryOf(counts, true);
    // Lines exist only when something is damaged, so details stays empty otherwise.
    if (counts.damaged > 0)
        verification.details = lines.join(QLatin1Char('\n'));
    return verification;
}

Verification verifyAndDescribe(const std::string& installFolder, const SlotNamer& nameOf,
                               const std::function<void(std::uint64_t done, std::uint64_t total)>& progress)
{
    // Progress goes straight to verifyBackups. nameOf is called afterwards, on whatever thread
    // runs this function.
    return describeVerification(verifyBackups(installFolder, progress), nameOf);
}

}  // namespace tolva
