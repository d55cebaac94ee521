#include "gui/verification.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QStringList>

#include "core/backup/verify.h"

namespace tolva {
namespace {

QString when(const HistoryEntry& save)
{
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(save.time, Qt::UTC).toLocalTime();
    QString text = QLocale().toString(time, QLocale::ShortFormat);
    if (save.latest)
        text += QStringLiteral(" (latest)");
    return text;
}

void addPaths(QStringList& lines, const char* label, const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        lines << QStringLiteral("    %1: %2").arg(QLatin1String(label), QFile::decodeName(path.c_str()));
}

QString unchecked(int count)
{
    return count == 1 ? QStringLiteral("1 older save was not checked: it was made before Tolva recorded what a save holds.")
                      : QStringLiteral("%1 older saves were not checked: they were made before Tolva recorded what a "
                                       "save holds.")
                            .arg(count);
}

}  // namespace

Verification describeVerification(const VerifyReport& report)
{
    Verification verification;
    int total = 0;
    int notRecorded = 0;
    int damaged = 0;
    QStringList lines;
    for (const SlotCheck& slot : report.slotChecks) {
        QStringList slotLines;
        for (const SaveCheck& save : slot.saves) {
            ++total;
            if (save.intact()) {
                notRecorded += !save.recorded;
                continue;
            }
            ++damaged;
            slotLines << QStringLiteral("  Save of %1").arg(when(save.save));
            for (std::size_t i = 0; i < save.damaged.size(); ++i) {
                QString line = QStringLiteral("    Damaged: %1").arg(QFile::decodeName(save.damaged[i].c_str()));
                if (i < save.differences.size())
                    line += QStringLiteral(" (%1)").arg(QString::fromStdString(save.differences[i]));
                slotLines << line;
            }
            addPaths(slotLines, "Missing", save.missing);
            addPaths(slotLines, "Extra", save.extra);
            for (const Problem& problem : save.unreadable)
                slotLines << QStringLiteral("    Not checked: %1 (%2)")
                                 .arg(QFile::decodeName(problem.path.c_str()), QString::fromStdString(problem.reason));
        }
        if (!slotLines.isEmpty())
            lines << QString::fromStdString(slot.slotFolderName) << slotLines;
    }
    const int checked = total - notRecorded;
    verification.allIntact = damaged == 0;
    if (total == 0) {
        verification.summary = QStringLiteral("There is no save to verify yet.");
    } else if (damaged > 0) {
        const QString which = total == 1 ? QStringLiteral("The save is not intact.")
                                         : QStringLiteral("%1 of %2 saves are not intact.").arg(damaged).arg(total);
        verification.summary =
            which + QStringLiteral(" The copies that differ from what was saved are listed below, slot by slot.");
        verification.details = lines.join(QLatin1Char('\n'));
    } else if (checked == 0) {
        verification.summary = unchecked(notRecorded);
    } else {
        verification.summary = checked == 1 ? QStringLiteral("The save is intact.")
                                            : QStringLiteral("All %1 saves are intact.").arg(checked);
        if (notRecorded > 0)
            verification.summary += QLatin1Char(' ') + unchecked(notRecorded);
    }
    if (damaged > 0 && notRecorded > 0)
        verification.summary += QLatin1Char(' ') + unchecked(notRecorded);
    return verification;
}

Verification verifyAndDescribe(const std::string& installFolder,
                               const std::function<void(std::uint64_t done, std::uint64_t total)>& progress)
{
    return describeVerification(verifyBackups(installFolder, progress));
}

}  // namespace tolva
