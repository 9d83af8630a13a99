/*
 * Loads Qt's qtbase catalogue for a locale from Qt's translations path and installs it; the
 * translator is parented to the application, and is deleted if loading or installing fails.
 */
#include "app/desktop/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace quorvex {

QTranslator* install_qt_translations(const QLocale& locale) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator)) {
        return translator;
    }
    delete translator;
    return nullptr;
}

} // namespace quorvex
