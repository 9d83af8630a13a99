#include "app/ui/entry_modes.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quorvex {

namespace {

// Long enough to read the short text, short enough not to linger over the
// next boxes; a click or a change of focus hides it earlier.
constexpr int refusal_msecs = 4000;

bool is_blank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

class EntryFilter : public QObject {
public:
    EntryFilter(QLineEdit* edit, Entry mode) : QObject(edit), mode_(mode) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* edit = static_cast<QLineEdit*>(watched);
        switch (event->type()) {
        case QEvent::KeyPress:
            return key_pressed(edit, *static_cast<QKeyEvent*>(event));
        case QEvent::InputMethod:
            committed(edit, *static_cast<QInputMethodEvent*>(event));
            return false;
        case QEvent::MouseButtonRelease:
            return middle_button_pasted(edit, *static_cast<QMouseEvent*>(event));
        case QEvent::ContextMenu:
            show_menu(edit, *static_cast<QContextMenuEvent*>(event));
            return true;
        case QEvent::Drop:
            return dropped(edit, *static_cast<QDropEvent*>(event));
        case QEvent::FocusOut:
            if (mode_ == Entry::WholeNumber &&
                static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
                rewrite(edit);
            }
            return false;
        default:
            return false;
        }
    }

private:
    bool takes(QChar c) const { return entry_takes(c, mode_); }

    // Pasting goes through insert(), as QLineEdit's own paste does: one step
    // that Ctrl+Z takes back, with the history before it kept. (Rewriting the
    // text from a validator would clear the whole history.)
    void paste(QLineEdit* edit, QClipboard::Mode from) const {
        if (!edit->isReadOnly()) {
            insert_taken(edit, QGuiApplication::clipboard()->text(from));
        }
    }

    void insert_taken(QLineEdit* edit, const QString& text) const {
        const std::optional<QString> taken = pasted_entry_text(text, mode_);
        if (!taken) {
            show_refusal(edit);
        } else if (!taken->isEmpty()) {
            edit->insert(*taken);
        }
    }

    // X11's primary selection, pasted with the middle button.
    bool middle_button_pasted(QLineEdit* edit, const QMouseEvent& release) const {
        if (release.button() != Qt::MiddleButton ||
            !QGuiApplication::clipboard()->supportsSelection() || edit->isReadOnly()) {
            return false;
        }
        edit->deselect();
        paste(edit, QClipboard::Selection);
        return true;
    }

    // Qt's own menu, in Qt's words, with its Paste going the same way. Paste
    // is known by Qt's own text for it, in the user's language.
    void show_menu(QLineEdit* edit, const QContextMenuEvent& event) const {
        QMenu* menu = edit->createStandardContextMenu();
        const QString paste_text = QCoreApplication::translate("QLineEdit", "&Paste");
        for (QAction* action : menu->actions()) {
            if (action->text().section(u'\t', 0, 0) == paste_text) {
                QObject::disconnect(action, &QAction::triggered, edit, nullptr);
                QObject::connect(action, &QAction::triggered, edit,
                                 [this, edit] { paste(edit, QClipboard::Clipboard); });
            }
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event.globalPos());
    }

    // A drop whose text the box takes as it is goes on to the box; one that
    // needs folding goes on with the folded text; one the box does not take
    // is refused.
    bool dropped(QLineEdit* edit, QDropEvent& drop) const {
        const QMimeData* data = drop.mimeData();
        if (data == nullptr || !data->hasText() || edit->isReadOnly()) {
            return false;
        }
        const QString text = data->text();
        const std::optional<QString> taken = pasted_entry_text(text, mode_);
        if (taken && *taken == text) {
            return false;
        }
        if (!taken || taken->isEmpty()) {
            drop.setDropAction(Qt::IgnoreAction);
            drop.ignore();
            QDragLeaveEvent leave; // the box stops showing where the text would go
            QCoreApplication::sendEvent(edit, &leave);
            if (!taken) {
                show_refusal(edit);
            }
            return true;
        }
        QMimeData folded;
        folded.setText(*taken);
        QDropEvent again(drop.position(), drop.possibleActions(), &folded, drop.buttons(),
                         drop.modifiers());
        again.setDropAction(drop.dropAction());
        QCoreApplication::sendEvent(edit, &again);
        drop.setDropAction(again.dropAction());
        drop.setAccepted(again.isAccepted());
        return true;
    }

