#include "core/app/reason_text.h"

#include <QCoreApplication>
#include <QStringList>

namespace tolva {

QString outcomeName(Outcome outcome)
{
    return QCoreApplication::translate("tolva::Outcome", outcomeText(outcome));
}

QString reasonText(const std::string& reason)
{
    const QString whole = QCoreApplication::translate("tolva::Reason", reason.c_str());
    if (whole != QString::fromStdString(reason) || reason.find("; ") == std::string::npos)
        return whole;
    // A reason and what became of the item ("is the root folder; left as it
    // is"): each part on its own.
    static const char* const kSeparator = "; ";
    QStringList parts;
    for (const QString& part : QString::fromStdString(reason).split(QLatin1String(kSeparator)))
        parts << QCoreApplication::translate("tolva::Reason", part.toUtf8().constData());
    return parts.join(QLatin1String(kSeparator));
}

// The ending the engine adds to a reason of its own.
[[maybe_unused]] const char* const kLeftAsItIs = QT_TRANSLATE_NOOP("tolva::Reason", "left as it is");

}  // namespace tolva
