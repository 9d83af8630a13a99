// Takes every address the program hands to the system's handler, so that a
// test sees what a press opens and no browser starts.
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace quorvex::test {

// While it lives, the addresses QDesktopServices::openUrl() is given for
// the schemes in caught_schemes land in `opened` instead of the system's
// handler; a scheme outside that list would still reach the system.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher();
    ~UrlCatcher() override;
    UrlCatcher(const UrlCatcher&) = delete;
    UrlCatcher& operator=(const UrlCatcher&) = delete;

    QList<QUrl> opened;

public slots:
    void take(const QUrl& url);
};

// Web addresses and the schemes the notice must refuse to open.
inline constexpr const char* caught_schemes[] = {"http", "https", "file", "javascript", "ftp"};

} // namespace quorvex::test
