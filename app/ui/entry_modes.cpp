#include "app/ui/entry_modes.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>
#include <QValidator>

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

// Folds whatever reaches the text by a way the key and input-method filter
// does not see: pasting (keys, context menu, middle button) and dropping.
// Never refuses: pasted text stays as it is until the box is left.
class EntryFolding : public QValidator {
public:
    EntryFolding(QObject* parent, Entry mode) : QValidator(parent), mode_(mode) {}

    State validate(QString& input, int& /*position: folding keeps every index*/) const override {
        const QString folded = fold_entry_text(input, mode_);
        if (folded != input) {
            input = folded;
        }
        return Acceptable;
    }

private:
    Entry mode_;
};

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
    bool takes(QChar c) const {
        return (c >= u'0' && c <= u'9') || c == u'-' || (mode_ == Entry::Decimal && c == u'.');
    }

    // A typed character outside the mode's set is swallowed; keys with Ctrl,
    // Alt or Meta and keys that type no printable character pass. A key that
    // types a full-width form goes on as the key of its ASCII form.
    bool key_pressed(QLineEdit* edit, const QKeyEvent& key) const {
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

void set_entry_mode(QLineEdit* edit, Entry mode) {
    if (mode != Entry::None) {
        edit->installEventFilter(new EntryFilter(edit, mode));
        edit->setValidator(new EntryFolding(edit, mode));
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
        } else if (u == u'－') {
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
