#include "core/app/reason_text.h"

#include <QCoreApplication>
#include <QStringList>

namespace tolva {

QString outcomeName(Outcome outcome)
{
    return QCoreApplication::translate("tolva::Outcome", outcomeText(outcome));
}

QString undoneText(const UndoDirection& direction)
{
    const QString subject = QString::fromStdString(direction.subject);
    switch (direction.operation) {
    case UndoneOperation::Restore: return QCoreApplication::translate("tolva::Undo", "Restore of %1").arg(subject);
    case UndoneOperation::Delete: return QCoreApplication::translate("tolva::Undo", "Delete of %1").arg(subject);
    case UndoneOperation::Other: break;
    }
    return QString::fromStdString(direction.what);
}

QString reasonText(const Reason& reason)
{
    QStringList parts;
    for (const ReasonPart& part : reason.parts()) {
        if (part.code == ReasonCode::Text) {
            parts << reasonText(part.args.empty() ? std::string() : part.args.front());
            continue;
        }
        const QString words = QCoreApplication::translate("tolva::Reason", reasonTemplate(part.code));
        parts << QString::fromStdString(fillTemplate(words.toStdString(), part.args));
    }
    return parts.join(QLatin1String("; "));
}

QString reasonText(const std::string& reason)
{
    return QCoreApplication::translate("tolva::Reason", reason.c_str());
}

}  // namespace tolva
