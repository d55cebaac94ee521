/*
 * Converts an ExportDescription to JSON and back with Qt's JSON classes. descriptionJson builds
 * the root object and one object per slot through slotJson. Each time is written twice, as a
 * millisecond number and as a local ISO date for people. parseDescription reads only the numbers
 * back. It checks shape alone: a format number not newer than kExportFormat, an absolute home,
 * slot numbers 1 to 12, and a folder for each save. Any other field that is missing or of the
 * wrong type becomes an empty string, false or 0 rather than an error.
 */
#include "core/transfer/export_description.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tolva {
namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

std::string text(const QJsonValue& value)
{
    return value.toString().toStdString();
}

QJsonObject slotJson(const ExportedSlot& slot)
{
    QJsonArray items;
    for (const ExportedItem& item : slot.items) {
        QJsonObject one{{QStringLiteral("path"), text(item.path)}};
        // Written only when true; the parser reads an absent key as false.
        if (item.outsideHome)
            one.insert(QStringLiteral("outsideHome"), true);
        items.append(one);
    }
    QJsonArray saves;
    for (const ExportedSave& save : slot.saves) {
        // "date" is never read back; parseDescription takes "time" alone.
        saves.append(QJsonObject{{QStringLiteral("folder"), text(save.folder)},
                                 {QStringLiteral("date"), text(isoDate(save.time))},
                                 {QStringLiteral("time"), qint64(save.time)},
                                 {QStringLiteral("latest"), save.latest},
                                 {QStringLiteral("files"), qint64(save.files)},
                                 {QStringLiteral("bytes"), qint64(save.bytes)}});
    }
    return QJsonObject{{QStringLiteral("slot"), slot.slot},
                       {QStringLiteral("name"), text(slot.name)},
                       {QStringLiteral("application"),
                        QJsonObject{{QStringLiteral("id"), text(slot.applicationId)},
                                    {QStringLiteral("name"), text(slot.applicationName)},
                                    {QStringLiteral("path"), text(slot.applicationPath)}}},
                       {QStringLiteral("items"), items},
                       {QStringLiteral("saves"), saves}};
}

Error malformed(const std::string& what)
{
    return Error{EBADMSG, "the export's description is not one Tolva can read: " + what};
}

// A whole number within [low, high], or none.
std::optional<std::int64_t> number(const QJsonValue& value, std::int64_t low, std::int64_t high)
{
    // JSON numbers are doubles: a string such as "3" gives none, 3.0 gives 3, 3.5 gives none
    // because the cast back differs.
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The range is checked before the cast, so the conversion to int64 is always in range. The
    // bounds used here (at most 2^52) are exact as doubles.
    if (d < double(low) || d > double(high) || d != double(std::int64_t(d)))
        return std::nullopt;
    return std::int64_t(d);
}

}  // namespace

std::string isoDate(std::int64_t time)
{
    // The local time is turned into a time at a fixed offset from UTC, the local offset at that
    // instant, so the text carries that offset.
    return QDateTime::fromMSecsSinceEpoch(time)
        .toOffsetFromUtc(QDateTime::fromMSecsSinceEpoch(time).offsetFromUtc())
        .toString(Qt::ISODateWithMs)
        .toStdString();
}

QByteArray descriptionJson(const ExportDescription& description)
{
    QJsonArray slotArray;
    for (const ExportedSlot& slot : description.exportedSlots)
        slotArray.append(slotJson(slot));
    const QJsonObject root{{QStringLiteral("format"), description.format},
                           {QStringLiteral("tolvaVersion"), text(description.tolvaVersion)},
                           {QStringLiteral("machine"), text(description.machine)},
                           {QStringLiteral("user"), text(description.user)},
                           {QStringLiteral("home"), text(description.home)},
                           {QStringLiteral("date"), text(isoDate(description.time))},
                           {QStringLiteral("time"), qint64(description.time)},
                           {QStringLiteral("slots"), slotArray}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Result<ExportDescription> parseDescription(const QByteArray& json)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // A syntax error and a valid top-level array or value both give "not a JSON object".
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return malformed("not a JSON object");
    const QJsonObject root = document.object();
    ExportDescription description;
    // Any whole number from 1 to 1000 is accepted first. A format above kExportFormat then gets
    // ENOTSUP, naming both numbers, instead of the malformed message.
    const std::optional<std::int64_t> format = number(root.value(QStringLiteral("format")), 1, 1000);
    if (!format)
        return malformed("no format number");
    if (*format > kExportFormat)
        return Error{ENOTSUP, "the export was made by a later Tolva (format " + std::to_string(*format)
                                  + "); this one reads format " + std::to_string(kExportFormat)};
    description.format = int(*format);
    description.tolvaVersion = text(root.value(QStringLiteral("tolvaVersion")));
    description.machine = text(root.value(QStringLiteral("machine")));
    description.user = text(root.value(QStringLiteral("user")));
    description.home = text(root.value(QStringLiteral("home")));
    // A missing or unusable time becomes 0 rather than an error.
    description.time = number(root.value(QStringLiteral("time")), 0, INT64_C(1) << 52).value_or(0);
    // This home becomes the plan's fromHome in planImport, the prefix later searched for and
    // replaced, so it must at least be absolute.
    if (description.home.empty() || description.home.front() != '/')
        return malformed("no home folder");
    // A missing "slots" gives an empty array: a description with no slots is accepted. A
    // non-object entry becomes an empty object and fails on its slot number.
    for (const QJsonValue& slotValue : root.value(QStringLiteral("slots")).toArray()) {
        const QJsonObject object = slotValue.toObject();
        ExportedSlot slot;
        // Two slots with the same number are both kept; nothing here rejects the repeat.
        const std::optional<std::int64_t> number1 = number(object.value(QStringLiteral("slot")), 1, 12);
        if (!number1)
            return malformed("a slot without a number from 1 to 12");
        slot.slot = int(*number1);
        slot.name = text(object.value(QStringLiteral("name")));
        const QJsonObject application = object.value(QStringLiteral("application")).toObject();
        slot.applicationId = text(application.value(QStringLiteral("id")));
        slot.applicationName = text(application.value(QStringLiteral("name")));
        slot.applicationPath = text(application.value(QStringLiteral("path")));
        // Items are not checked here: an item without a path gets an empty one, which
        // itemUnderHome turns down when the import is planned.
        for (const QJsonValue& itemValue : object.value(QStringLiteral("items")).toArray()) {
            const QJsonObject item = itemValue.toObject();
            slot.items.push_back(
                {text(item.value(QStringLiteral("path"))), item.value(QStringLiteral("outsideHome")).toBool()});
        }
        for (const QJsonValue& saveValue : object.value(QStringLiteral("saves")).toArray()) {
            const QJsonObject save = saveValue.toObject();
            ExportedSave one;
            one.folder = text(save.value(QStringLiteral("folder")));
            one.time = number(save.value(QStringLiteral("time")), 0, INT64_C(1) << 52).value_or(0);
            one.latest = save.value(QStringLiteral("latest")).toBool();
            // The range starts at 0, so the cast to unsigned never wraps.
            one.files = std::uint64_t(number(save.value(QStringLiteral("files")), 0, INT64_C(1) << 52).value_or(0));
            one.bytes = std::uint64_t(number(save.value(QStringLiteral("bytes")), 0, INT64_C(1) << 52).value_or(0));
            // A save with no folder is rejected, while a missing time or count only becomes 0.
            if (one.folder.empty())
                return malformed("a save without its folder");
            slot.saves.push_back(std::move(one));
        }
        description.exportedSlots.push_back(std::move(slot));
    }
    return description;
}

}  // namespace tolva
