/*
 * Registers this object as the handler for each scheme in caught_schemes on construction, appends
 * every URL it is handed to opened through the take slot, and unregisters those schemes on
 * destruction.
 */
#include "tests/app/url_catcher.h"

#include <QDesktopServices>
#include <QString>

namespace quorvex::test {

UrlCatcher::UrlCatcher() {
    for (const char* scheme : caught_schemes) {
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "take");
    }
}

UrlCatcher::~UrlCatcher() {
    for (const char* scheme : caught_schemes) {
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
}

void UrlCatcher::take(const QUrl& url) {
    opened << url;
}

} // namespace quorvex::test
