#include "core/base/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace tolva {
namespace {

// Owned here rather than by the application, so that a second call can take
// them back out; both live until removed or the program ends.
std::unique_ptr<QTranslator>& ownTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

std::unique_ptr<QTranslator>& qtTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// Loads "<name>_<language>.qm" for the first of the locale's languages that
// has one, and installs it.
std::unique_ptr<QTranslator> installed(const QLocale& locale, const QString& name, const QString& folder)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, name, QStringLiteral("_"), folder)
        || !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

}  // namespace

bool installTranslations(const QLocale& locale)
{
    removeTranslations();
    // Built in by qt_add_translations under its default prefix.
    ownTranslator() = installed(locale, QStringLiteral("tolva"), QStringLiteral(":/i18n"));
    // Only with a translation of ours: an English window keeps Qt's English.
    if (ownTranslator())
        qtTranslator() =
            installed(locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return ownTranslator() != nullptr;
}

void removeTranslations()
{
    for (std::unique_ptr<QTranslator>* translator : {&ownTranslator(), &qtTranslator()}) {
        if (*translator)
            QCoreApplication::removeTranslator(translator->get());
        translator->reset();
    }
}

}  // namespace tolva
