#include "gui/application_icon.h"

#include "core/application_info.h"

namespace tolva {

QIcon applicationIcon()
{
    // The scalable drawing where the SVG image plugin is there, each drawn
    // size where it is not.
    QIcon builtIn;
    builtIn.addFile(QStringLiteral(":/icons/hicolor/scalable/apps/org.tolva.Tolva.svg"));
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512})
        builtIn.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/org.tolva.Tolva.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QLatin1String(kApplicationId), builtIn);
}

}  // namespace tolva
