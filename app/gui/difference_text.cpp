/*
 * Turns a comparison Difference into the wording the comparison window shows. changeName names the
 * kind. describeChanges either says what an added or removed entry is, or lists each flagged
 * change of a changed entry as "before → after" in a fixed order. diffable tells whether both
 * sides are regular files with a backup copy to compare against. Every string goes through
 * QCoreApplication::translate, with entry type names kept under their own context.
 */
#include "gui/difference_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QStringList>

namespace tolva {
namespace {

const QString kArrow = QStringLiteral(" → ");

QString typeName(EntryType type)
{
    // The core's type name is the source text for translation, so each type needs its own entry in
    // the "tolva::EntryType" context.
    return QCoreApplication::translate("tolva::EntryType", entryTypeName(type).c_str());
}

QString modeText(std::uint32_t mode)
{
    // Only the permission, setuid, setgid and sticky bits are kept, written in octal; for example
    // 0100644 becomes "644".
    return QString::number(mode & 07777, 8);
}

// Sizes close enough to read the same rounded are given in bytes.
QString sizeChange(std::uint64_t from, std::uint64_t to)
{
    const QLocale locale;
    QString before = locale.formattedDataSize(qint64(from));
    QString after = locale.formattedDataSize(qint64(to));
    // When both sizes round to the same text (formattedDataSize keeps two decimals by default),
    // exact byte counts are shown instead, so the change is still visible.
    if (before == after) {
        before =
            QCoreApplication::translate("tolva::DifferenceText", "%1 bytes").arg(locale.toString(qulonglong(from)));
        after = QCoreApplication::translate("tolva::DifferenceText", "%1 bytes").arg(locale.toString(qulonglong(to)));
    }
    return QCoreApplication::translate("tolva::DifferenceText", "size %1").arg(before + kArrow + after);
}

// An added or removed entry: what it is.
QString entryText(const EntryState& state, std::size_t filesWithin)
{
    const QLocale locale;
    switch (state.type) {
    case EntryType::File:
        return QCoreApplication::translate("tolva::DifferenceText", "file, %1")
            .arg(locale.formattedDataSize(qint64(state.size)));
    case EntryType::Folder:
        // One file has its own string. For other counts, n is passed so translators can give
        // plural forms, and the count itself fills %1 in locale digits.
        return filesWithin == 1
                   ? QCoreApplication::translate("tolva::DifferenceText", "folder, 1 file")
                   : QCoreApplication::translate("tolva::DifferenceText", "folder, %1 files", nullptr, int(filesWithin))
                         .arg(locale.toString(qulonglong(filesWithin)));
    case EntryType::Link:
        // decodeName converts the stored 8-bit path with the local file name encoding.
        return QCoreApplication::translate("tolva::DifferenceText", "link to %1")
            .arg(QFile::decodeName(state.linkTarget.c_str()));
    // Types other than file, folder and link are described by their translated type name alone.
    default: return typeName(state.type);
    }
}

}  // namespace

QString changeName(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Added: return QCoreApplication::translate("tolva::DifferenceText", "Added");
    case ChangeKind::Removed: return QCoreApplication::translate("tolva::DifferenceText", "Removed");
    case ChangeKind::Changed: return QCoreApplication::translate("tolva::DifferenceText", "Changed");
    }
    // Reached only for a value outside the three enumerators, and yields an empty string.
    return {};
}

QString describeChanges(const Difference& difference)
{
    if (difference.kind == ChangeKind::Added && difference.live)
        return entryText(*difference.live, difference.filesWithin);
    if (difference.kind == ChangeKind::Removed && difference.saved)
        return entryText(*difference.saved, difference.filesWithin);
    // An added entry without a live state, or a removed one without a saved state, also ends up
    // here. Without both sides there is nothing to compare, so the text is empty.
    if (!difference.live || !difference.saved)
        return {};
    const EntryState& saved = *difference.saved;
    const EntryState& live = *difference.live;
    QStringList parts;
    // Each flag adds one part, always in this order; mode and size together give "mode 644 → 600,
    // size 1 KiB → 2 KiB".
    if (difference.changes & TypeChanged)
        parts << typeName(saved.type) + kArrow + typeName(live.type);
    if (difference.changes & ModeChanged)
        parts << QCoreApplication::translate("tolva::DifferenceText", "mode %1")
                     .arg(modeText(saved.mode) + kArrow + modeText(live.mode));
    if (difference.changes & OwnerChanged)
        parts << QCoreApplication::translate("tolva::DifferenceText", "owner %1")
                     .arg(QStringLiteral("%1:%2").arg(saved.uid).arg(saved.gid) + kArrow
                          + QStringLiteral("%1:%2").arg(live.uid).arg(live.gid));
    if (difference.changes & SizeChanged)
        parts << sizeChange(saved.size, live.size);
    if (difference.changes & TimeChanged)
        parts << QCoreApplication::translate("tolva::DifferenceText", "time");
    if (difference.changes & ContentChanged)
        parts << QCoreApplication::translate("tolva::DifferenceText", "content");
    if (difference.changes & LinkTargetChanged)
        parts << QCoreApplication::translate("tolva::DifferenceText", "target %1")
                     .arg(QFile::decodeName(saved.linkTarget.c_str()) + kArrow
                          + QFile::decodeName(live.linkTarget.c_str()));
    // A changed entry with no flag set is still described, as "changed".
    return parts.isEmpty() ? QCoreApplication::translate("tolva::DifferenceText", "changed")
                           : parts.join(QStringLiteral(", "));
}

bool diffable(const Difference& difference)
{
    // Besides regular files on both sides, this needs the Changed kind, both states present, and a
    // non-empty backupCopy.
    return difference.kind == ChangeKind::Changed && difference.live && difference.saved
           && difference.live->type == EntryType::File && difference.saved->type == EntryType::File
           && !difference.backupCopy.empty();
}

}  // namespace tolva
