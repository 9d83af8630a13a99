/*
 * Runs the update check and opens the update address when the notice is pressed. check_for_update
 * stores the server's note and address, converted to UTF-8, in ProgramValues, then shows or hides
 * the notice by comparing versions. open_update_address reads the address stored by the last
 * check.
 */
#include "app/notice.h"

#include "app/design_names.h"
#include "app/program_values.h"

#include "estimate/number_text.h"

#include <QDesktopServices>
#include <QUrl>

#include <optional>

namespace quorvex {

void check_for_update(Window w, const update::Endpoint& server) {
    ProgramValues& values = program_values();
    const update::Latest latest = update::fetch_latest(server);
    // Both texts are stored before the version test, so they are kept even when the notice is
    // hidden.
    values.notice_text = update::gb2312_to_utf8(latest.note);
    values.update_address = update::gb2312_to_utf8(latest.address);

    if (!update::is_newer(values.version, latest.version)) {
        w.set_visible(names::notice, false);
        return;
    }
    w.set_visible(names::notice, true);
    w.set_text(names::notice, values.notice_text);
    w.set_caption(
        estimate::join_texts({"Quorvex V", estimate::number_to_text(values.version), "（有新的版本",
                              estimate::number_to_text(latest.version), "）"}));
}

namespace {
// Only absolute http and https addresses with a host are ever opened.
std::optional<QUrl> openable_url(std::string_view address) {
    // StrictMode makes malformed input invalid; the scheme is lowered, so HTTP passes too.
    QUrl url(to_qstring(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty()) {
        return url;
    }
    return std::nullopt;
}
} // namespace

void open_update_address(Window, MousePress) {
    if (const std::optional<QUrl> url = openable_url(program_values().update_address)) {
        QDesktopServices::openUrl(*url);
    }
}

const PressBindings& notice_presses() {
    static const PressBindings table{{names::notice, open_update_address}};
    return table;
}

} // namespace quorvex