    // A typed character outside the mode's set is swallowed; keys with Ctrl,
    // Alt or Meta and keys that type no printable character pass. A key that
    // types a full-width form goes on as the key of its ASCII form.
    bool key_pressed(QLineEdit* edit, const QKeyEvent& key) const {
        if (key.matches(QKeySequence::Paste)) {
            paste(edit, QClipboard::Clipboard);
            return true;
        }
        if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            return false;
        }
        const QString typed = key.text();
        if (typed.isEmpty() ||
            !std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); })) {
            return false;
        }
        const QString folded = fold_entry_text(typed, mode_);
        if (!std::all_of(folded.begin(), folded.end(), [this](QChar c) { return takes(c); })) {
            show_refusal(edit);
            return true;
        }
        if (folded == typed) {
            return false;
        }
        QKeyEvent ascii(key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                        key.nativeVirtualKey(), key.nativeModifiers(), folded, key.isAutoRepeat(),
                        static_cast<quint16>(key.count()), key.device());
        QCoreApplication::sendEvent(edit, &ascii);
        return true;
    }

    void committed(QLineEdit* edit, QInputMethodEvent& event) const {
        const QString commit = event.commitString();
        if (commit.isEmpty()) {
            return;
        }
        QString kept;
        bool refused = false;
        for (QChar c : fold_entry_text(commit, mode_)) {
            if (takes(c)) {
                kept += c;
            } else {
                refused = true;
            }
        }
        if (kept != commit) {
            event.setCommitString(kept, event.replacementStart(), event.replacementLength());
        }
        if (refused) {
            show_refusal(edit);
        }
    }

    void show_refusal(QLineEdit* edit) const {
        // Qt puts a tooltip some pixels below and right of the point it is
        // given; from the box's lower edge less that, it sits under the box.
        constexpr int tooltip_drop = 16;
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height() - tooltip_drop)),
                           refusal_text(mode_), edit, {}, refusal_msecs);
    }

    static void rewrite(QLineEdit* edit) {
        const QString whole = whole_number_text(edit->text());
        if (whole != edit->text()) {
            edit->setText(whole);
        }
    }

    Entry mode_;
};

} // namespace

bool entry_takes(QChar c, Entry mode) {
    return (c >= u'0' && c <= u'9') || c == u'-' || (mode == Entry::Decimal && c == u'.');
}

std::optional<QString> pasted_entry_text(const QString& text, Entry mode) {
    const QString taken = fold_entry_text(text, mode).trimmed();
    if (!std::all_of(taken.begin(), taken.end(),
                     [mode](QChar c) { return entry_takes(c, mode); })) {
        return std::nullopt;
    }
    return taken;
}

void set_entry_mode(QLineEdit* edit, Entry mode) {
    if (mode != Entry::None) {
        edit->installEventFilter(new EntryFilter(edit, mode));
    }
}

QString refusal_text(Entry mode) {
    return mode == Entry::Decimal ? QStringLiteral("只能输入数字、小数点和负号")
                                  : QStringLiteral("只能输入整数");
}

QString fold_entry_text(const QString& text, Entry mode) {
    QString folded = text;
    for (QChar& c : folded) {
        const char16_t u = c.unicode();
        if (u >= u'０' && u <= u'９') {
            c = QChar(u'0' + (u - u'０'));
        } else if (u == u'－' || u == u'\u2212' || u == u'\uFE63') {
            // the full-width, the mathematical and the small minus
            c = u'-';
        } else if (u == u'＋') {
            c = u'+';
        } else if (u == u'\u3000') { // the ideographic space
            c = u' ';
        } else if (mode == Entry::Decimal && (u == u'．' || u == u'。')) {
            c = u'.';
        }
    }
    return folded;
}

QString whole_number_text(const QString& input) {
    const QString text = fold_entry_text(input, Entry::WholeNumber);
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && is_blank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulate the magnitude, saturating just beyond the 32-bit range.
    constexpr std::int64_t cap = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        magnitude = std::min(cap, magnitude * 10 + (text[i].unicode() - u'0'));
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max());
    return value == 0 ? QString() : QString::number(value);
}

} // namespace quorvex
