#include "gui/reason_text.h"

#include <QCoreApplication>

namespace tolva {

QString outcomeName(Outcome outcome)
{
    return QCoreApplication::translate("tolva::Outcome", outcomeText(outcome));
}

QString reasonText(const std::string& reason)
{
    return QCoreApplication::translate("tolva::Reason", reason.c_str());
}

}  // namespace tolva
