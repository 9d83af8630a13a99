// Qt's own texts (standard buttons, context menus) in the user's language.
#pragma once

#include <QLocale>

class QTranslator;

namespace quorvex {

// Installs Qt's base translations for `locale` from Qt's translations
// directory. Returns the installed translator (owned by the application),
// or nullptr where Qt has none for that language. The program's own texts
// are not translated.
QTranslator* install_qt_translations(const QLocale& locale = QLocale::system());

} // namespace quorvex
