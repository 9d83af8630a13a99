#include "app/handlers/notice.h"

#include "app/design/names.h"
#include "app/handlers/caption.h"
#include "app/handlers/update_state.h"

#include <QDesktopServices>
#include <QUrl>

#include <optional>

namespace quorvex {

namespace {

// The code point of one well-formed UTF-8 sequence of two or three bytes; 0
// for anything else.
char32_t code_point(std::string_view character) {
    const auto byte = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(character[i]));
    };
    for (std::size_t i = 1; i < character.size(); ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    if (character.size() == 2 && (byte(0) & 0xE0) == 0xC0) {
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    }
    if (character.size() == 3 && (byte(0) & 0xF0) == 0xE0) {
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    }
    return 0;
}

// The bidirectional formatting characters: embeddings and overrides
// (U+202A to U+202E), isolates (U+2066 to U+2069) and the marks (U+200E,
// U+200F, U+061C). In a note they could reorder what is shown after them.
bool is_bidi_control(std::string_view character) {
    const char32_t c = code_point(character);
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

// Only absolute http and https addresses with a host and no user name or
// password are ever opened, and none longer than max_address_bytes. The
// address is typed by a person into the update table: blanks around it are
// dropped, and blanks and other characters an address may not hold as they
// are ({, }, | and the like) are taken and percent-encoded. Bidirectional
// formatting characters are dropped before anything else.
std::optional<QUrl> openable_url(std::string_view address) {
    if (address.size() > max_address_bytes) {
        return std::nullopt;
    }
    QUrl url(to_qstring(without_bidi_controls(address)).trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty() &&
        url.userInfo().isEmpty() && url.toEncoded().size() <= qsizetype{max_address_bytes}) {
        return url;
    }
    return std::nullopt;
}

// Length in bytes of the UTF-8 sequence that starts with `lead`.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    return 2;
}

// What the tooltip shows of the address a press opens: scheme, host and port
// whole, since they say where it leads, and the rest cut like the note.
std::string shown_address(const QUrl& url) {
    const std::string whole = to_utf8(url.toString(QUrl::FullyEncoded));
    const std::string head =
        to_utf8(url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                    .toString(QUrl::FullyEncoded));
    if (!whole.starts_with(head)) {
        return one_line(whole, notice_characters);
    }
    const std::size_t left = notice_characters - std::min(head.size(), notice_characters);
    return head + one_line(std::string_view(whole).substr(head.size()), left);
}

} // namespace

std::string without_bidi_controls(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length =
            std::min(sequence_length(static_cast<unsigned char>(text[i])), text.size() - i);
        const std::string_view character = text.substr(i, length);
        if (!is_bidi_control(character)) {
            kept += character;
        }
        i += length;
    }
    return kept;
}

std::string one_line(std::string_view text, std::size_t max_characters) {
    std::string line;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = std::min(sequence_length(lead), text.size() - i);
        const std::string_view character = text.substr(i, length);
        if (is_bidi_control(character)) {
            i += length; // dropped: it is not shown and takes no room
            continue;
        }
        if (characters == max_characters) {
            line += "…";
            break;
        }
        // C0 and C1 controls, DEL, and the line and paragraph separators.
        const bool control = lead < 0x20 || lead == 0x7F ||
                             (character >= "\u0080" && character <= "\u009F") ||
                             character == "\u2028" || character == "\u2029";
        if (control) {
            line += ' ';
        } else {
            line += character;
        }
        i += length;
        ++characters;
    }
    return line;
}

void check_for_update(Window w, const update::Endpoint& server, const update::Bounds& bounds) {
    UpdateState& values = update_state();
    const update::Latest latest = update::fetch_latest(server, bounds);
    values.notice_text = update::gb2312_to_utf8(latest.note);
    values.update_address = update::gb2312_to_utf8(latest.address);

    if (!update::is_newer(values.version, latest.version)) {
        w.set_visible(names::notice, false);
        return;
    }
    const std::string note = one_line(values.notice_text, notice_characters);
    w.set_visible(names::notice, true);
    w.set_text(names::notice, note);
    std::string tip = note;
    // What a press hands to the system's handler, encoded as it gets it.
    if (const std::optional<QUrl> url = openable_url(values.update_address)) {
        tip += '\n';
        tip += shown_address(*url);
    }
    w.set_tooltip(names::notice, tip);
    w.set_caption(program_caption(values.version, latest.version));
}

void open_update_address(Window, MousePress) {
    if (const std::optional<QUrl> url = openable_url(update_state().update_address)) {
        QDesktopServices::openUrl(*url);
    }
}

const PressBindings& notice_presses() {
    static const PressBindings table{{names::notice, open_update_address}};
    return table;
}

} // namespace quorvex
