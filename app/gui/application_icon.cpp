#include "gui/application_icon.h"

#include "core/base/application_info.h"

namespace tolva {

QIcon applicationIcon()
{
    // The scalable drawing where the SVG icon plugin is there: it draws every
    // size. The drawn sizes only where it is not, since they are decoded at
    // once (some 15 ms at start-up) and the SVG engine would keep one of them.
    QIcon builtIn(QStringLiteral(":/tolva-icons/hicolor/scalable/apps/org.tolva.Tolva.svg"));
    const bool scalable = !builtIn.isNull() && builtIn.availableSizes().isEmpty();
    if (!scalable) {
        builtIn = QIcon();
        for (const int size : {16, 24, 32, 48, 64, 128, 256, 512})
            builtIn.addFile(QStringLiteral(":/tolva-icons/hicolor/%1x%1/apps/org.tolva.Tolva.png").arg(size),
                            QSize(size, size));
    }
    return QIcon::fromTheme(QLatin1String(kApplicationId), builtIn);
}

}  // namespace tolva
