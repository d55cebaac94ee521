/*
 * Turns the TOLVA_VERSION macro, fixed at build time, into a QString.
 */
#include "core/base/application_info.h"

namespace tolva {

QString applicationVersion()
{
    return QStringLiteral(TOLVA_VERSION);
}

}  // namespace tolva
